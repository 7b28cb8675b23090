#pragma once

#include <QRect>

class QLayout;
class QWidget;

// Boxes take a share of their parent, but grow where their content asks for more, up to
// the screen: the outermost parent (the main window) less a margin on every side.
namespace ScreenRoom {

// The room, in global coordinates.
QRect Of(const QWidget* box);

// The height `content` asks at `width`.
int HeightFor(const QLayout& content, int width);

// Resizes the shown `box` to `size`, held to the room, centred on its parent's window
// and kept inside the room.
void Place(QWidget& box, QSize size);

} // namespace ScreenRoom
