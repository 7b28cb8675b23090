#include "widgets/popupdialog.h"

#include "core/styles.h"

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
