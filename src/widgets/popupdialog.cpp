/*
 * Sizes a dialog as a share of its parent and refits it whenever it is shown or its layout asks
 * for a new size. Derived dialogs hand their content to setLayout; until then FitContent does
 * nothing.
 */
#include "widgets/popupdialog.h"

#include "core/styles.h"
#include "widgets/screenroom.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

PopupDialog::PopupDialog(QWidget* parent, const QString& title, int widthPercent, int heightPercent)
    : QDialog(parent), layout(new QVBoxLayout), titleLabel(new QLabel("<b>" + title + "</b>", this))
{
    setStyleSheet(dialog_styles);
    setWindowTitle(title);
    if (parent) {
        const int w = qBound(10, widthPercent, 90);
        const int h = qBound(10, heightPercent, 90);
        const int width = w * parent->width() / 100;
        const int height = h * parent->height() / 100;
        share = QSize(width, height);
        // For a parent of 800 x 480 and shares of 40 and 60 percent, the box is 320 x 288 at (240,
        // 96), which leaves equal space on opposite sides.
        setGeometry((100 - w) * parent->width() / 200, (100 - h) * parent->height() / 200, width,
                    height);
        setMaximumSize(width, height);
        setMinimumWidth(width);
    }
    layout->addWidget(titleLabel, 1, Qt::AlignTop | Qt::AlignHCenter);
}

PopupDialog::~PopupDialog()
{
    // The layout belongs to the dialog only once setLayout installed it.
    if (QDialog::layout() != layout)
        delete layout;
}

void PopupDialog::setLayout(QLayout* content)
{
    layout->addLayout(content, 9);
    QDialog::setLayout(layout);
}

bool PopupDialog::event(QEvent* e)
{
    const bool result = QDialog::event(e);
    if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Show)
        FitContent();
    return result;
}

void PopupDialog::FitContent()
{
    // The share stays empty without a parent, and such a dialog keeps its own size.
    if (share.isEmpty() || QDialog::layout() != layout)
        return;
    const QSize room = ScreenRoom::Of(this).size();
    const int width = qMin(room.width(), qMax(share.width(), layout->totalMinimumSize().width()));
    const int height =
        qMin(room.height(), qMax(share.height(), ScreenRoom::HeightFor(*layout, width)));
    if (QSize(width, height) == share && size() == share)
        return;
    // The limits move first, because the maximum set earlier would hold back the resize in Place.
    setMinimumWidth(width);
    setMaximumSize(width, height);
    ScreenRoom::Place(*this, QSize(width, height));
}
