/*
 * Frames a set of pages in a tabbed dialog and forwards what they ask for. A derived menu hands
 * its pages to AddTab, which wires their signals to the SendControlEvent slots; these pack the
 * numbers into a control event and pass it to Post. When the current page changes, TabSelected
 * refreshes it, so a page shows present values on being opened. Closing runs through CloseMenu,
 * whose code becomes the dialog's result.
 */
#include "menus/commonmenu.h"

#include "core/styles.h"
#include "menus/commontab.h"

#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

CommonMenu::CommonMenu(QWidget* parent, const QString& title)
    : QDialog(parent), event(parent), layout(new QVBoxLayout), closeButton(new QPushButton),
      tabs(new QTabWidget), mainwindow(parent)
{
    setStyleSheet(dialog_styles);
    setWindowTitle(title);
    // Whole-number division rounds down: a parent 1285 wide gives a column of 128 and a dialog
    // 1024 wide.
    const int column = parent->width() / 10;
    const int row = parent->height() / 10;
    setGeometry(column, row, 8 * column, 8 * row);
    setFixedSize(8 * column, 8 * row);

    tabs->setStyleSheet(tab_styles);
    connect(tabs, &QTabWidget::currentChanged, this, qOverload<int>(&CommonMenu::TabSelected));
    closeButton->setText(tr("Close"));
    connect(closeButton, &QPushButton::clicked, this, &CommonMenu::CloseWindow);
}

CommonMenu::~CommonMenu()
{
    // Pages that are members of a derived menu are destroyed before this body runs and leave
    // `tabs` as they go, so deleting it does not delete them a second time.
    delete closeButton;
    delete tabs;
}

void CommonMenu::AddTab(CommonTab* tab)
{
    tab->setTabIndex(tabs->addTab(tab, tab->getTabLabel()));
    // Queued, so a one-number request is posted only after the page's handler has returned; the
    // forms below are delivered at once within the same thread.
    connect(tab, qOverload<int>(&CommonTab::PerformControl), this,
            qOverload<int>(&CommonMenu::SendControlEvent), Qt::QueuedConnection);
    connect(tab, qOverload<int, int>(&CommonTab::PerformControl), this,
            qOverload<int, int>(&CommonMenu::SendControlEvent));
    connect(tab, qOverload<int, int, int>(&CommonTab::PerformControl), this,
            qOverload<int, int, int>(&CommonMenu::SendControlEvent));
    connect(tab, qOverload<int, double>(&CommonTab::PerformControl), this,
            qOverload<int, double>(&CommonMenu::SendControlEvent));
    connect(tab, &CommonTab::CloseMenu, this, &CommonMenu::CloseMenu);
}

void CommonMenu::CompleteLayout()
{
    layout->addWidget(tabs);
    layout->addWidget(closeButton, 0, Qt::AlignHCenter);
    setLayout(layout);
}

void CommonMenu::SetCurrentTab(CommonTab* tab)
{
    if (tab)
        tabs->setCurrentWidget(tab);
}

void CommonMenu::Refresh()
{
    for (int i = 0; i < tabs->count(); ++i)
        static_cast<CommonTab*>(tabs->widget(i))->RefreshTab();
}

void CommonMenu::TabSelected(int)
{
    TabSelected();
}

void CommonMenu::TabSelected()
{
    auto* page = static_cast<CommonTab*>(tabs->currentWidget());
    if (!page)
        return;
    page->activateWindow();
    page->RefreshTab();
}

void CommonMenu::CloseMenu(int code)
{
    done(code);
}

void CommonMenu::CloseWindow(bool)
{
    CloseMenu(MENU_NORMAL_CLOSE);
}

void CommonMenu::Post(ControlEventInfo* info)
{
    event.PostEvent(new PrinterControlEvent(info));
}

void CommonMenu::SendControlEvent(int action)
{
    Post(new ControlEventInfo(CTRL_MENU_ACTION, action, -1, -1));
}

void CommonMenu::SendControlEvent(int action, int p2)
{
    Post(new ControlEventInfo(CTRL_MENU_ACTION, action, p2, -1));
}

void CommonMenu::SendControlEvent(int action, int p2, int p3)
{
    Post(new ControlEventInfo(CTRL_MENU_ACTION, action, p2, p3));
}

void CommonMenu::SendControlEvent(int action, double number)
{
    Post(new ControlEventInfo(CTRL_MENU_ACTION, action, number));
}
