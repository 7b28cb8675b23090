#pragma once

#include <QDialog>
#include <QGridLayout>
#include <QString>
#include <QTimer>

class QLineEdit;
class QPushButton;

// The modal on-screen keypad of an address field. It edits the dotted text octet by
// octet: the three dots stay, every digit keeps its octet at most 255, BACK never removes
// a dot, ENTER walks from octet to octet and accepts in the last one once every octet has
// digits, and a selection snaps after half a second to its whole octet, which the next
// digit replaces.
class IpKeyPad : public QDialog
{
    Q_OBJECT

public:
    static const int SelectionSnapMs = 500;

    // An `address` that is no address starts the keypad at "0.0.0.0".
    IpKeyPad(QWidget* parent, const QString& address);
    ~IpKeyPad() override;

    QString GetIpStr() const;
    // The text of the octet `pos` lies in; returns `pos`'s offset within it.
    int GetOctet(int pos, QString& octStr) const;

public slots:
    void CursorPositionChanged(int oldPos, int newPos);
    void SelectionChanged();
    void SelectionTimeout();
    void NumberKeyPressed(int digit);
    void EnterKeyPressed(bool);
    void ClearKeyPressed(bool);
    void BackKeyPressed(bool);
    void CancelKeyPressed(bool);

private:
    void SetDotPositions();
    // 1 to 4: the octet a cursor position lies in.
    int OctetOf(int pos) const;
    int OctetStart(int octet) const;
    int OctetEnd(int octet) const;
    bool IsOctetStart(int pos) const;
    void TakeText(const QString& text, int cursor);

    QGridLayout layout;
    QLineEdit* value = nullptr;
    QPushButton* numberKeys[10] = {};
    QPushButton* enterKey = nullptr;
    QPushButton* clearKey = nullptr;
    QPushButton* backKey = nullptr;
    QPushButton* cancelKey = nullptr;
    int dot1Pos = -1;
    int dot2Pos = -1;
    int dot3Pos = -1;
    QTimer lastSelectionTimer;
    int lastSelectionPos = -1;
    int selectedPos = -1;
    int selectedSize = 0;
};
