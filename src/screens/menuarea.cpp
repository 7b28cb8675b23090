#include "screens/menuarea.h"

#include "core/styles.h"

#include <QFrame>

MenuAreaWidget::MenuAreaWidget(QWidget* parent)
    : ScreenArea(parent), layout(this), mainwindow(parent), sender(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    // Room for both tabs at their computed width, without scroll arrows.
    layout.setContentsMargins(4, 4, 4, 4);
    tabs.setUsesScrollButtons(false);
}

MenuAreaWidget::~MenuAreaWidget()
{
    RemoveTabs();
}

void MenuAreaWidget::init()
{
    CreateTabs();
    layout.addWidget(&tabs);
}

void MenuAreaWidget::CreateTabs()
{
    setStyleSheet(joinStyles({frame_styles, pushbutton_styles}));
    browse = new QFrame;
    options = new QFrame;
    tabs.addTab(browse, tr("BROWSE"));
    tabs.addTab(options, tr("PRINT OPTIONS"));
    tabs.setStyleSheet(
        QString("QTabBar::tab { width: %1px; } ").arg((width() - 20) / tabs.count()) +
        tab_styles_menuarea);
}

void MenuAreaWidget::RemoveTabs()
{
    tabs.clear();
    delete browse;
    delete options;
    browse = options = nullptr;
}

void MenuAreaWidget::ActionEvent(QEvent* e)
{
    EventSender::DeletePayload(e);
}

void MenuAreaWidget::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange && browse) {
        const int current = tabs.currentIndex();
        RemoveTabs();
        CreateTabs();
        tabs.setCurrentIndex(current);
    }
    ScreenArea::changeEvent(e);
}
