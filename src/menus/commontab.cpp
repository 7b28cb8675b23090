#include "menus/commontab.h"

#include <QEvent>
#include <QPushButton>

CommonTab::CommonTab(const QString& label, QWidget* mainwindow)
    : QWidget(nullptr), tabLabel(label), mainwindow(mainwindow)
{
}

void CommonTab::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        RefreshTab();
    QWidget::changeEvent(e);
}

QPushButton* CommonTab::ActionButton(const QString& text, int action)
{
    auto* button = new QPushButton(text);
    connect(button, &QPushButton::clicked, this, [this, action] { emit PerformControl(action); });
    return button;
}
