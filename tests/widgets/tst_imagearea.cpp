/*
 * Checks how ImageArea lays out, scrolls, zooms and pans a row of previews, and what it holds for
 * pictures that can't be loaded. Carousel() builds the shown area that the touch tests need,
 * Swipe() and Pinch() send it finger movements, and the tests read back offsets and scale factors.
 * Swipe speed comes from the clock that reads `now`, and ScrollToEnd() calls the scroll ticks
 * itself. Each test builds its own area, so zoom and offsets don't carry over.
 */
#include "widgets/gestures.h"
#include "widgets/imagearea.h"

#include <QtTest>

namespace {

QImage Picture(int width, int height, const QColor& colour = Qt::blue)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

class TestImageArea : public QObject
{
    Q_OBJECT

    QTouchDevice* device = nullptr;
    qint64 now = 0;

    // A shown 500x400 preview with a square picture and neighbours on both sides.
    std::unique_ptr<ImageArea> Carousel()
    {
        auto area = std::make_unique<ImageArea>(QString());
        area->resize(500, 400);
        area->SetImage(Picture(500, 500));
        area->SetNextImage(Picture(300, 200));
        area->SetPrevImage(Picture(300, 200));
        area->show();
        // Only a warning, since QVERIFY returns without a value and can't be used in a function
        // that returns one.
        if (!QTest::qWaitForWindowExposed(area.get()))
            qWarning("preview not exposed");
        return area;
    }

    void Swipe(ImageArea& area, int dx, qint64 ms)
    {
        QTest::QTouchEventSequence touch = QTest::touchEvent(&area, device);
        // Starts on the side that leaves room: 250 px to the left runs from 400 to 150, to the
        // right from 100 to 350.
        const QPoint start(dx < 0 ? 400 : 100, 200);
        now = 0;
        touch.press(0, start, &area).commit();
        now = ms;
        touch.move(0, start + QPoint(dx, 0), &area).commit();
        touch.release(0, start + QPoint(dx, 0), &area).commit();
    }

    // Two fingers 100 px apart moved to `distance` apart, then lifted.
    void Pinch(ImageArea& area, int distance)
    {
        QTest::QTouchEventSequence touch = QTest::touchEvent(&area, device);
        const QPoint first(200, 200);
        touch.press(0, first, &area).commit();
        touch.stationary(0).press(1, first + QPoint(100, 0), &area).commit();
        // A single jump, which makes the pinch factor distance / 100: 10 gives 0.1, 1000 gives 10.
        touch.stationary(0).move(1, first + QPoint(distance, 0), &area).commit();
        touch.release(0, first, &area).release(1, first + QPoint(distance, 0), &area).commit();
    }

    // Runs scroll ticks until the row reaches its end; the number of ticks taken.
    int ScrollToEnd(ImageArea& area, QSignalSpy& done)
    {
        // `done` must be empty on entry, or no tick runs. The limit of 100 ends the loop if the
        // signal never comes; the caller's check of the count then fails.
        int ticks = 0;
        while (done.isEmpty() && ticks < 100) {
            area.ScrollTimer();
            ++ticks;
        }
        return ticks;
    }

private slots:
    void initTestCase()
    {
        device = QTest::createTouchDevice();
        GestureClock::Set([this] { return now; });
    }
    void cleanupTestCase() { GestureClock::Set({}); }

    void scrollSpeedFollowsTheSwipe_data()
    {
        QTest::addColumn<double>("velocity");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("period");
        // The speed class follows the size of the velocity and not its sign: goNextImage gets both
        // signs below and moves the row left each time. Faster swipes take longer steps at shorter
        // periods.
        QTest::newRow("slow") << 500.0 << 35 << 30;
        QTest::newRow("arrow buttons") << 5.0 << 35 << 30;
        QTest::newRow("medium") << -1500.0 << 70 << 15;
        QTest::newRow("fast") << -2500.0 << 105 << 5;
    }
    void scrollSpeedFollowsTheSwipe()
    {
        QFETCH(double, velocity);
        QFETCH(int, step);
        QFETCH(int, period);
        auto area = Carousel();
        area->goNextImage(velocity);
        QCOMPARE(area->ScrollDelta(), step);
        QCOMPARE(area->ScrollPeriod(), period);
        // The first offset and one step at once.
        QCOMPARE(area->HorizontalOffset(), qreal(-2 * step));
        QVERIFY(area->Scrolling());
    }

    // 500 px wide, a 500 px picture at zoom 1: the row ends at -250 and asks once for
    // the next job; to the right it ends at +250 and asks for the previous one.
    void scrollEndsAndAsksOnce()
    {
        ImageArea area{QString()};
        area.resize(500, 500);
        area.SetImage(Picture(500, 300));
        area.SetNextImage(Picture(500, 300));
        area.SetPrevImage(Picture(500, 300));
        QSignalSpy next(&area, &ImageArea::getNextImage);
        QSignalSpy prev(&area, &ImageArea::getPrevImage);
        area.goNextImage(500);
        // From -70, steps of 35 reach -245; the next would be -280, so the end at -250 is a stop
        // and not a sum of steps.
        ScrollToEnd(area, next);
        QCOMPARE(next.count(), 1);
        QCOMPARE(area.HorizontalOffset(), -250.0);
        QVERIFY(prev.isEmpty());

        // A new picture puts the row back to offset 0; the previous neighbour set above is still
        // there for the way back.
        area.SetImage(Picture(500, 300));
        QCOMPARE(area.HorizontalOffset(), 0.0);
        area.goPrevImage(500);
        ScrollToEnd(area, prev);
        QCOMPARE(prev.count(), 1);
        QCOMPARE(area.HorizontalOffset(), 250.0);
        QCOMPARE(next.count(), 1);
    }

    void noNeighbourNoScroll()
    {
        auto area = Carousel();
        // The neighbour is checked before the scroll starts: without one, not even the first
        // offset is applied.
        area->ClearNextImage();
        area->goNextImage(-1500);
        QCOMPARE(area->HorizontalOffset(), 0.0);
        QVERIFY(!area->Scrolling());
        area->ClearPrevImage();
        area->goPrevImage(1500);
        QCOMPARE(area->HorizontalOffset(), 0.0);
    }

    void swipeScrollsUnlessRefused_data()
    {
        QTest::addColumn<int>("dx");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<qreal>("offset");
        QTest::newRow("left to the next job") << -250 << true << -140.0;
        QTest::newRow("right to the previous job") << 250 << true << 140.0;
        QTest::newRow("refused while a status shows") << -250 << false << 0.0;
        QTest::newRow("too short") << -150 << true << 0.0;
    }
    void swipeScrollsUnlessRefused()
    {
        QFETCH(int, dx);
        QFETCH(bool, enabled);
        QFETCH(qreal, offset);
        auto area = Carousel();
        area->swipeEnabled = enabled;
        // A step at this speed is 70, so 140 is the first offset and one step; it is read at once,
        // before a further tick moves it on.
        Swipe(*area, dx, 200);
        // 250 px in 200 ms: 1250 px/s, the middle speed.
        QCOMPARE(area->HorizontalOffset(), offset);
    }

    void pinchZoomsWithinLimits_data()
    {
        QTest::addColumn<QList<int>>("pinches");
        QTest::addColumn<qreal>("zoom");
        QTest::newRow("double") << QList<int>{200} << 2.0;
        QTest::newRow("ten times stops at 5") << QList<int>{1000} << 5.0;
        QTest::newRow("a tenth stops at half") << QList<int>{10} << 0.5;
        // Factors multiply over pinches: 4 x 4 would be 16, held at 5.
        QTest::newRow("limits hold over pinches") << QList<int>{400, 400} << 5.0;
    }
    void pinchZoomsWithinLimits()
    {
        QFETCH(QList<int>, pinches);
        QFETCH(qreal, zoom);
        auto area = Carousel();
        for (int distance : pinches)
            Pinch(*area, distance);
        QCOMPARE(area->ScaleFactor(), zoom);
        // Once the fingers lift, the pinch's own factor has gone into the scale factor and is 1
        // again, ready for the next pinch.
        QCOMPARE(area->StepScaleFactor(), 1.0);
    }

    // At zoom 1 a drag moves nothing; at zoom 2 the preview follows at twice the
    // finger's movement, vertically no further than its edge, and lifting recentres it.
    void panMovesAZoomedPreview()
    {
        auto area = Carousel();
        QTest::QTouchEventSequence touch = QTest::touchEvent(area.get(), device);
        touch.press(0, QPoint(250, 100), area.get()).commit();
        touch.move(0, QPoint(250, 130), area.get()).commit();
        QCOMPARE(area->VerticalOffset(), 0.0);
        touch.release(0, QPoint(250, 130), area.get()).commit();

        // The finger is up before Pinch() starts its own touch sequence, which uses the same
        // finger ids on the same device.
        Pinch(*area, 200);
        QCOMPARE(area->ScaleFactor(), 2.0);
        touch.press(0, QPoint(250, 100), area.get()).commit();
        touch.move(0, QPoint(250, 120), area.get()).commit();
        QCOMPARE(area->VerticalOffset(), 40.0);
        // Counted from the press, not added up: (10, 50) from the start gives 20 and 100.
        touch.move(0, QPoint(260, 150), area.get()).commit();
        QCOMPARE(area->VerticalOffset(), 100.0);
        QCOMPARE(area->HorizontalOffset(), 20.0);
        // The 400 px picture at zoom 2 may move (800 - 400) / 2 = 200 px.
        touch.move(0, QPoint(260, 280), area.get()).commit();
        // The finger is 180 px below the press, which would be 360 without the limit.
        QCOMPARE(area->VerticalOffset(), 200.0);
        touch.release(0, QPoint(260, 280), area.get()).commit();
        QCOMPARE(area->VerticalOffset(), 0.0);
        QCOMPARE(area->HorizontalOffset(), 0.0);
    }

    // Neighbours of any width lie beside the shown preview: a narrow one is drawn whole.
    void neighboursLeaveTheShownPreviewFree_data()
    {
        QTest::addColumn<QSize>("previous");
        QTest::addColumn<QSize>("beforePrevious");
        QTest::addColumn<QSize>("next");
        QTest::addColumn<QSize>("afterNext");
        // The 60 px picture leaves about 258 px on either side of a 576 px area, so a 560 px
        // neighbour has to run out past the edge instead of into the middle.
        const QSize narrow(60, 480), wide(560, 420);
        QTest::newRow("wide previous") << wide << narrow << narrow << narrow;
        QTest::newRow("wide before the previous") << narrow << wide << narrow << narrow;
        QTest::newRow("wide next ones") << narrow << narrow << wide << wide;
    }
    void neighboursLeaveTheShownPreviewFree()
    {
        QFETCH(QSize, previous);
        QFETCH(QSize, beforePrevious);
        QFETCH(QSize, next);
        QFETCH(QSize, afterNext);
        ImageArea area{QString()};
        area.resize(576, 490);
        area.SetImage(Picture(60, 480, Qt::blue));
        // Red before and green after: an overlap shows as a colour other than blue.
        area.SetPrevImage(Picture(previous.width(), previous.height(), Qt::red));
        area.SetPrevPrevImage(Picture(beforePrevious.width(), beforePrevious.height(), Qt::red));
        area.SetNextImage(Picture(next.width(), next.height(), Qt::green));
        area.SetNextNextImage(Picture(afterNext.width(), afterNext.height(), Qt::green));
        const QImage shown = area.grab().toImage();
        const int w = area.CurrentImage().width();
        const int left = (area.width() - w) / 2;
        for (int x = left + 1; x < left + w - 1; ++x)
            for (int y : {10, area.height() / 2, area.height() - 10})
                QVERIFY2(shown.pixelColor(x, y) == QColor(Qt::blue),
                         qPrintable(QString("%1,%2").arg(x).arg(y)));
    }

    void missingPicturesShowTheNoImagePicture()
    {
        ImageArea area{QString()};
        area.resize(500, 400);
        // Has to use the same width and smooth scaling as the area, because QImage compares pixel
        // by pixel.
        const QImage noImage =
            QImage(":/images/noimageavail.png").scaledToWidth(500, Qt::SmoothTransformation);
        // Without the resource both sides of the comparisons could be null and agree.
        QVERIFY(!noImage.isNull());
        area.SetImage(QString("/nonexistent/preview.png"));
        QCOMPARE(area.CurrentImage(), noImage);
        area.SetNextImage(QImage());
        QCOMPARE(area.NextImage(), noImage);
        QVERIFY(area.HasNext());

        QTemporaryFile corrupt(QDir::tempPath() + "/previewXXXXXX.png");
        QVERIFY(corrupt.open());
        // Starts like a PNG and then breaks off, so it fails in decoding and not in opening.
        corrupt.write("\x89PNG\r\n\x1a\n broken");
        corrupt.close();
        area.SetImage(corrupt.fileName());
        QCOMPARE(area.CurrentImage(), noImage);

        // Clearing is different from failing: no picture at all is left, not the replacement.
        area.ClearImage();
        QVERIFY(area.CurrentImage().isNull());
    }

    // A host's preview of any size is shown scaled to the widget.
    void largePreviewIsDecodedAtItsShownSize()
    {
        QTemporaryFile file(QDir::tempPath() + "/previewXXXXXX.png");
        QVERIFY(file.open());
        QVERIFY(Picture(3000, 2000).save(&file, "PNG"));
        file.close();
        ImageArea area{QString()};
        area.resize(600, 400);
        area.SetImage(file.fileName());
        // 3000x2000 and 600x400 have the same proportions, so the picture fills the area with no
        // margin.
        QCOMPARE(area.CurrentImage().size(), QSize(600, 400));
    }
};

QTEST_MAIN(TestImageArea)
#include "tst_imagearea.moc"
