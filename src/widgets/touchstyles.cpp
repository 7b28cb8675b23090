#include "widgets/touchstyles.h"

#include "core/styles.h"

#include <QComboBox>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>

namespace {

void RepolishScrollBars(QWidget* widget)
{
    for (QScrollBar* bar : widget->findChildren<QScrollBar*>()) {
        bar->style()->unpolish(bar);
        bar->style()->polish(bar);
    }
}

} // namespace

void applyScrollStyles(QWidget* widget, const QString& sheet)
{
    widget->setStyleSheet(sheet);
    RepolishScrollBars(widget);
}

// The delegate's setting makes the list: made under the sheet, the list takes from it its
// kind (a list that scrolls with a bar, not a menu with scroll arrows).
void applyComboStyles(QComboBox* combo)
{
    combo->setStyleSheet(joinStyles({combo_styles, scrollbar_styles}));
    combo->setItemDelegate(new QStyledItemDelegate(combo));
    RepolishScrollBars(combo);
}
