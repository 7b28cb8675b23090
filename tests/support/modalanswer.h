#pragma once

#include <QPushButton>
#include <QWidget>
#include <functional>

namespace TestSupport {

// Waits (on the event loop) for the next modal widget to become active, one other than
// the one active now, then runs `answer` on it. Call before the code that opens the box.
void AnswerNextModal(std::function<void(QWidget*)> answer);

// The same for a modal widget of class T (found with dynamic_cast).
template <typename T> void AnswerNext(std::function<void(T*)> answer)
{
    AnswerNextModal([answer](QWidget* modal) {
        if (T* widget = dynamic_cast<T*>(modal))
            answer(widget);
        else
            qWarning("AnswerNext: the modal widget is a %s", modal->metaObject()->className());
    });
}

// The push button in `dialog` labelled `text`; null when there is none.
QPushButton* Button(QWidget& dialog, const QString& text);

} // namespace TestSupport
