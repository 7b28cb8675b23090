/*
 * Gives menu pages their shared behaviour: a language change ends in the page's own RefreshTab,
 * buttons turn clicks into action requests, and a page's layout can be wrapped in a scroll area.
 */
#include "menus/commontab.h"

#include "core/styles.h"
#include "widgets/touchstyles.h"

#include <QEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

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

void CommonTab::ScrollWhenShort(QLayout* content, Qt::ScrollBarPolicy sideways)
{
    auto* inner = new QWidget;
    // Sides apart from the tab pane's border; the height is left to the controls.
    content->setContentsMargins(8, 0, 8, 0);
    // `inner` becomes the layout's parent. A page whose layout is a member destroys it before its
    // child widgets, so `inner` no longer holds it when deleted.
    inner->setLayout(content);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets `inner` fill the viewport but not shrink below its minimum size, which is what makes it
    // scroll.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(sideways);
    applyScrollStyles(scroll, scrollbar_styles);
    scroll->setWidget(inner);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
}
