/*
 * Shows a growing text in a modal-style window and reports how the user left it. Callers either
 * load a whole text with ShowText() or append progress lines, and SetUpdateDone() adds the closing
 * result. Coloured lines pass through AppendHtml(), which also logs them; plain ones do not. Since
 * both buttons finish with the same result code, the flag cleared by SelectedCancel() is what
 * CanceledOut() reads afterwards.
 */
#include "screens/dialogdisplay.h"

#include "core/styles.h"
#include "platform/syslog.h"
#include "widgets/touchstyles.h"

#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

const char* const textedit_styles = "QFrame { border: 3px solid black; border-radius: 8x; }";

} // namespace

DialogDisplay::DialogDisplay(QWidget* parent, bool showCancelButton)
    : QDialog(parent), titleLabel(new QLabel(this)), textDisplay(new QPlainTextEdit(this)),
      closeButton(new QPushButton(tr("Close"), this)),
      cancelButton(new QPushButton(tr("Cancel"), this))
{
    Q_ASSERT(parent);
    setStyleSheet(dialog_styles);
    // Integer tenths of the parent: 1024 by 600 gives column 102 and row 60, so the dialog is 816
    // by 480 at 102, 60. The fixed size must be set before the text's minimum size is worked out
    // from width() and height().
    const int column = parent->width() / 10;
    const int row = parent->height() / 10;
    setGeometry(column, row, 8 * column, 8 * row);
    setFixedSize(8 * column, 8 * row);

    // Without a window manager the window title is never drawn: the dialog shows it.
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setStyleSheet(QStringLiteral("font-weight: bold;"));
    applyScrollStyles(textDisplay, QString::fromLatin1(textedit_styles) + scrollbar_styles);
    textDisplay->setReadOnly(true);
    textDisplay->setTextInteractionFlags(Qt::NoTextInteraction);
    // The text takes what the title and the buttons leave, so the buttons are never cut.
    textDisplay->setMinimumSize(width() - 20, height() / 2);
    layout.addWidget(titleLabel, 0, 0, 1, 2, Qt::AlignCenter);
    layout.addWidget(textDisplay, 1, 0, 1, 2);
    layout.setRowStretch(1, 1);
    if (showCancelButton) {
        layout.addWidget(closeButton, 2, 0, Qt::AlignCenter);
        layout.addWidget(cancelButton, 2, 1, Qt::AlignCenter);
    } else {
        // With no Cancel button, Close spans both columns so that it stays centred.
        layout.addWidget(closeButton, 2, 0, 1, 2, Qt::AlignCenter);
        cancelButton->hide();
    }
    setLayout(&layout);
    connect(closeButton, &QPushButton::clicked, this, &DialogDisplay::SelectedClose);
    connect(cancelButton, &QPushButton::clicked, this, &DialogDisplay::SelectedCancel);
    // Setting the title raises a change event that writes to titleLabel, so this must follow the
    // label's creation.
    setWindowTitle(tr("Firmware Update"));
}

QString DialogDisplay::Text() const
{
    return textDisplay->toPlainText();
}

void DialogDisplay::ShowText(const QString& text)
{
    textDisplay->appendPlainText(text);
    // Appending can leave the view at the end of a long text; moving the cursor brings the first
    // line back into sight.
    textDisplay->moveCursor(QTextCursor::Start);
}

void DialogDisplay::SelectedClose(bool)
{
    done(0);
}

void DialogDisplay::SelectedCancel(bool)
{
    // Must be cleared before done(), because code waiting for the dialog may ask CanceledOut() as
    // soon as it ends.
    restartAck = false;
    done(0);
}

void DialogDisplay::SetUpdateStatus(QString text)
{
    textDisplay->appendPlainText(text);
}

// Texts can carry file names and board answers: they are escaped before they become HTML.
void DialogDisplay::SetUpdateStatus(QString text, QString colour)
{
    AppendHtml(colour, text);
}

void DialogDisplay::SetUpdateDone(int result, bool restart)
{
    // Zero is the only success; any other value is shown in red with its number. The restart
    // request depends on its own flag and not on the result.
    if (result == 0)
        AppendHtml(QStringLiteral("green"), tr("Firmware successfully updated!"));
    else
        AppendHtml(QStringLiteral("red"), tr("Failed to update firmware, result %1").arg(result));
    if (restart)
        textDisplay->appendPlainText(tr("Please RESTART the printer before printing !!!"));
}

void DialogDisplay::ButtonsUseable(bool enabled)
{
    closeButton->setEnabled(enabled);
    cancelButton->setEnabled(enabled);
}

// A coloured line is an outcome: it goes to the system log as well.
void DialogDisplay::AppendHtml(const QString& colour, const QString& text)
{
    // The log gets the raw text; only the HTML below is escaped.
    SysLog(LOG_INFO, "Shown in %s: %s", qPrintable(windowTitle()), qPrintable(text));
    textDisplay->appendHtml(QStringLiteral("<span style=\"color:%1\">%2</span>")
                                .arg(colour.toHtmlEscaped(), text.toHtmlEscaped()));
}

void DialogDisplay::changeEvent(QEvent* event)
{
    // Keeps the drawn title equal to the window title whenever a caller changes it.
    if (event->type() == QEvent::WindowTitleChange)
        titleLabel->setText(windowTitle());
    QDialog::changeEvent(event);
}
