/*
 * Polls by single-shot timers, which also fire in the box's own event loop, and answers once.
 */
#include "modalanswer.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

namespace TestSupport {
namespace {

const int PollMs = 5;
const int GiveUpMs = 60000;

void Poll(QPointer<QWidget> before, std::function<void(QWidget*)> answer, int waited)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != before && modal->isVisible()) {
        answer(modal);
        return;
    }
    // Counts nominal delays, 60000 / 5 = 12000 re-polls; `answer` then never runs.
    if (waited >= GiveUpMs) {
        qWarning("AnswerNextModal: no modal widget appeared");
        return;
    }
    QTimer::singleShot(PollMs, [=] { Poll(before, answer, waited + PollMs); });
}

} // namespace

QPushButton* Button(QWidget& dialog, const QString& text)
{
    // Searches nested children too; the first match wins.
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

void AnswerNextModal(std::function<void(QWidget*)> answer)
{
    // Taken before the box opens, so an already open one is not answered.
    QPointer<QWidget> before = QApplication::activeModalWidget();
    QTimer::singleShot(0, [=] { Poll(before, answer, 0); });
}

} // namespace TestSupport
