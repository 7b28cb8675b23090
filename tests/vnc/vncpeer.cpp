// Shows four coloured quarters on the whole screen, reports the left button on stdout
// ("press|move|release x y") and blacks out a square where it is released.
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cstdio>

class Quarters : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const int halfWidth = width() / 2;
        const int halfHeight = height() / 2;
        painter.fillRect(0, 0, halfWidth, halfHeight, Qt::red);
        painter.fillRect(halfWidth, 0, width() - halfWidth, halfHeight, Qt::green);
        painter.fillRect(0, halfHeight, halfWidth, height() - halfHeight, Qt::blue);
        painter.fillRect(halfWidth, halfHeight, width() - halfWidth, height() - halfHeight,
                         Qt::white);
        for (const QPoint& mark : marks)
            painter.fillRect(QRect(mark - QPoint(5, 5), QSize(11, 11)), Qt::black);
    }
    void mousePressEvent(QMouseEvent* event) override { Report("press", event->pos()); }
    void mouseMoveEvent(QMouseEvent* event) override { Report("move", event->pos()); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        Report("release", event->pos());
        marks.append(event->pos());
        update();
    }

private:
    static void Report(const char* what, QPoint position)
    {
        std::printf("%s %d %d\n", what, position.x(), position.y());
        std::fflush(stdout);
    }

    QList<QPoint> marks;
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Quarters quarters;
    quarters.showFullScreen();
    // The VNC server starts listening from the event loop: ready once the loop runs.
    QTimer::singleShot(0, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return app.exec();
}
