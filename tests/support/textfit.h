#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

namespace TestSupport {

namespace TextFit {

inline QString RectText(const QRect& r)
{
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

inline QString Describe(const QWidget* widget, const QString& text, const QString& fault)
{
    const QRect r(widget->mapTo(widget->window(), QPoint()), widget->size());
    return QString("%1 '%2' at %3: %4")
        .arg(widget->metaObject()->className(), text.left(60).replace('\n', "\\n"), RectText(r),
             fault);
}

// The size a plain text without word wrap takes as a label draws it (a tab as a blank).
inline QSize PlainSize(const QLabel* label)
{
    const QSize text = label->fontMetrics()
                           .boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX),
                                         Qt::AlignLeft | Qt::AlignTop, label->text())
                           .size();
    const QMargins margins = label->contentsMargins();
    const int margin = 2 * label->margin();
    return text + QSize(margins.left() + margins.right() + margin,
                        margins.top() + margins.bottom() + margin);
}

// A label's fault: its text asks for more than the label has.
inline QString LabelFault(const QLabel* label)
{
    if (label->text().isEmpty() || !label->pixmap(Qt::ReturnByValue).isNull() || label->movie())
        return {};
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    QSize least;
    if (label->wordWrap())
        least = QSize(label->minimumSizeHint().width(), label->heightForWidth(label->width()));
    else
        least = rich ? label->sizeHint() : PlainSize(label);
    if (least.width() > label->width() || least.height() > label->height())
        return Describe(label, label->text(),
                        QString("needs %1x%2").arg(least.width()).arg(least.height()));
    return {};
}

// A button's, check box's or radio button's fault: its text (and icon) is wider or taller
// than the rect the style draws its label in.
inline QString ButtonFault(const QAbstractButton* button)
{
    const QString text = button->text();
    if (text.isEmpty())
        return {};
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = text;
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(button))
        element = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(button))
        element = QStyle::SE_RadioButtonContents;
    else if (!qobject_cast<const QPushButton*>(button))
        return {};
    const QRect contents = button->style()->subElementRect(element, &option, button);
    // Measured as the button measures itself.
    QSize need = button->fontMetrics().size(Qt::TextShowMnemonic, text);
    if (!option.icon.isNull() && element == QStyle::SE_PushButtonContents)
        need.rwidth() += option.iconSize.width() + 4;
    // The style rounds the text's width down where the advance ends in a fraction.
    const int rounding = 1;
    if (need.width() > contents.width() + rounding || need.height() > contents.height())
        return Describe(button, text,
                        QString("text %1x%2 in %3x%4")
                            .arg(need.width())
                            .arg(need.height())
                            .arg(contents.width())
                            .arg(contents.height()));
    return {};
}

// Where the style draws a group's title, at the title's width.
inline QRect TitleRect(const QGroupBox* box)
{
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    option.textAlignment = box->alignment();
    return box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel,
                                        box);
}

// A group's fault: its title leaves the group.
inline QString GroupBoxFault(const QGroupBox* box)
{
    if (box->title().isEmpty())
        return {};
    const QRect label = TitleRect(box);
    if (!box->rect().contains(label))
        return Describe(box, box->title(), "title at " + RectText(label));
    return {};
}

inline QString ComboFault(const QComboBox* combo)
{
    if (combo->currentText().isEmpty())
        return {};
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.currentText = combo->currentText();
    option.subControls = QStyle::SC_All;
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                       QStyle::SC_ComboBoxEditField, combo);
    const int need = combo->fontMetrics().boundingRect(combo->currentText()).width();
    if (need > field.width())
        return Describe(combo, combo->currentText(),
                        QString("text %1 wide in %2").arg(need).arg(field.width()));
    return {};
}

inline QString LineEditFault(const QLineEdit* edit)
{
    if (edit->text().isEmpty() || edit->echoMode() != QLineEdit::Normal)
        return {};
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->hasFrame() ? 1 : 0;
    const QRect field = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins margins = edit->textMargins();
    const int room = field.width() - margins.left() - margins.right() - 4;
    const int need = edit->fontMetrics().boundingRect(edit->text()).width();
    if (need > room)
        return Describe(edit, edit->text(), QString("text %1 wide in %2").arg(need).arg(room));
    return {};
}

// The text of a widget that shows one, and its fault when it is cut inside the widget.
inline QString OwnFault(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return LabelFault(label);
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return ButtonFault(button);
    if (const auto* box = qobject_cast<const QGroupBox*>(widget))
        return GroupBoxFault(box);
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return ComboFault(combo);
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        return LineEditFault(edit);
    return {};
}

// The text a widget shows; empty for widgets that show none.
inline QString ShownText(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (const auto* box = qobject_cast<const QGroupBox*>(widget))
        return box->title();
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->currentText();
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->text();
    return {};
}

// The part of `widget` that shows its text: a group's title, else the whole widget.
inline QRect TextRect(const QWidget* widget)
{
    if (const auto* box = qobject_cast<const QGroupBox*>(widget))
        return TitleRect(box);
    return widget->rect();
}

// The size of `part` of `widget` its ancestors up to its window leave visible. A scroll
// area's viewport clips only what is larger than itself along a direction it scrolls: the
// rest can be scrolled into view.
inline QSize VisibleSize(const QWidget* widget, const QRect& part)
{
    QRect visible = part.translated(widget->pos()); // in the coordinates of `ancestor`
    for (const QWidget* ancestor = widget->parentWidget(); ancestor && !widget->isWindow();
         ancestor = ancestor->parentWidget()) {
        const QRect bounds = ancestor->rect();
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(ancestor->parentWidget());
            area && area->viewport() == ancestor) {
            if (area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
                visible.moveLeft(bounds.left());
            if (area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
                visible.moveTop(bounds.top());
        }
        visible &= bounds;
        if (ancestor->isWindow())
            break;
        visible.translate(ancestor->pos());
    }
    return visible.size();
}

} // namespace TextFit

// The texts a shown window cuts, one line each: a label, button, check box, group title,
// drop-down or field whose text does not fit its widget, a widget with a text that its
// parents clip, and the window itself where it leaves `screen` (global coordinates).
// Empty when every text shows whole.
inline QStringList CutTexts(const QWidget* window, const QRect& screen)
{
    QStringList faults;
    const QRect frame(window->mapToGlobal(QPoint()), window->size());
    if (!screen.contains(frame))
        faults << TextFit::Describe(window, window->windowTitle(),
                                    "window " + TextFit::RectText(frame) + " leaves the screen");
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        const QString text = TextFit::ShownText(widget);
        if (!widget->isVisible() || widget->window() != window || text.isEmpty())
            continue;
        const QString own = TextFit::OwnFault(widget);
        if (!own.isEmpty()) {
            faults << own;
            continue;
        }
        const QRect part = TextFit::TextRect(widget);
        const QSize visible = TextFit::VisibleSize(widget, part);
        if (visible != part.size())
            faults << TextFit::Describe(
                widget, text,
                QString("clipped to %1x%2").arg(visible.width()).arg(visible.height()));
    }
    return faults;
}

} // namespace TestSupport
