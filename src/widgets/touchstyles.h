#pragma once

#include <QString>

class QComboBox;
class QWidget;

// Sets `sheet` on a widget that scrolls and polishes its scroll bars anew: a scroll bar
// made while a parent had a style sheet otherwise keeps that sheet's narrow width when
// the widget gets a sheet of its own.
void applyScrollStyles(QWidget* widget, const QString& sheet);

// Sets `sheet` on a combo box so that the rows of its drop-down list take the item height
// the sheet gives them: the default delegate draws them at the platform's menu height.
void applyComboStyles(QComboBox* combo, const QString& sheet);
