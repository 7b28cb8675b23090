#pragma once

#include <QHostAddress>
#include <QLineEdit>

// An IPv4 address field for the touch screen: a touch opens the IpKeyPad over `parent`.
// Holds a valid address or none; emits valueChanged with the canonical text when the
// keypad is accepted with a different address.
class IpEdit : public QLineEdit
{
    Q_OBJECT

public:
    IpEdit(const QString& initIpStr, QWidget* parent);

    // Shows `ip` (nothing when it is no address); emits nothing.
    void setValue(const QString& ip);

signals:
    void valueChanged(const QString& ip);
    void displayIpPad();

public slots:
    void DisplayIpPad();

protected:
    void focusInEvent(QFocusEvent* e) override;

private:
    QString AddressText() const;

    QWidget* myParent;
    QHostAddress ha;
    bool ipPadComplete = false;
};
