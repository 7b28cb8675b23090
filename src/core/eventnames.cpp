// The words the log prints for operator actions and handled events.
#include "core/logger.h"
#include "core/menuaction.h"
#include "core/msgevent.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace {

const QString Separator = QStringLiteral(", ");

// Must lie at 1000 or above, or event_string returns before InternalText sees it.
const int EVENT_DIAGNOSTICS = 1001;
// The panel-key reader's ctrl_param2 for a pressed key.
const int BUTTON_PRESSED = 6;

// `word` is the source text; Word() translates it when the line is built.
struct KeyWord
{
    int key;
    const char* word;
};

// QT_TRANSLATE_NOOP only marks a text for the translation tools under the context Logger, so the
// table holds plain literals and the words follow the language in force at each call. Keys not
// listed get Qt's own name.
const KeyWord keyWords[] = {
    {Qt::Key_D, QT_TRANSLATE_NOOP("Logger", "POWER")},
    {Qt::Key_H, QT_TRANSLATE_NOOP("Logger", "HEIGHT")},
    {Qt::Key_J, QT_TRANSLATE_NOOP("Logger", "JOBS")},
    {Qt::Key_M, QT_TRANSLATE_NOOP("Logger", "MAINMENU")},
    {Qt::Key_N, QT_TRANSLATE_NOOP("Logger", "NOZZLE")},
    {Qt::Key_P, QT_TRANSLATE_NOOP("Logger", "PRINT")},
    {Qt::Key_T, QT_TRANSLATE_NOOP("Logger", "TABLE")},
    {Qt::Key_Backspace, QT_TRANSLATE_NOOP("Logger", "CANCEL")},
    {Qt::Key_Enter, QT_TRANSLATE_NOOP("Logger", "ENTER")},
};

// Control request words by ctrl_req; null where the request is not named.
const char* const controlWords[] = {
    nullptr,
    QT_TRANSLATE_NOOP("Logger", "MENU ACTION"),
    QT_TRANSLATE_NOOP("Logger", "PRINT PROGRESS"),
    QT_TRANSLATE_NOOP("Logger", "COLOR LAYER WAIT START"),
    QT_TRANSLATE_NOOP("Logger", "POWER DOWN"),
    QT_TRANSLATE_NOOP("Logger", "TABLE MOTOR OFF"),
    QT_TRANSLATE_NOOP("Logger", "SET SYSTEM CLOCK"),
    QT_TRANSLATE_NOOP("Logger", "SET LIFETIME PRINT"),
    QT_TRANSLATE_NOOP("Logger", "CLEAR PROJECT PRINT"),
    QT_TRANSLATE_NOOP("Logger", "NOZZLE CHECK"),
    QT_TRANSLATE_NOOP("Logger", "ENCODER FAIL"),
    QT_TRANSLATE_NOOP("Logger", "PLATFORM FAIL"),
    QT_TRANSLATE_NOOP("Logger", "BUTTON PRESS"),
    QT_TRANSLATE_NOOP("Logger", "UPDATE"),
    QT_TRANSLATE_NOOP("Logger", "EJECT USB"),
    nullptr,
    nullptr,
    QT_TRANSLATE_NOOP("Logger", "RESTART PRINTER"),
};

// Job request words by job_req; null where the request is not named.
const char* const jobWords[] = {
    nullptr,
    QT_TRANSLATE_NOOP("Logger", "SELECT"),
    QT_TRANSLATE_NOOP("Logger", "NEXT"),
    QT_TRANSLATE_NOOP("Logger", "PREVIOUS"),
    QT_TRANSLATE_NOOP("Logger", "START"),
    QT_TRANSLATE_NOOP("Logger", "CANCELED"),
    QT_TRANSLATE_NOOP("Logger", "SAVED"),
    QT_TRANSLATE_NOOP("Logger", "REMOVE"),
    QT_TRANSLATE_NOOP("Logger", "REMOVED"),
    QT_TRANSLATE_NOOP("Logger", "PRINT"),
    QT_TRANSLATE_NOOP("Logger", "PAUSE PRINT"),
    QT_TRANSLATE_NOOP("Logger", "CANCEL PRINT"),
    QT_TRANSLATE_NOOP("Logger", "DELETE"),
    QT_TRANSLATE_NOOP("Logger", "UNSELECT ALL"),
    QT_TRANSLATE_NOOP("Logger", "PREVIEW READY"),
};

// N comes from the array itself, so an added word extends the range. jobWords has 15 slots: index
// 14 gives PREVIEW READY, and 15 gives null just like a slot without a word.
template <size_t N> const char* WordAt(const char* const (&words)[N], long long index)
{
    return index >= 0 && index < (long long)N ? words[index] : nullptr;
}

QString Word(const char* word)
{
    return Logger::tr(word);
}

QString Unknown(long long number)
{
    return Logger::tr("unknown") + QStringLiteral(" (%1)").arg(number);
}

const char* ActionGroup(unsigned int op)
{
    // Each limit is the first code of the next group, so the tests must run in ascending order; a
    // code past the last limit falls to Cmd, whether it has a name or not.
    if (op < MENU_ACTION_PRINT_FIRST)
        return QT_TRANSLATE_NOOP("Logger", "Base");
    if (op < MENU_ACTION_ENTERMENU_FIRST)
        return QT_TRANSLATE_NOOP("Logger", "Print");
    if (op < MENU_ACTION_CMD_FIRST)
        return QT_TRANSLATE_NOOP("Logger", "EnterMenu");
    return QT_TRANSLATE_NOOP("Logger", "Cmd");
}

bool IsArrowKey(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
}

QString KeyText(const QKeyEvent& event)
{
    const int key = event.key();
    // The empty text keeps arrow keys out of the log.
    if (IsArrowKey(key))
        return QString();
    // The default name, replaced below for a key in the table: Key_D gives "Event, Key-POWER"
    // before translation, while Key_F5 stays F5.
    QString word = QKeySequence(key).toString(QKeySequence::PortableText);
    for (const KeyWord& known : keyWords) {
        if (known.key == key)
            word = Word(known.word);
    }
    return Logger::tr("Event") + Separator + Logger::tr("Key") + '-' + word;
}

QString ControlText(const ControlEventInfo* info)
{
    // A null info becomes request 0, whose slot is null, so the function returns before info is
    // read below. Slot 0 must stay without a word, here and in jobWords.
    const int request = info ? info->ctrl_req : 0;
    const char* word = WordAt(controlWords, request);
    if (!word)
        return Unknown(request);
    QString text = Word(word);
    // A ctrl_param1 of 45 gives "PRINT PROGRESS, 45%". For a button, 3 gives "BUTTON PRESS 3
    // RELEASED", or no last word when ctrl_param2 is BUTTON_PRESSED.
    if (request == CTRL_PRINT_PROGRESS)
        text += Separator + QStringLiteral("%1%").arg(info->ctrl_param1);
    else if (request == CTRL_BUTTON_PRESS)
        text += QStringLiteral(" %1 %2")
                    .arg(info->ctrl_param1)
                    .arg(info->ctrl_param2 == BUTTON_PRESSED ? QString() : Logger::tr("RELEASED"));
    return text;
}

QString JobText(const PrinterJobEventInfo* info)
{
    const int request = info ? info->job_req : 0;
    const char* word = WordAt(jobWords, request);
    if (!word)
        return Unknown(request);
    // These requests are printed without a path; the other named ones append job_path.
    if (request == JOB_REQ_NEXT || request == JOB_REQ_PREVIOUS || request == JOB_REQ_PREVIEW_READY)
        return Word(word);
    return Word(word) + Separator + info->job_path;
}

QString InternalText(QEvent* event)
{
    // Held as int because EVENT_DIAGNOSTICS is a plain number, not an enumerator of QEvent::Type.
    const int type = event->type();
    switch (type) {
    case EVENT_DIAGNOSTICS:
        return Logger::tr("DIAGNOSTICS");
    case EVENT_INFO:
        // The type code alone decides the cast here and below, so each code must be sent only with
        // its own event class.
        return Logger::tr("INFO") + Separator + static_cast<InfoEvent*>(event)->value;
    case EVENT_PRINTER_CONTROL:
        return Logger::tr("CONTROL") + Separator +
               ControlText(static_cast<PrinterControlEvent*>(event)->value);
    case EVENT_PRINTER_JOB:
        return Logger::tr("JOB") + Separator + JobText(static_cast<PrinterJobEvent*>(event)->value);
    default:
        return Unknown(type);
    }
}

} // namespace

QString Logger::action_string(unsigned int op)
{
    const char* name = MenuActionName(op);
    QString text = tr("Action") + Separator + tr(ActionGroup(op)) + Separator;
    if (!name)
        return text + Unknown(op);
    // Names outside the translated set are printed as they stand, read as Latin-1.
    return text + (IsTranslatedActionName(op) ? tr(name) : QString::fromLatin1(name));
}

QString Logger::event_string(QEvent* event)
{
    // Tested before the limit below, because KeyRelease is a built-in type with a number under
    // 1000. Key presses give no text.
    if (event->type() == QEvent::KeyRelease)
        return KeyText(*static_cast<QKeyEvent*>(event));
    if (event->type() < QEvent::Type(1000))
        return QString();
    return tr("Event") + Separator + tr("Internal") + Separator + InternalText(event);
}
