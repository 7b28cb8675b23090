#pragma once

#include <QMessageBox>
#include <QString>

// The touch screen's message box: sized from its parent (the main window), a centred bold
// headline over a left-aligned body, both shown as rich text. Texts from outside the
// program must be HTML-escaped by the caller before they reach the box.
class MessageBox : public QMessageBox
{
public:
    explicit MessageBox(QWidget* parent);

    void setText(const QString& text);
    void setInformativeText(const QString& text);
    // The title is also the headline.
    void setWindowTitle(const QString& title);
    QString text() const { return textString; }
    QString informativeText() const { return infoTextString; }

    // Runs the box modally; with `expires` > 0 it accepts itself after that many
    // milliseconds. While it runs it counts as a window over the main screen.
    int exec(int expires);
    int exec() override { return exec(0); }
    void open() override;
    void show();

    void prepareText();
    int getIconOffset() const;
    int getTitleWidth() const;

    static StandardButton messageBox(QWidget* parent, const QString& title, const QString& text,
                                     StandardButtons buttons, StandardButton defaultButton,
                                     Icon icon);
    static StandardButton information(QWidget* parent, const QString& title, const QString& text,
                                      StandardButtons buttons = Ok,
                                      StandardButton defaultButton = NoButton);
    static StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                   StandardButtons buttons = StandardButtons(Yes | No),
                                   StandardButton defaultButton = NoButton);
    static StandardButton warning(QWidget* parent, const QString& title, const QString& text,
                                  StandardButtons buttons = Ok,
                                  StandardButton defaultButton = NoButton);
    static StandardButton critical(QWidget* parent, const QString& title, const QString& text,
                                   StandardButtons buttons = Ok,
                                   StandardButton defaultButton = NoButton);

protected:
    bool event(QEvent* e) override;

private:
    void ShowHeadline(int offset);
    void ShowBody(int offset);
    void ApplyParentSize();
    void GrowToContent(int leastWidth, int width);
    int ButtonsWidth() const;

    QString textString;
    QString infoTextString;
    // Limits taken from the parent; QMessageBox would otherwise fix the size to its text.
    QSize maxSize;
    int minWidth = 0;
};
