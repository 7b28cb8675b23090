#include "menus/commontab.h"

#include <QEvent>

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
