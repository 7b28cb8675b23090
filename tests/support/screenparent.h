#pragma once

#include "core/styles.h"

#include <QFont>
#include <QLabel>
#include <QLayout>
#include <QSize>
#include <QTest>
#include <QWidget>

// A stand-in for the main window's central widget on one of the three screens: its size,
// its font and style sheets, with the style sheets shifted by the screen's font step as
// the program does at start. The shift is undone when it goes.
class ScreenParent : public QWidget
{
public:
    ScreenParent(const QSize& screen, int fontStep)
    {
        setFontSizes(fontStep);
        setFont(QFont("DejaVu Sans"));
        setStyleSheet(joinStyles({font_styles, pushbutton_styles}));
        resize(screen);
    }
    ~ScreenParent() override { freeStyleOverrides(); }
};

// Data rows of the three screens: columns "screen" and "fontStep".
inline void AddScreenRows()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("fontStep");
    QTest::newRow("1280x800") << QSize(1280, 800) << 0;
    QTest::newRow("1024x768") << QSize(1024, 768) << -2;
    QTest::newRow("1024x600") << QSize(1024, 600) << 0;
}

// Shows `dialog` laid out; true when every child widget lies inside it at no less than
// the height its content asks.
inline bool ShowsAllInside(QWidget& dialog)
{
    dialog.show();
    dialog.layout()->activate();
    for (QWidget* child : dialog.findChildren<QWidget*>()) {
        const QRect area(child->mapTo(&dialog, QPoint()), child->size());
        if (child->isVisible() &&
            (!dialog.rect().contains(area) || child->height() < child->minimumSizeHint().height()))
            return false;
    }
    return true;
}

// The shown direct children of `widget` that leave it or overlap another, one line each;
// empty when each has its own place inside it.
inline QString Misplaced(const QWidget& widget)
{
    const auto describe = [](const QWidget* child) {
        const QRect r = child->geometry();
        const auto* label = qobject_cast<const QLabel*>(child);
        return QString("%1 '%2' at %3,%4 %5x%6")
            .arg(child->metaObject()->className(), label ? label->text() : QString())
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height());
    };
    QList<QWidget*> shown;
    for (QWidget* child : widget.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child->isVisible())
            shown << child;
    QStringList faults;
    for (int i = 0; i < shown.size(); ++i) {
        if (!widget.rect().contains(shown[i]->geometry()))
            faults << describe(shown[i]) + " outside";
        for (int j = i + 1; j < shown.size(); ++j)
            if (shown[i]->geometry().intersects(shown[j]->geometry()))
                faults << describe(shown[i]) + " / " + describe(shown[j]);
    }
    return faults.join('\n');
}
