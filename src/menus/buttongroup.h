#pragma once

#include <QList>
#include <QString>

class QGroupBox;
class QWidget;

// A titled group of controls one below the other, aligned to the top, 20 pixels apart.
QGroupBox* ButtonGroup(const QString& title, const QList<QWidget*>& controls);
