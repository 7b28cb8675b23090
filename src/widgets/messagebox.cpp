#include "widgets/messagebox.h"

#include "jobs/jobs.h"
#include "platform/clock.h"
#include "platform/syslog.h"
#include "widgets/screenroom.h"

#include <QDialogButtonBox>
#include <QLayout>
#include <QTimer>

namespace {

QString Formatted(const char* wrapper, int offset, const QString& text)
{
    return QString::fromLatin1(wrapper).arg(offset).arg(text).replace('\n', "<br/>");
}

// A text on one log line.
QString OneLine(QString text)
{
    return text.replace('\n', QLatin1String("\\n"));
}

} // namespace

MessageBox::MessageBox(QWidget* parent) : QMessageBox(parent)
{
    setTextFormat(Qt::AutoText);
    if (!parent)
        return;
    maxSize = QSize(parent->width() / 8 * 4, parent->height() / 8 * 6);
    minWidth = maxSize.width();
    setMaximumSize(maxSize);
    setMinimumWidth(minWidth);
}

// Qt fits a shown box to a new text at once: the limits from the parent are applied again.
void MessageBox::setText(const QString& text)
{
    textString = text;
    if (!isVisible())
        return;
    ShowHeadline(getIconOffset());
    ApplyParentSize();
}

void MessageBox::setInformativeText(const QString& text)
{
    infoTextString = text;
    if (!isVisible())
        return;
    ShowBody(getIconOffset());
    ApplyParentSize();
}

void MessageBox::setWindowTitle(const QString& title)
{
    QMessageBox::setWindowTitle(title);
    setText(title);
}

int MessageBox::exec(int expires)
{
    prepareText();
    QTimer expiry;
    expiry.setSingleShot(true);
    connect(&expiry, &QTimer::timeout, this, &QDialog::accept);
    if (expires > 0)
        expiry.start(Clock::Scaled(expires));
    OverlayScope overlay(Jobs::GetJobInfo());
    return QMessageBox::exec();
}

void MessageBox::open()
{
    prepareText();
    QMessageBox::open();
}

void MessageBox::show()
{
    prepareText();
    QMessageBox::show();
}

void MessageBox::prepareText()
{
    const int offset = getIconOffset();
    const int width = getTitleWidth() + 2 * offset;
    if (this->width() < width) {
        minWidth = width;
        setMinimumWidth(width);
    }
    ShowHeadline(offset);
    ShowBody(offset);
}

int MessageBox::getIconOffset() const
{
    const QPixmap pixmap = iconPixmap();
    return pixmap.isNull() ? 20 : 2 * pixmap.width();
}

int MessageBox::getTitleWidth() const
{
    return fontMetrics().horizontalAdvance(windowTitle());
}

void MessageBox::ShowHeadline(int offset)
{
    QMessageBox::setText(Formatted("<div align=center style='margin-right: %1px;'><b>%2</b></div>",
                                   offset, textString));
}

void MessageBox::ShowBody(int offset)
{
    QMessageBox::setInformativeText(
        Formatted("<div align=left style='margin-right: %1px;'>%2</div>", offset, infoTextString));
}

// QMessageBox fixes its own size to its text on every show and layout request; with a
// parent the box keeps the width and height limits taken from the parent instead.
// What the operator is shown goes to the system log as well, one line each.
bool MessageBox::event(QEvent* e)
{
    const bool result = QMessageBox::event(e);
    if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Show)
        ApplyParentSize();
    if (e->type() == QEvent::Show)
        SysLog(LOG_INFO, "Box shown: %s: %s", qPrintable(OneLine(textString)),
               qPrintable(OneLine(infoTextString)));
    else if (e->type() == QEvent::Hide)
        SysLog(LOG_INFO, "Box closed: %s", qPrintable(OneLine(textString)));
    return result;
}

// A shown box that resizes itself stays centred where Qt placed it: over its parent's window.
void MessageBox::ApplyParentSize()
{
    if (!parentWidget())
        return;
    const QLayout& content = *layout();
    const int leastWidth = qMax(minWidth, ButtonsWidth());
    const int maxWidth = qMax(leastWidth, maxSize.width());
    const int width = qBound(leastWidth, this->width(), maxWidth);
    const int height = ScreenRoom::HeightFor(content, width);
    if (height > maxSize.height() || content.totalMinimumSize().width() > width)
        return GrowToContent(leastWidth, width);
    setMinimumSize(leastWidth, 0);
    setMaximumSize(maxWidth, maxSize.height());
    if (isVisible())
        ScreenRoom::Place(*this, QSize(width, height));
    else
        resize(width, height);
}

// A text that needs more than the usual room widens the box step by step, then lengthens
// it, up to the screen, and centres it there.
void MessageBox::GrowToContent(int leastWidth, int width)
{
    const QLayout& content = *layout();
    const QSize room = ScreenRoom::Of(this).size();
    width = qMin(room.width(), qMax(width, content.totalMinimumSize().width()));
    while (ScreenRoom::HeightFor(content, width) > maxSize.height() && width < room.width())
        width = qMin(room.width(), width + room.width() / 10);
    const QSize size(width, qMin(ScreenRoom::HeightFor(content, width), room.height()));
    setMinimumSize(qMin(leastWidth, width), 0);
    setMaximumSize(size.expandedTo(maxSize));
    ScreenRoom::Place(*this, size);
}

// A row of buttons wider than the limit widens the box rather than being cut off. Each
// button at its own size: the minimum a style sheet's min-width sets would let the row
// squeeze a long text.
int MessageBox::ButtonsWidth() const
{
    const auto* buttons = findChild<QDialogButtonBox*>();
    if (!buttons)
        return 0;
    const QMargins margins = layout()->contentsMargins();
    return buttons->sizeHint().width() + margins.left() + margins.right();
}

QMessageBox::StandardButton MessageBox::messageBox(QWidget* parent, const QString& title,
                                                   const QString& text, StandardButtons buttons,
                                                   StandardButton defaultButton, Icon icon)
{
    MessageBox box(parent);
    box.setWindowTitle(title);
    box.setInformativeText(text);
    box.setIcon(icon);
    box.setStandardButtons(buttons);
    box.setDefaultButton(defaultButton);
    if (box.exec(0) == -1)
        return Cancel;
    return box.standardButton(box.clickedButton());
}

QMessageBox::StandardButton MessageBox::information(QWidget* parent, const QString& title,
                                                    const QString& text, StandardButtons buttons,
                                                    StandardButton defaultButton)
{
    return messageBox(parent, title, text, buttons, defaultButton, Information);
}

QMessageBox::StandardButton MessageBox::question(QWidget* parent, const QString& title,
                                                 const QString& text, StandardButtons buttons,
                                                 StandardButton defaultButton)
{
    return messageBox(parent, title, text, buttons, defaultButton, Question);
}

QMessageBox::StandardButton MessageBox::warning(QWidget* parent, const QString& title,
                                                const QString& text, StandardButtons buttons,
                                                StandardButton defaultButton)
{
    return messageBox(parent, title, text, buttons, defaultButton, Warning);
}

QMessageBox::StandardButton MessageBox::critical(QWidget* parent, const QString& title,
                                                 const QString& text, StandardButtons buttons,
                                                 StandardButton defaultButton)
{
    return messageBox(parent, title, text, buttons, defaultButton, Critical);
}
