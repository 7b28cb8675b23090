#pragma once

#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

class PanGesture;
class PinchGesture;
class QGestureEvent;
class SwipeGesture;

// The job preview: the shown job's preview centred and scaled to the widget, with up to
// two neighbours on each side laid out beside it, off screen until the row scrolls. A
// one-finger swipe scrolls to the next or previous job (getNextImage / getPrevImage at
// the end of the scroll), a two-finger pinch zooms between half and five times, and a
// one-finger drag moves a zoomed preview. Images are scaled once, when they are set.
class ImageArea : public QWidget
{
    Q_OBJECT

public:
    explicit ImageArea(const QString& imagePath, QWidget* parent = nullptr);
    ~ImageArea() override;

    void SetImage(const QImage& image);
    void SetNextImage(const QImage& image);
    void SetPrevImage(const QImage& image);
    void SetNextNextImage(const QImage& image);
    void SetPrevPrevImage(const QImage& image);
    void SetImage(const QString& fileName);
    void SetNextImage(const QString& fileName);
    void SetPrevImage(const QString& fileName);
    void SetNextNextImage(const QString& fileName);
    void SetPrevPrevImage(const QString& fileName);
    void ClearImage();
    void ClearNextImage();
    void ClearPrevImage();
    void ClearNextNextImage();
    void ClearPrevPrevImage();

    // Start the scroll to the neighbour; the speed tier follows |velocity| in px/s.
    void goNextImage(double velocity);
    void goPrevImage(double velocity);

    // Reads a preview file scaled to the widget; the no-image picture when it cannot.
    void loadImage(const QString& fileName, QImage& theImage);
    QImage scaleImage(const QImage& image) const;

    // Swiping allowed; cleared while a job status is shown over the preview.
    bool swipeEnabled = true;

    const QImage& CurrentImage() const { return currentImage; }
    const QImage& NextImage() const { return nextImage; }
    const QImage& PrevImage() const { return prevImage; }
    const QImage& NextNextImage() const { return nextNextImage; }
    const QImage& PrevPrevImage() const { return prevPrevImage; }
    bool HasNext() const { return !lastNextImage; }
    bool HasPrev() const { return !lastPrevImage; }
    qreal HorizontalOffset() const { return horizontalOffset; }
    qreal VerticalOffset() const { return verticalOffset; }
    qreal ScaleFactor() const { return scaleFactor; }
    qreal StepScaleFactor() const { return currentStepScaleFactor; }
    int ScrollDelta() const { return scrollDelta; }
    int ScrollPeriod() const { return scrollPeriod; }
    qreal ScrollOffsetEnd() const { return scrollOffsetEnd; }
    bool Scrolling() const { return scrollTimer.isActive(); }

signals:
    void getNextImage();
    void getPrevImage();

public slots:
    void PanReset();
    // One tick of the scroll; the scroll timer calls it, tests may call it directly.
    void ScrollTimer();

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void gestureEvent(QGestureEvent* e);
    void swipeTriggered(SwipeGesture* swipe);
    void panTriggered(PanGesture* pan);
    void pinchTriggered(PinchGesture* pinch);
    void StartScroll(int direction, double velocity);
    void Scroll();
    void ClampVerticalOffset(qreal zoom);
    QImage ScaledOrNoImage(const QImage& image) const;

    Qt::GestureType customSwipeGestureId;
    Qt::GestureType customPanGestureId;
    Qt::GestureType customPinchGestureId;
    QImage currentImage;
    QImage nextImage;
    QImage nextNextImage;
    QImage prevImage;
    QImage prevPrevImage;
    QTimer scrollTimer;
    qreal horizontalOffset = 0;
    qreal verticalOffset = 0;
    qreal rotationAngle = 0;
    qreal scaleFactor = 1.0;
    qreal currentStepScaleFactor = 1.0;
    qreal scrollOffsetEnd = 0;
    int scrollPeriod = 30;
    int scrollDelta = 0;
    int scrollDeltaNormalized = 35;
    bool lastPrevImage = true;
    bool lastNextImage = true;
    QImage noImagePic;
};
