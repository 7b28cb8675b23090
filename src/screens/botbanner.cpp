#include "screens/botbanner.h"

#include "core/styles.h"
#include "menus/menudisplay.h"

#include <QPushButton>

namespace {

const char* const BannerStyle =
    "background-color: lightgray; margin: 0px 0px 0px 0px; border: none;";

// The table button's picture by its state: rests in, moves, rests out, moves.
const char* TableStyle(int state)
{
    const char* const* styles[] = {&table_in_button_styles, &table_stop_button_styles,
                                   &table_out_button_styles, &table_stop_button_styles};
    return *styles[state];
}

QPushButton* PictureButton(QWidget* parent, const char* name, const char* style)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setStyleSheet(style);
    return button;
}

} // namespace

BotBannerWidget::BotBannerWidget(QWidget* parent)
    : ScreenArea(parent), menuButton(PictureButton(this, "menuButton", menu_button_styles)),
      nozzleCheckButton(PictureButton(this, "nozzleCheckButton", nozzle_button_styles)),
      tableButton(PictureButton(this, "tableButton", table_in_button_styles)),
      menu(new MenuDisplay(parent)), sender(parent), mainwindow(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(BannerStyle);
    menuButton->setMenu(menu);
    connect(menu, &MenuDisplay::menuLaunched, this, &BotBannerWidget::MenuLaunched);
    connect(nozzleCheckButton, &QPushButton::clicked, this, &BotBannerWidget::NozzleCheckClicked);
    connect(tableButton, &QPushButton::clicked, this, &BotBannerWidget::TableClicked);

    layout.setAlignment(Qt::AlignLeft);
    layout.setSpacing(0);
    layout.setContentsMargins(0, 0, 0, 0);
    layout.addSpacing(10);
    layout.addWidget(menuButton);
    layout.addSpacing(30);
    layout.addWidget(nozzleCheckButton);
    layout.addSpacing(10);
    layout.addWidget(tableButton);
}

BotBannerWidget::~BotBannerWidget()
{
    delete menuButton;
    delete nozzleCheckButton;
    delete tableButton;
    delete menu;
}

void BotBannerWidget::init()
{
    setLayout(&layout);
}

void BotBannerWidget::ControllerReady()
{
    menu->LanguageChanged();
}

void BotBannerWidget::NozzleCheckClicked(bool)
{
    menu->NozzleCheckShow();
}

void BotBannerWidget::TableClicked(bool)
{
    menu->TableToggle();
    NextTableIcon();
}

void BotBannerWidget::NextTableIcon()
{
    tableIconState = (tableIconState + 1) % 4;
    tableButton->setStyleSheet(TableStyle(tableIconState));
}

void BotBannerWidget::MenuLaunched() {}

void BotBannerWidget::ActionEvent(QEvent* e)
{
    switch (int(e->type())) {
    case EVENT_BUTTON_ENABLE: {
        const bool enable = static_cast<ButtonEnableEvent*>(e)->value;
        for (QPushButton* button : {menuButton, nozzleCheckButton, tableButton})
            button->setEnabled(enable);
        break;
    }
    case EVENT_ADVANCED_MENU:
        menu->AdvancedMenuEnable(static_cast<AdvancedMenuEvent*>(e)->value);
        break;
    case EVENT_TABLE_STOPPED_MENU:
        if (tableIconState % 2 == 1)
            NextTableIcon();
        break;
    case EVENT_REFRESH_MENUS:
        menu->Refresh();
        break;
    default:
        break;
    }
}
