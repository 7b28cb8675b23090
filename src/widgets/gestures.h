#pragma once

#include <QGesture>
#include <QGestureRecognizer>
#include <QPointF>
#include <QVector>
#include <functional>

// The touch gestures of the job preview, recognised from raw touch events: a one-finger
// swipe, a one-finger pan and a two-finger pinch.

// Milliseconds of a monotonic clock; the swipe's speed and the time between two taps are
// measured on it. Tests set their own so that a hand-made touch sequence has exact times.
namespace GestureClock {
using Source = std::function<qint64()>;
// An empty source puts the steady clock back.
void Set(Source source);
qint64 Now();
} // namespace GestureClock

// Qt hands a recognizer every touch event twice, along two delivery paths. A gesture
// remembers the last touch it counted, so that the copy is ignored: counted twice, a
// pinch would square its scale and a pan would move twice.
struct TouchMemory
{
    QVector<qreal> lastTouch;
};

class SwipeGesture : public QGesture, public TouchMemory
{
    Q_OBJECT

public:
    enum State
    {
        NoGesture = 0,
        Started,
        Calculated
    };

    using QGesture::QGesture;

    qreal velocity() const { return velocityValue; }
    void setVelocity(qreal value) { velocityValue = value; }
    qreal swipeAngle() const { return swipeAngleValue; }
    void setSwipeAngle(qreal value) { swipeAngleValue = value; }

    QSwipeGesture::SwipeDirection horizontalDirection = QSwipeGesture::NoDirection;
    QSwipeGesture::SwipeDirection verticalDirection = QSwipeGesture::NoDirection;
    State swipeState = NoGesture;
    // When the touch began, on the gesture clock; -1 before.
    qint64 startMs = -1;
    qreal velocityValue = 0;
    qreal swipeAngleValue = 0;
};

class PanGesture : public QGesture, public TouchMemory
{
    Q_OBJECT

public:
    using QGesture::QGesture;

    QPointF lastOffset() const { return lastOffsetValue; }
    void setLastOffset(const QPointF& value) { lastOffsetValue = value; }
    QPointF offset() const { return offsetValue; }
    void setOffset(const QPointF& value) { offsetValue = value; }
    QPointF delta() const { return offsetValue - lastOffsetValue; }
    qreal acceleration() const { return accelerationValue; }
    void setAcceleration(qreal value) { accelerationValue = value; }

    QPointF lastOffsetValue;
    QPointF offsetValue;
    qreal accelerationValue = 0;
};

class PinchGesture : public QGesture, public TouchMemory
{
    Q_OBJECT

public:
    enum ChangeFlag
    {
        ScaleFactorChanged = 1,
        RotationAngleChanged = 2,
        CenterPointChanged = 4
    };

    using QGesture::QGesture;

    int totalChangeFlags = 0;
    int changeFlags = 0;
    QPointF startCenterPoint;
    QPointF lastCenterPoint;
    QPointF centerPoint;
    qreal totalScaleFactor = 1;
    qreal lastScaleFactor = 1;
    qreal scaleFactor = 1;
    qreal totalRotationAngle = 0;
    qreal lastRotationAngle = 0;
    qreal rotationAngle = 0;
    bool isNewSequence = true;
    QPointF startPosition[2];
};

class SwipeGestureRecognizer : public QGestureRecognizer
{
public:
    static const int MaxTouchPoints = 1;
    static const int HorizontalSwipeThreshold = 200;
    static const int VerticalSwipeThreshold = 200;

    QGesture* create(QObject* target) override;
    Result recognize(QGesture* state, QObject* watched, QEvent* event) override;
    void reset(QGesture* state) override;
};

class PanGestureRecognizer : public QGestureRecognizer
{
public:
    static const int MaxTouchPoints = 1;
    static const int HorizontalPanThreshold = 10;
    static const int VerticalPanThreshold = 10;

    QGesture* create(QObject* target) override;
    Result recognize(QGesture* state, QObject* watched, QEvent* event) override;
    void reset(QGesture* state) override;
};

class PinchGestureRecognizer : public QGestureRecognizer
{
public:
    QGesture* create(QObject* target) override;
    Result recognize(QGesture* state, QObject* watched, QEvent* event) override;
    void reset(QGesture* state) override;
};
