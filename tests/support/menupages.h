#pragma once

#include "eventsink.h"

#include <QCoreApplication>
#include <QDialog>
#include <QStringList>
#include <QTabWidget>

namespace TestSupport {

// The events a menu posted so far; a menu action is posted one turn after the page's
// request.
inline QList<PostedEvent> TakePosted(EventSink& sink)
{
    for (int turn = 0; turn < 2; ++turn)
        QCoreApplication::processEvents();
    QList<PostedEvent> posted;
    posted.swap(sink.events);
    return posted;
}

// The tab labels of a menu dialog, in their order.
inline QStringList TabLabels(QDialog& menu)
{
    auto* tabs = menu.findChild<QTabWidget*>();
    QStringList labels;
    for (int i = 0; i < tabs->count(); ++i)
        labels << tabs->tabText(i);
    return labels;
}

// The page of a menu dialog by its tab label.
inline QWidget* Page(QDialog& menu, const QString& label)
{
    auto* tabs = menu.findChild<QTabWidget*>();
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == label)
            return tabs->widget(i);
    qFatal("no page %s", qPrintable(label));
}

// A button, check box or label of a page by its text.
template <typename T> T* Named(QWidget* page, const QString& text)
{
    for (T* control : page->findChildren<T*>())
        if (control->text() == text)
            return control;
    qFatal("no control %s", qPrintable(text));
}

// The control of type T at `index` among those of a page, in the order they were made;
// null past the last.
template <typename T> T* Find(QWidget* page, int index = 0)
{
    return page->findChildren<T*>().value(index);
}

} // namespace TestSupport
