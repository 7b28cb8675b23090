/*
 * A mouse focus emits displayIpPad, whose slot runs the keypad modally and feeds an accepted text
 * through Ipv4::Canonical into setValue. `ha` holds the address, and AddressText turns it back
 * into the text that is shown and handed to the keypad.
 */
#include "widgets/ipedit.h"

#include "core/ipv4.h"
#include "widgets/ipkeypad.h"

#include <QFocusEvent>

IpEdit::IpEdit(const QString& initIpStr, QWidget* parent) : QLineEdit(parent), myParent(parent)
{
    setValue(initIpStr);
    setFocusPolicy(Qt::ClickFocus);
    connect(this, &IpEdit::displayIpPad, this, &IpEdit::DisplayIpPad);
}

QString IpEdit::AddressText() const
{
    return ha.isNull() ? QString() : ha.toString();
}

void IpEdit::setValue(const QString& ip)
{
    // Parsed as decimal octets: the host's parser would read "010" as octal.
    const std::optional<quint32> address = Ipv4::Parse(ip);
    if (address)
        ha.setAddress(*address);
    else
        ha.clear();
    setText(AddressText());
}

void IpEdit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    if (e->reason() == Qt::MouseFocusReason && !ipPadComplete)
        emit displayIpPad();
}

void IpEdit::DisplayIpPad()
{
    // Blocks a second keypad while this one is open.
    ipPadComplete = true;
    IpKeyPad pad(myParent, AddressText());
    if (pad.exec() == QDialog::Accepted) {
        const QString ip = Ipv4::Canonical(pad.GetIpStr());
        // Compared before setValue, which overwrites the old address that AddressText reads.
        const bool changed = ip != AddressText();
        setValue(ip);
        if (changed)
            emit valueChanged(ip);
    }
    clearFocus();
    ipPadComplete = false;
}
