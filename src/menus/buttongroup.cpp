#include "menus/buttongroup.h"

#include <QGroupBox>
#include <QVBoxLayout>

QGroupBox* ButtonGroup(const QString& title, const QList<QWidget*>& controls)
{
    auto* group = new QGroupBox(title);
    // As wide as its widest text: a short page scrolls rather than cut the texts.
    group->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(group);
    column->setAlignment(Qt::AlignTop);
    column->setSpacing(20);
    for (QWidget* control : controls)
        column->addWidget(control);
    return group;
}
