/*
 * Shows a picture on a push button through an image rule added behind the button's style.
 */
#include "widgets/picturebutton.h"

#include <QPushButton>

QPushButton* ShowPicture(QPushButton* button, const char* style, const char* image)
{
    // The new sheet replaces the old one, so a change of picture must pass the style again.
    button->setStyleSheet(
        QString::fromLatin1(style) +
        QStringLiteral(" QPushButton { image: url(:/images/%1); }").arg(QLatin1String(image)));
    return button;
}

QPushButton* MakePictureButton(QWidget* parent, const char* name, const char* style,
                               const char* image)
{
    auto* button = ShowPicture(new QPushButton(parent), style, image);
    button->setObjectName(name);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return button;
}
