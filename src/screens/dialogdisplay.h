#pragma once

#include <QDialog>
#include <QGridLayout>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The text display dialog: a large read-only scrolling text with "Close" and, optionally,
// "Cancel". Sized like the menu dialogs: eight tenths of its parent at one tenth from its
// top-left corner. Both buttons end it with 0; CanceledOut() tells them apart.
class DialogDisplay : public QDialog
{
    Q_OBJECT

public:
    // `parent` must not be null.
    DialogDisplay(QWidget* parent, bool showCancelButton);

    bool CanceledOut() const { return !restartAck; }
    QString Text() const;
    // Shows a text read whole, from its first line.
    void ShowText(const QString& text);

public slots:
    void SelectedClose(bool checked = false);
    void SelectedCancel(bool checked = false);
    // Appends `text` as a plain paragraph.
    void SetUpdateStatus(QString text);
    // Appends `text` in `colour`.
    void SetUpdateStatus(QString text, QString colour);
    // Appends the firmware update's result line and, with `restart`, the restart request.
    void SetUpdateDone(int result, bool restart);
    void ButtonsUseable(bool enabled);

protected:
    void changeEvent(QEvent* event) override;

private:
    void AppendHtml(const QString& colour, const QString& text);

    QGridLayout layout;
    QLabel* titleLabel;
    QPlainTextEdit* textDisplay;
    QPushButton* closeButton;
    QPushButton* cancelButton;
    bool restartAck = true;
};
