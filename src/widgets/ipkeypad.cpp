/*
 * Edits an IPv4 text by cursor position: the keys that change it find the cursor's octet from
 * three cached dot positions and hand the new text to TakeText, which renews those positions. A
 * selection made in the field starts a timer, whose timeout widens it to one octet, kept in
 * `selectedPos` and `selectedSize`. While `selectedPos` is not negative, a digit or BACK acts on
 * that whole octet.
 */
#include "widgets/ipkeypad.h"

#include "core/ipv4.h"
#include "platform/clock.h"

#include "widgets/keypadgrid.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

const char* const ipedit_styles = "font-size: 24pt; text-align: center;";
const char* const EmptyAddress = "0.0.0.0";

} // namespace

IpKeyPad::IpKeyPad(QWidget* parent, const QString& address) : QDialog(parent)
{
    // A keypad without its dots would take any digits as the last octet.
    value = new QLineEdit(Ipv4::Parse(address) ? address : QString::fromLatin1(EmptyAddress));
    value->setStyleSheet(ipedit_styles);
    layout.addWidget(value, 0, 0, 1, 4, Qt::AlignCenter);
    SetDotPositions();
    lastSelectionTimer.setSingleShot(true);
    connect(&lastSelectionTimer, &QTimer::timeout, this, &IpKeyPad::SelectionTimeout);

    KeypadGrid::AddDigitKeys(layout, numberKeys, [this](int digit) { NumberKeyPressed(digit); });
    enterKey = KeypadGrid::AddKey(layout, tr("ENTER"), "enterKey", 1, 3);
    cancelKey = KeypadGrid::AddKey(layout, tr("QUIT"), "quitKey", 2, 3);
    clearKey = KeypadGrid::AddKey(layout, tr("CLEAR"), "clearKey", 3, 3);
    backKey = KeypadGrid::AddKey(layout, tr("BACK"), "backKey", 4, 3);
    connect(enterKey, &QPushButton::clicked, this, &IpKeyPad::EnterKeyPressed);
    connect(cancelKey, &QPushButton::clicked, this, &IpKeyPad::CancelKeyPressed);
    connect(clearKey, &QPushButton::clicked, this, &IpKeyPad::ClearKeyPressed);
    connect(backKey, &QPushButton::clicked, this, &IpKeyPad::BackKeyPressed);
    setLayout(&layout);
    KeypadGrid::SizeToKeys(*this);

    value->end(false);
    backKey->setEnabled(!IsOctetStart(value->cursorPosition()));
    connect(value, &QLineEdit::cursorPositionChanged, this, &IpKeyPad::CursorPositionChanged);
    connect(value, &QLineEdit::selectionChanged, this, &IpKeyPad::SelectionChanged);
    KeypadGrid::ShowUnselected(value);
    value->setFocus();
}

IpKeyPad::~IpKeyPad()
{
    delete value;
    for (QPushButton*& key : numberKeys)
        delete key;
    for (QPushButton* key : {enterKey, clearKey, backKey, cancelKey})
        delete key;
}

QString IpKeyPad::GetIpStr() const
{
    return value->text();
}

void IpKeyPad::SetDotPositions()
{
    const QString text = value->text();
    dot3Pos = text.lastIndexOf(QLatin1Char('.'));
    // The `> 0` test matters because lastIndexOf reads a start of -1 as the last character and
    // would find a later dot again.
    dot2Pos = dot3Pos > 0 ? text.lastIndexOf(QLatin1Char('.'), dot3Pos - 1) : -1;
    dot1Pos = dot2Pos > 0 ? text.lastIndexOf(QLatin1Char('.'), dot2Pos - 1) : -1;
}

int IpKeyPad::OctetOf(int pos) const
{
    if (pos <= dot1Pos)
        return 1;
    if (pos <= dot2Pos)
        return 2;
    if (pos <= dot3Pos)
        return 3;
    return 4;
}

int IpKeyPad::OctetStart(int octet) const
{
    const int dots[] = {-1, dot1Pos, dot2Pos, dot3Pos};
    return dots[octet - 1] + 1;
}

int IpKeyPad::OctetEnd(int octet) const
{
    const int ends[] = {dot1Pos, dot2Pos, dot3Pos, int(value->text().size())};
    return ends[octet - 1];
}

bool IpKeyPad::IsOctetStart(int pos) const
{
    return pos == OctetStart(OctetOf(pos));
}

int IpKeyPad::GetOctet(int pos, QString& octStr) const
{
    const int octet = OctetOf(pos);
    const int start = OctetStart(octet);
    octStr = value->text().mid(start, OctetEnd(octet) - start);
    return pos - start;
}

void IpKeyPad::TakeText(const QString& text, int cursor)
{
    value->setText(text);
    // setText moves the cursor to the end, so the dots must be renewed before the real cursor is
    // set and CursorPositionChanged asks for its octet.
    SetDotPositions();
    value->setCursorPosition(cursor);
}

void IpKeyPad::NumberKeyPressed(int digit)
{
    const QString digitText = QString::number(digit);
    // A snapped octet is replaced, so the digit alone is checked. Otherwise it is tried at the
    // cursor: 5 after "25" gives 255 and is taken, 6 gives 256 and is dropped.
    QString candidate = digitText;
    if (selectedPos < 0) {
        const int offset = GetOctet(value->cursorPosition(), candidate);
        candidate.insert(offset, digitText);
    }
    if (candidate.toInt() <= 255) {
        QString text = value->text();
        int at = value->cursorPosition();
        if (selectedPos >= 0) {
            text.remove(selectedPos, selectedSize);
            at = selectedPos;
            selectedPos = -1;
        }
        TakeText(text.insert(at, digitText), at + 1);
        backKey->setEnabled(true);
    }
    value->setFocus();
}

void IpKeyPad::BackKeyPressed(bool)
{
    const int cursor = value->cursorPosition();
    if (!IsOctetStart(cursor)) {
        QString text = value->text();
        // The cursor is not at an octet start, so the character before it is no dot.
        int at = cursor - 1;
        if (selectedPos >= 0) {
            text.remove(selectedPos, selectedSize);
            at = selectedPos;
            selectedPos = -1;
        } else {
            text.remove(at, 1);
        }
        TakeText(text, at);
        value->deselect();
        backKey->setEnabled(!IsOctetStart(value->cursorPosition()));
    }
    value->setFocus();
}

void IpKeyPad::EnterKeyPressed(bool)
{
    SetDotPositions();
    const int octet = OctetOf(value->cursorPosition());
    if (octet < 4) {
        value->setCursorPosition(OctetEnd(octet + 1));
        value->setFocus();
        return;
    }
    if (Ipv4::Parse(value->text())) {
        done(1);
        return;
    }
    // An octet without digits is no address: go there instead.
    for (int empty = 1; empty <= 4; ++empty)
        if (OctetStart(empty) == OctetEnd(empty)) {
            value->setCursorPosition(OctetStart(empty));
            break;
        }
    value->setFocus();
}

void IpKeyPad::ClearKeyPressed(bool)
{
    // Forgotten first, or the next digit would replace a stretch chosen in the old text.
    selectedPos = -1;
    TakeText(QString::fromLatin1(EmptyAddress), 1);
    backKey->setEnabled(true);
    value->setFocus();
}

void IpKeyPad::CancelKeyPressed(bool)
{
    done(0);
}

void IpKeyPad::CursorPositionChanged(int, int newPos)
{
    backKey->setEnabled(!IsOctetStart(newPos));
}

void IpKeyPad::SelectionChanged()
{
    if (value->hasSelectedText()) {
        // The snapped octet itself needs no second snap.
        if (value->selectionStart() == selectedPos && value->selectedText().size() == selectedSize)
            return;
        if (value->cursorPosition() < value->text().size()) {
            lastSelectionPos = value->cursorPosition();
            // Each further change restarts the timer, so the snap waits until the selection rests.
            lastSelectionTimer.start(Clock::Scaled(SelectionSnapMs));
        }
    } else if (value->hasFocus()) {
        selectedPos = -1;
    }
}

void IpKeyPad::SelectionTimeout()
{
    if (lastSelectionPos < 0)
        return;
    const int octet = OctetOf(lastSelectionPos);
    selectedPos = OctetStart(octet);
    selectedSize = OctetEnd(octet) - selectedPos;
    value->setSelection(selectedPos, selectedSize);
}
