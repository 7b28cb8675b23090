#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QVBoxLayout;

// The frame of the pop-up dialogs: sized as a percentage of its parent (the main window)
// and centred on it, a bold title line on top and the caller's content below. Content
// that needs more room than that share grows the dialog, up to the screen.
class PopupDialog : public QDialog
{
public:
    // Each percentage is held to 10..90.
    PopupDialog(QWidget* parent, const QString& title, int widthPercent, int heightPercent);
    ~PopupDialog() override;

    // Puts `content` below the title, taking nine tenths of the spare height, and
    // installs the frame's layout. Derived dialogs call it once, after building content.
    void setLayout(QLayout* content);

protected:
    bool event(QEvent* e) override;

private:
    void FitContent();

    QSize share; // of the parent
    QVBoxLayout* layout;
    QLabel* titleLabel;
};
