/*
 * Turns touch events into swipe, pan and pinch gestures for Qt's gesture framework. Progress
 * between events is kept in the gesture object that create makes, recognize advances and reset
 * clears. Each touch passes through Once, which drops repeats, and then reaches the rules of its
 * gesture. A touch begin only makes a gesture possible; updates trigger it when a finger has moved
 * beyond a threshold or, for a pinch, when two fingers are down. The touch end finishes an active
 * gesture and cancels one that never became active.
 */
#include "widgets/gestures.h"

#include <QElapsedTimer>
#include <QLineF>
#include <QTouchEvent>
#include <QWidget>
#include <cstdlib>

namespace {

// Kept inside a function so that it exists at the first use, whatever the order in which static
// objects are built.
GestureClock::Source& ClockSource()
{
    static GestureClock::Source source;
    return source;
}

void AcceptTouch(QObject* target)
{
    // Qt delivers touch events only to widgets that ask for them.
    if (auto* widget = qobject_cast<QWidget*>(target))
        widget->setAttribute(Qt::WA_AcceptTouchEvents);
}

// Qt's gesture manager sets this state after a trigger, so a gesture that is merely possible still
// counts as not active.
bool Active(const QGesture* gesture)
{
    return gesture->state() != Qt::NoGesture;
}

// The cast is unchecked: callers must hold a touch event, which Once ensures for the rules below.
const QList<QTouchEvent::TouchPoint>& Points(QEvent* event)
{
    return static_cast<QTouchEvent*>(event)->touchPoints();
}

// A swipe keeps the direction it first took on an axis; turning back cancels it.
QGestureRecognizer::Result FollowDirection(QSwipeGesture::SwipeDirection& kept,
                                           QSwipeGesture::SwipeDirection now)
{
    // `now` is judged from the start point, not from the last move. Going back therefore cancels
    // only when the finger gets beyond the threshold on the other side of the start.
    if (kept == QSwipeGesture::NoDirection) {
        kept = now;
        return QGestureRecognizer::TriggerGesture;
    }
    return kept == now ? QGestureRecognizer::TriggerGesture : QGestureRecognizer::CancelGesture;
}

QGestureRecognizer::Result UpdateSwipe(SwipeGesture* swipe, const QTouchEvent::TouchPoint& point)
{
    swipe->setHotSpot(point.screenPos());
    const QPointF moved = point.screenPos() - point.startScreenPos();
    const int dx = int(moved.x());
    const int dy = int(moved.y());
    // QLineF counts counter-clockwise from the right, so a finger moving straight up gives 90.
    swipe->swipeAngleValue = QLineF(point.startScreenPos(), point.screenPos()).angle();
    qint64 elapsed = GestureClock::Now() - swipe->startMs;
    // A move in the same millisecond as the start would otherwise divide by zero.
    if (elapsed == 0)
        elapsed = 1;
    swipe->swipeState = SwipeGesture::Calculated;
    // The mean speed since the start in pixels per second, signed, along the axis with the longer
    // way. With dx -300, dy 40 and 200 ms it is -1500.
    swipe->velocityValue = (std::abs(dx) >= std::abs(dy) ? dx : dy) * 1000.0 / qreal(elapsed);

    // An active swipe keeps triggering even while the finger is within both thresholds.
    QGestureRecognizer::Result result =
        Active(swipe) ? QGestureRecognizer::TriggerGesture : QGestureRecognizer::MayBeGesture;
    if (std::abs(dx) > SwipeGestureRecognizer::HorizontalSwipeThreshold)
        result = FollowDirection(swipe->horizontalDirection,
                                 dx <= 0 ? QSwipeGesture::Left : QSwipeGesture::Right);
    if (std::abs(dy) > SwipeGestureRecognizer::VerticalSwipeThreshold)
        result = FollowDirection(swipe->verticalDirection,
                                 dy <= 0 ? QSwipeGesture::Up : QSwipeGesture::Down);
    return result;
}

void UpdatePan(PanGesture* pan, const QTouchEvent::TouchPoint& point)
{
    // The old offset has to be saved before it is overwritten. Both count from where the finger
    // went down, in the widget's coordinates, so their difference is the latest step.
    pan->lastOffsetValue = pan->offsetValue;
    pan->offsetValue = point.pos() - point.startPos();
}

// Angle of a line in degrees, from -180 up to 180.
qreal SignedAngle(const QPointF& from, const QPointF& to)
{
    const qreal angle = QLineF(from, to).angle();
    // A line pointing straight down has the angle 270 and comes out as -90.
    return angle > 180 ? angle - 360 : angle;
}

void UpdatePinch(PinchGesture* pinch, const QTouchEvent::TouchPoint& first,
                 const QTouchEvent::TouchPoint& second)
{
    const QPointF center = (first.screenPos() + second.screenPos()) / 2;
    // The first update with two fingers sets the base for the rotation and has a scale of 1, as
    // there is no earlier distance to trust.
    if (pinch->isNewSequence) {
        pinch->startPosition[0] = first.screenPos();
        pinch->startPosition[1] = second.screenPos();
        pinch->lastCenterPoint = pinch->centerPoint = center;
        pinch->scaleFactor = pinch->lastScaleFactor = 1;
    } else {
        pinch->centerPoint = center;
        pinch->lastScaleFactor = pinch->scaleFactor;
        // The scale factor is the step since the previous touch event, and the total is the
        // product of the steps. Distances of 100, 110 and 121 give 1.1 twice and a total of 1.21.
        const qreal before = QLineF(first.lastScreenPos(), second.lastScreenPos()).length();
        const qreal now = QLineF(first.screenPos(), second.screenPos()).length();
        // Two fingers on one spot have no scale to compare with.
        pinch->scaleFactor = before > 0 ? now / before : 1;
        pinch->changeFlags |= PinchGesture::CenterPointChanged;
    }
    pinch->totalScaleFactor *= pinch->scaleFactor;
    pinch->changeFlags |= PinchGesture::ScaleFactorChanged;
    // Measured from the start of the sequence, positive for a clockwise turn: a line going from 30
    // to 10 degrees gives 20.
    pinch->rotationAngle = SignedAngle(pinch->startPosition[0], pinch->startPosition[1]) -
                           SignedAngle(first.screenPos(), second.screenPos());
    pinch->changeFlags |= PinchGesture::RotationAngleChanged;
    pinch->isNewSequence = false;
    // The change flags cover one update, while the total collects them until reset.
    pinch->totalChangeFlags |= pinch->changeFlags;
}

bool IsTouch(const QEvent* event)
{
    const QEvent::Type type = event->type();
    return type == QEvent::TouchBegin || type == QEvent::TouchUpdate || type == QEvent::TouchEnd;
}

QVector<qreal> Signature(const QEvent* event)
{
    const auto* touch = static_cast<const QTouchEvent*>(event);
    // Fingers that rest still give the same points again; a later time stamp tells such an event
    // from a copy.
    QVector<qreal> signature{qreal(event->type()), qreal(touch->timestamp())};
    for (const auto& point : touch->touchPoints())
        signature << point.id() << point.state() << point.screenPos().x() << point.screenPos().y();
    return signature;
}

// Runs `recognizeTouch` once per touch event; its copy and anything else are ignored.
template <typename Recognize>
QGestureRecognizer::Result Once(TouchMemory& memory, QEvent* event, Recognize recognizeTouch)
{
    if (!IsTouch(event))
        return QGestureRecognizer::Ignore;
    QVector<qreal> signature = Signature(event);
    if (signature == memory.lastTouch)
        return QGestureRecognizer::Ignore;
    // Remembered before the rules run and whatever they answer, until reset forgets it.
    memory.lastTouch = std::move(signature);
    return recognizeTouch();
}

void Forget(TouchMemory& memory)
{
    memory.lastTouch.clear();
}

QGestureRecognizer::Result RecognizeSwipe(SwipeGesture* swipe, QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
        swipe->velocityValue = 1.0;
        swipe->startMs = GestureClock::Now();
        swipe->swipeState = SwipeGesture::Started;
        return QGestureRecognizer::MayBeGesture;
    case QEvent::TouchEnd:
        return Active(swipe) ? QGestureRecognizer::FinishGesture
                             : QGestureRecognizer::CancelGesture;
    default: {
        // After a reset, updates cancel until the next touch begin, which alone supplies a start
        // time.
        if (swipe->swipeState == SwipeGesture::NoGesture)
            return QGestureRecognizer::CancelGesture;
        const auto& points = Points(event);
        if (points.size() == SwipeGestureRecognizer::MaxTouchPoints)
            return UpdateSwipe(swipe, points.first());
        // Another number of fingers is tolerated before the first calculated move. After it a
        // newly pressed finger cancels the swipe, while a lifted one is passed over.
        if (swipe->swipeState == SwipeGesture::Started)
            return QGestureRecognizer::Ignore;
        const bool pressed =
            static_cast<QTouchEvent*>(event)->touchPointStates() & Qt::TouchPointPressed;
        return pressed ? QGestureRecognizer::CancelGesture : QGestureRecognizer::Ignore;
    }
    }
}

QGestureRecognizer::Result RecognizePan(PanGesture* pan, QEvent* event)
{
    const auto& points = Points(event);
    switch (event->type()) {
    case QEvent::TouchBegin:
        pan->lastOffsetValue = pan->offsetValue = QPointF();
        pan->accelerationValue = 0;
        return QGestureRecognizer::MayBeGesture;
    case QEvent::TouchUpdate: {
        if (points.size() != PanGestureRecognizer::MaxTouchPoints)
            return QGestureRecognizer::Ignore;
        UpdatePan(pan, points.first());
        const QPointF offset = pan->offsetValue;
        // Passing the threshold on one axis is enough.
        const bool moved = std::abs(offset.x()) > PanGestureRecognizer::HorizontalPanThreshold ||
                           std::abs(offset.y()) > PanGestureRecognizer::VerticalPanThreshold;
        return moved ? QGestureRecognizer::TriggerGesture : QGestureRecognizer::MayBeGesture;
    }
    // Once lets only touch events in, so what is left here is the touch end.
    default:
        if (!Active(pan))
            return QGestureRecognizer::CancelGesture;
        // Takes in the last position, so that the finished pan reports where the finger was
        // lifted.
        if (points.size() == PanGestureRecognizer::MaxTouchPoints)
            UpdatePan(pan, points.first());
        return QGestureRecognizer::FinishGesture;
    }
}

QGestureRecognizer::Result RecognizePinch(PinchGesture* pinch, QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
        return QGestureRecognizer::MayBeGesture;
    case QEvent::TouchUpdate: {
        // Cleared for each update, so that the flags tell only what this one changed.
        pinch->changeFlags = 0;
        const auto& points = Points(event);
        if (points.size() == 2) {
            UpdatePinch(pinch, points[0], points[1]);
            return QGestureRecognizer::TriggerGesture;
        }
        // The next pair of fingers must set its own base, not be compared with the old pair. A
        // third finger also leads here and ends an active pinch.
        pinch->isNewSequence = true;
        return Active(pinch) ? QGestureRecognizer::FinishGesture : QGestureRecognizer::Ignore;
    }
    default:
        return Active(pinch) ? QGestureRecognizer::FinishGesture
                             : QGestureRecognizer::CancelGesture;
    }
}

} // namespace

// An empty source brings the built-in clock back. Change the source only between touches, as a
// running swipe holds a start time from the old one.
void GestureClock::Set(Source source)
{
    ClockSource() = std::move(source);
}

qint64 GestureClock::Now()
{
    if (ClockSource())
        return ClockSource()();
    // Counts from the first call, so only differences between two times mean anything.
    static QElapsedTimer steady;
    if (!steady.isValid())
        steady.start();
    return steady.elapsed();
}

// ---- swipe ----------------------------------------------------------------------------

QGesture* SwipeGestureRecognizer::create(QObject* target)
{
    AcceptTouch(target);
    return new SwipeGesture;
}

QGestureRecognizer::Result SwipeGestureRecognizer::recognize(QGesture* state, QObject*,
                                                             QEvent* event)
{
    // `state` is the object that create made, so the cast holds.
    auto* swipe = static_cast<SwipeGesture*>(state);
    return Once(*swipe, event, [&] { return RecognizeSwipe(swipe, event); });
}

void SwipeGestureRecognizer::reset(QGesture* state)
{
    auto* swipe = static_cast<SwipeGesture*>(state);
    swipe->horizontalDirection = swipe->verticalDirection = QSwipeGesture::NoDirection;
    swipe->swipeState = SwipeGesture::NoGesture;
    swipe->startMs = -1;
    swipe->velocityValue = swipe->swipeAngleValue = 0;
    Forget(*swipe);
    // The base class sets the state back to NoGesture, on which Active relies.
    QGestureRecognizer::reset(state);
}

// ---- pan ------------------------------------------------------------------------------

QGesture* PanGestureRecognizer::create(QObject* target)
{
    AcceptTouch(target);
    return new PanGesture;
}

QGestureRecognizer::Result PanGestureRecognizer::recognize(QGesture* state, QObject*, QEvent* event)
{
    auto* pan = static_cast<PanGesture*>(state);
    return Once(*pan, event, [&] { return RecognizePan(pan, event); });
}

void PanGestureRecognizer::reset(QGesture* state)
{
    auto* pan = static_cast<PanGesture*>(state);
    pan->lastOffsetValue = pan->offsetValue = QPointF();
    pan->accelerationValue = 0;
    // Without this a touch equal to the last one would be dropped as a copy after the reset.
    Forget(*pan);
    QGestureRecognizer::reset(state);
}

// ---- pinch ----------------------------------------------------------------------------

QGesture* PinchGestureRecognizer::create(QObject* target)
{
    AcceptTouch(target);
    return new PinchGesture;
}

QGestureRecognizer::Result PinchGestureRecognizer::recognize(QGesture* state, QObject*,
                                                             QEvent* event)
{
    auto* pinch = static_cast<PinchGesture*>(state);
    return Once(*pinch, event, [&] { return RecognizePinch(pinch, event); });
}

void PinchGestureRecognizer::reset(QGesture* state)
{
    auto* pinch = static_cast<PinchGesture*>(state);
    pinch->totalChangeFlags = pinch->changeFlags = 0;
    pinch->startCenterPoint = pinch->lastCenterPoint = pinch->centerPoint = QPointF();
    // The total is built by multiplying, so it has to start at 1, not 0.
    pinch->totalScaleFactor = pinch->lastScaleFactor = pinch->scaleFactor = 1;
    pinch->totalRotationAngle = pinch->lastRotationAngle = pinch->rotationAngle = 0;
    pinch->isNewSequence = true;
    pinch->startPosition[0] = pinch->startPosition[1] = QPointF();
    Forget(*pinch);
    QGestureRecognizer::reset(state);
}
