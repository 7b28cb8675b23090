#pragma once

#include <QString>

class QComboBox;
class QWidget;

// Sets `sheet` on a widget that scrolls and polishes its scroll bars anew: a scroll bar
// made while a parent had a style sheet otherwise keeps that sheet's narrow width when
// the widget gets a sheet of its own.
void applyScrollStyles(QWidget* widget, const QString& sheet);

// Gives a combo box the combo sheet and the wide scroll bars: its drop-down list opens
// below it with rows of the sheet's item height (the default delegate draws them at the
// platform's menu height) and a long list scrolls with the wide bar. Called before the
// list is first used.
void applyComboStyles(QComboBox* combo);
