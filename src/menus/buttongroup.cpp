#include "menus/buttongroup.h"

#include <QGroupBox>
#include <QVBoxLayout>

QGroupBox* ButtonGroup(const QString& title, const QList<QWidget*>& controls)
{
    auto* group = new QGroupBox(title);
    auto* column = new QVBoxLayout(group);
    column->setAlignment(Qt::AlignTop);
    column->setSpacing(20);
    for (QWidget* control : controls)
        column->addWidget(control);
    return group;
}
