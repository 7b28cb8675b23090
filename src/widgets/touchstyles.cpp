#include "widgets/touchstyles.h"

#include <QComboBox>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>

void applyScrollStyles(QWidget* widget, const QString& sheet)
{
    widget->setStyleSheet(sheet);
    for (QScrollBar* bar : widget->findChildren<QScrollBar*>()) {
        bar->style()->unpolish(bar);
        bar->style()->polish(bar);
    }
}

void applyComboStyles(QComboBox* combo, const QString& sheet)
{
    combo->setItemDelegate(new QStyledItemDelegate(combo));
    applyScrollStyles(combo, sheet);
}
