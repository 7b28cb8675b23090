/*
 * Makes buttons whose picture is a style sheet rule put after the caller's style, so that it
 * overrides an image rule of equal weight there.
 */
#include "screens/picturebutton.h"

#include <QPushButton>

QPushButton* MakePictureButton(QWidget* parent, const char* name, const char* style,
                               const char* image)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setStyleSheet(
        QString::fromLatin1(style) +
        QStringLiteral(" QPushButton { image: url(:/images/%1); }").arg(QLatin1String(image)));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return button;
}
