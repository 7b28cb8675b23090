#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QVBoxLayout;

// The frame of the pop-up dialogs: sized as a percentage of its parent (the main window)
// and centred on it, a bold title line on top and the caller's content below.
class PopupDialog : public QDialog
{
public:
    // Each percentage is held to 10..90.
    PopupDialog(QWidget* parent, const QString& title, int widthPercent, int heightPercent);
    ~PopupDialog() override;

    // Puts `content` below the title, taking nine tenths of the spare height, and
    // installs the frame's layout. Derived dialogs call it once, after building content.
    void setLayout(QLayout* content);

private:
    QVBoxLayout* layout;
    QLabel* titleLabel;
};
