#pragma once

class QPushButton;
class QWidget;

// A button that shows the picture `image` (a file name under ":/images/") in the button
// style `style`; it grows with the room it is given.
QPushButton* MakePictureButton(QWidget* parent, const char* name, const char* style,
                               const char* image);
