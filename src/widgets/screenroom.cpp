/*
 * Works out how much of the outermost parent a box may cover, and places the box there. Of gives
 * the global rectangle that bounds both size and position in Place.
 */
#include "widgets/screenroom.h"

#include <QLayout>
#include <QWidget>

namespace {

const int Margin = 8;

} // namespace

namespace ScreenRoom {

QRect Of(const QWidget* box)
{
    const QWidget* screen = box;
    while (screen->parentWidget())
        screen = screen->parentWidget();
    const QRect whole(screen->mapToGlobal(QPoint()), screen->size());
    return whole.adjusted(Margin, Margin, -Margin, -Margin);
}

int HeightFor(const QLayout& content, int width)
{
    return content.hasHeightForWidth() ? content.totalHeightForWidth(width)
                                       : content.totalMinimumSize().height();
}

void Place(QWidget& box, QSize size)
{
    const QRect room = Of(&box);
    // Bounding the size first keeps the lower bound of each qBound below from passing the upper
    // one.
    size = size.boundedTo(room.size());
    box.resize(size);
    const QWidget* over = box.parentWidget() ? box.parentWidget()->window() : &box;
    const QPoint centre = over->mapToGlobal(over->rect().center());
    QRect placed(QPoint(), size);
    placed.moveCenter(centre);
    // QRect::right() is the last column inside, hence the + 1: in a room of 8 to 791, a width of
    // 300 allows a left edge up to 492.
    placed.moveLeft(qBound(room.left(), placed.left(), room.right() - size.width() + 1));
    placed.moveTop(qBound(room.top(), placed.top(), room.bottom() - size.height() + 1));
    box.move(placed.topLeft());
}

} // namespace ScreenRoom
