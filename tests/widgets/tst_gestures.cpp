/*
 * Sends synthetic touch sequences to a widget and compares the gestures that the swipe, pan and
 * pinch recognizers deliver with what each path should give. The recognizers are registered once,
 * and the type ids they get are handed to each Probe, which grabs them and logs what arrives; the
 * tests then query that log. Speeds depend on the gesture clock, which reads the field `now`, so a
 * test sets `now` before it commits the touch that should carry that time.
 */
#include "widgets/gestures.h"

#include <QGestureEvent>
#include <QtTest>

namespace {

// What one gesture looked like when the widget was handed it.
struct Seen
{
    // Fields that don't apply to the gesture's class keep these defaults. The values are copied
    // out because the gesture object belongs to Qt and changes with later events.
    Qt::GestureType type = Qt::CustomGesture;
    Qt::GestureState state = Qt::NoGesture;
    qreal velocity = 0;
    QSwipeGesture::SwipeDirection horizontal = QSwipeGesture::NoDirection;
    QSwipeGesture::SwipeDirection vertical = QSwipeGesture::NoDirection;
    QPointF panOffset;
    qreal totalScale = 1;
};

// A widget that takes the three gestures and records every one it is handed.
class Probe : public QWidget
{
public:
    Probe(Qt::GestureType swipe, Qt::GestureType pan, Qt::GestureType pinch)
        : swipe(swipe), pan(pan), pinch(pinch)
    {
        // Large enough for the widest path, which ends at x = 750.
        resize(800, 600);
        for (Qt::GestureType type : {swipe, pan, pinch})
            grabGesture(type);
    }

    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::Gesture)
            return QWidget::event(e);
        for (QGesture* gesture : static_cast<QGestureEvent*>(e)->gestures()) {
            Seen seen;
            seen.type = gesture->gestureType();
            seen.state = gesture->state();
            if (auto* s = dynamic_cast<SwipeGesture*>(gesture)) {
                seen.velocity = s->velocity();
                seen.horizontal = s->horizontalDirection;
                seen.vertical = s->verticalDirection;
            } else if (auto* p = dynamic_cast<PanGesture*>(gesture)) {
                seen.panOffset = p->offset();
            } else if (auto* p = dynamic_cast<PinchGesture*>(gesture)) {
                seen.totalScale = p->totalScaleFactor;
            }
            log << seen;
        }
        return true;
    }

    // Copies in order of arrival: first() is the earliest report, last() the latest. The list is
    // empty if the type was never delivered, so check before calling either.
    QList<Seen> Of(Qt::GestureType type) const
    {
        QList<Seen> found;
        for (const Seen& seen : log)
            if (seen.type == type)
                found << seen;
        return found;
    }
    // Tells whether the state was ever reported, not whether it is the current one: GestureStarted
    // stays true after a cancel.
    bool Has(Qt::GestureType type, Qt::GestureState state) const
    {
        for (const Seen& seen : Of(type))
            if (seen.state == state)
                return true;
        return false;
    }

    Qt::GestureType swipe, pan, pinch;
    QList<Seen> log;
};

// One finger's path: positions in the widget at times on the gesture clock.
struct Step
{
    // A reading of the clock, not a delay: steps at 100 and 250 are 150 ms apart.
    qint64 ms;
    QPoint at;
};
using Path = QVector<Step>;

} // namespace
// Lets QTest store a Path in a data column; the macro has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Path)

class TestGestures : public QObject
{
    Q_OBJECT

    Qt::GestureType swipe{}, pan{}, pinch{};
    QTouchDevice* device = nullptr;
    qint64 now = 0;

    // Presses at the first step, moves through the others, lifts at the last position.
    void Drag(Probe& probe, const Path& path)
    {
        QTest::QTouchEventSequence touch = QTest::touchEvent(&probe, device);
        // Set ahead of the commit, which delivers the event at once. The path needs at least one
        // step.
        now = path.first().ms;
        touch.press(0, path.first().at, &probe).commit();
        for (int i = 1; i < path.size(); ++i) {
            now = path[i].ms;
            touch.move(0, path[i].at, &probe).commit();
        }
        // The clock isn't advanced here, so lifting adds neither distance nor time.
        touch.release(0, path.last().at, &probe).commit();
    }

private slots:
    void initTestCase()
    {
        swipe = QGestureRecognizer::registerRecognizer(new SwipeGestureRecognizer);
        pan = QGestureRecognizer::registerRecognizer(new PanGestureRecognizer);
        pinch = QGestureRecognizer::registerRecognizer(new PinchGestureRecognizer);
        device = QTest::createTouchDevice();
        GestureClock::Set([this] { return now; });
    }
    // The clock's function captures this object, so it is taken out before the object goes.
    void cleanupTestCase() { GestureClock::Set({}); }

    void swipes_data()
    {
        QTest::addColumn<Path>("path");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<bool>("canceled");
        QTest::addColumn<qreal>("velocity");
        QTest::addColumn<int>("horizontal");
        QTest::addColumn<int>("vertical");
        const QPoint start(500, 300);
        QTest::newRow("150 left is no swipe")
            << Path{{0, start}, {100, start - QPoint(150, 0)}} << false << false << 0.0 << 0 << 0;
        // 250 px in 250 ms is 1000 px/s, negative because the finger goes left.
        QTest::newRow("250 left in 250 ms")
            << Path{{0, start}, {100, start - QPoint(100, 0)}, {250, start - QPoint(250, 0)}}
            << true << false << -1000.0 << int(QSwipeGesture::Left) << 0;
        // The swipe has started to the left when the finger turns; the direction stays Left, and
        // the velocity column isn't compared.
        QTest::newRow("back to the right cancels")
            << Path{{0, start}, {100, start - QPoint(250, 0)}, {300, start + QPoint(250, 0)}}
            << false << true << 0.0 << int(QSwipeGesture::Left) << 0;
        // 250 px across and 300 px down in 500 ms: the longer way sets the speed, 300 / 0.5 = 600.
        QTest::newRow("vertical rule and speed")
            << Path{{0, QPoint(200, 100)}, {500, QPoint(450, 400)}} << true << false << 600.0
            << int(QSwipeGesture::Right) << int(QSwipeGesture::Down);
        // Speed is taken over the whole path, 250 px in 100 ms; the last leg alone, 249 px in 99
        // ms, would give about 2515.
        QTest::newRow("fast right")
            << Path{{0, QPoint(100, 300)}, {1, QPoint(101, 300)}, {100, QPoint(350, 300)}} << true
            << false << 2500.0 << int(QSwipeGesture::Right) << 0;
    }
    void swipes()
    {
        QFETCH(Path, path);
        QFETCH(bool, finished);
        QFETCH(bool, canceled);
        QFETCH(qreal, velocity);
        QFETCH(int, horizontal);
        QFETCH(int, vertical);
        Probe probe(swipe, pan, pinch);
        probe.show();
        QVERIFY(QTest::qWaitForWindowExposed(&probe));
        Drag(probe, path);
        QCOMPARE(probe.Has(swipe, Qt::GestureFinished), finished);
        QCOMPARE(probe.Has(swipe, Qt::GestureCanceled), canceled);
        // A path too short for a swipe may leave no entry, and last() needs one.
        if (!finished && !canceled)
            return;
        const Seen last = probe.Of(swipe).last();
        QCOMPARE(int(last.horizontal), horizontal);
        QCOMPARE(int(last.vertical), vertical);
        if (finished)
            QCOMPARE(last.velocity, velocity);
    }

    void secondFingerCancelsASwipe()
    {
        Probe probe(swipe, pan, pinch);
        probe.show();
        QVERIFY(QTest::qWaitForWindowExposed(&probe));
        QTest::QTouchEventSequence touch = QTest::touchEvent(&probe, device);
        now = 0;
        touch.press(0, QPoint(500, 300), &probe).commit();
        now = 100;
        touch.move(0, QPoint(250, 300), &probe).commit();
        QVERIFY(probe.Has(swipe, Qt::GestureStarted));
        // Each commit lists the fingers still down; the stationary one has to be named along with
        // the new one.
        touch.stationary(0).press(1, QPoint(600, 300), &probe).commit();
        QVERIFY(probe.Has(swipe, Qt::GestureCanceled));
        touch.release(0, QPoint(250, 300), &probe).release(1, QPoint(600, 300), &probe).commit();
        QVERIFY(!probe.Has(swipe, Qt::GestureFinished));
    }

    void panThreshold_data()
    {
        QTest::addColumn<QPoint>("move");
        QTest::addColumn<bool>("pans");
        // (8, 8) is about 11.3 px long and yet no pan, so each axis is measured on its own.
        QTest::newRow("8 px") << QPoint(8, 8) << false;
        QTest::newRow("11 px across") << QPoint(11, 0) << true;
        QTest::newRow("11 px down") << QPoint(0, 11) << true;
    }
    void panThreshold()
    {
        QFETCH(QPoint, move);
        QFETCH(bool, pans);
        Probe probe(swipe, pan, pinch);
        probe.show();
        QVERIFY(QTest::qWaitForWindowExposed(&probe));
        const QPoint start(300, 300);
        Drag(probe, Path{{0, start}, {50, start + move}});
        QCOMPARE(probe.Has(pan, Qt::GestureStarted), pans);
        if (pans) {
            // The first report already holds the full move: the threshold isn't taken off.
            QCOMPARE(probe.Of(pan).first().panOffset, QPointF(move));
            QVERIFY(probe.Has(pan, Qt::GestureFinished));
        }
    }

    // Two fingers 100 px apart, then 150: the pinch has grown by half; lifting one
    // finger finishes it.
    void pinchScalesAndFinishesWhenAFingerLifts()
    {
        Probe probe(swipe, pan, pinch);
        probe.show();
        QVERIFY(QTest::qWaitForWindowExposed(&probe));
        QTest::QTouchEventSequence touch = QTest::touchEvent(&probe, device);
        touch.press(0, QPoint(300, 300), &probe).commit();
        touch.stationary(0).press(1, QPoint(400, 300), &probe).commit();
        touch.stationary(0).move(1, QPoint(420, 300), &probe).commit();
        touch.stationary(0).move(1, QPoint(450, 300), &probe).commit();
        QVERIFY(probe.Has(pinch, Qt::GestureStarted));
        // Measured against the first 100 px, 150 / 100; against the previous 120 px it would be
        // 1.25.
        QCOMPARE(probe.Of(pinch).last().totalScale, 1.5);
        QVERIFY(!probe.Has(pinch, Qt::GestureFinished));
        touch.stationary(0).release(1, QPoint(450, 300), &probe).commit();
        touch.move(0, QPoint(305, 300), &probe).commit();
        QVERIFY(probe.Has(pinch, Qt::GestureFinished));
        touch.release(0, QPoint(305, 300), &probe).commit();
    }
};

QTEST_MAIN(TestGestures)
#include "tst_gestures.moc"
