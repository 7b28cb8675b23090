#pragma once

class QPushButton;
class QWidget;

// Makes `button` show the picture `image` (a file name under ":/images/") in the button
// style `style`; returns the button.
QPushButton* ShowPicture(QPushButton* button, const char* style, const char* image);

// A new picture button of `parent` named `name` (see ShowPicture); it grows with the room
// it is given.
QPushButton* MakePictureButton(QWidget* parent, const char* name, const char* style,
                               const char* image);
