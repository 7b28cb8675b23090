/*
 * Draws a row of up to five pictures, moved and zoomed by offsets and scale factors that the
 * gestures change. A swipe starts a scroll: StartScroll picks the speed and the end, Scroll moves
 * one step and arms a single-shot timer, and ScrollTimer either steps again or emits the signal
 * for the neighbour. The offset then stays at the end; SetImage with a QImage, PanReset or the end
 * of a pan brings it back to zero. A pan changes the offsets directly, while a pinch keeps its own
 * factor until it ends.
 */
#include "widgets/imagearea.h"

#include "widgets/gestures.h"

#include <QDebug>
#include <QGestureEvent>
#include <QImageReader>
#include <QPainter>
#include <cmath>

// The library's resources are not registered before main in a static build.
static void LoadImageAreaResources()
{
    // The macro declares a function at global scope, so it must not be used inside a namespace;
    // hence this helper stands outside the unnamed one below.
    Q_INIT_RESOURCE(widgets);
}

namespace {

const qreal MinZoom = 0.5;
const qreal MaxZoom = 5.0;

// Speed tiers of a scroll: from a swipe speed (px/s) up, the step multiple and period.
struct ScrollTier
{
    double fromSpeed;
    int stepMultiple;
    int periodMs;
};
// Fastest first, because StartScroll takes the first tier that fits: 1500 px/s skips 2000 and gets
// double steps every 15 ms. The last row starts at 0, so some tier fits even a slow swipe.
const ScrollTier ScrollTiers[] = {{2000, 3, 5}, {1000, 2, 15}, {0, 1, 30}};

struct GestureTypes
{
    Qt::GestureType swipe, pan, pinch;
};

// The recognisers are registered once for the process and stay: Qt frees an unregistered
// recognizer only in some paths, and every preview uses the same three.
const GestureTypes& RegisteredGestures()
{
    // A function-local static is built on the first call, so registration waits until the first
    // preview is constructed. Qt takes ownership of the recognizers.
    static const GestureTypes types{
        QGestureRecognizer::registerRecognizer(new SwipeGestureRecognizer),
        QGestureRecognizer::registerRecognizer(new PanGestureRecognizer),
        QGestureRecognizer::registerRecognizer(new PinchGestureRecognizer)};
    return types;
}

} // namespace

ImageArea::ImageArea(const QString& imagePath, QWidget* parent) : QWidget(parent)
{
    // The order matters: the no-image picture lives in these resources, and loadImage falls back
    // on it.
    LoadImageAreaResources();
    noImagePic.load(":/images/noimageavail.png");
    loadImage(imagePath, currentImage);
    scrollTimer.setSingleShot(true);
    scrollTimer.setInterval(scrollPeriod);
    connect(&scrollTimer, &QTimer::timeout, this, &ImageArea::ScrollTimer);

    const GestureTypes& types = RegisteredGestures();
    customSwipeGestureId = types.swipe;
    customPanGestureId = types.pan;
    customPinchGestureId = types.pinch;
    for (Qt::GestureType type : {customSwipeGestureId, customPanGestureId, customPinchGestureId})
        grabGesture(type);
}

ImageArea::~ImageArea()
{
    // Only this widget's subscription ends here; the gesture types stay registered for other
    // previews.
    for (Qt::GestureType type : {customSwipeGestureId, customPanGestureId, customPinchGestureId})
        ungrabGesture(type);
}

// ---- images ---------------------------------------------------------------------------

QImage ImageArea::scaleImage(const QImage& image) const
{
    if (image.isNull())
        return image;
    // Only the longer side is fitted, and a square counts as tall. In a widget of 800 by 480, a
    // picture of 300 by 600 becomes 240 by 480.
    if (image.width() > image.height())
        return image.scaledToWidth(width(), Qt::SmoothTransformation);
    return image.scaledToHeight(height(), Qt::SmoothTransformation);
}

QImage ImageArea::ScaledOrNoImage(const QImage& image) const
{
    return scaleImage(image.isNull() ? noImagePic : image);
}

// A preview comes from a host: it is decoded straight at the size it is shown at, so a
// huge picture never has to fit in memory whole.
void ImageArea::loadImage(const QString& fileName, QImage& theImage)
{
    // The fallback is in place first, so an empty name, an unreadable file and a failed decode all
    // end with the no-image picture.
    QImage result = noImagePic;
    if (!fileName.isEmpty()) {
        qDebug() << "Loading image " << fileName;
        QImageReader reader(fileName);
        if (!reader.canRead()) {
            qDebug("can't load image");
        } else {
            // The size is asked for before decoding. A picture of 4000 by 3000 in a widget 800
            // wide is decoded at 800 by 600; one whose size is not reported is decoded whole and
            // scaled at the end.
            const QSize size = reader.size();
            if (size.isValid() && !size.isEmpty()) {
                const bool wide = size.width() > size.height();
                const QSize shown = wide ? size.scaled(width(), INT_MAX, Qt::KeepAspectRatio)
                                         : size.scaled(INT_MAX, height(), Qt::KeepAspectRatio);
                // The reader is only used to shrink. A smaller picture is decoded as it is and
                // enlarged by scaleImage below.
                if (!shown.isEmpty() && shown.width() < size.width())
                    reader.setScaledSize(shown);
            }
            QImage read;
            if (reader.read(&read))
                result = read;
            else
                qDebug() << "corrupted image: " << reader.errorString();
        }
    }
    theImage = scaleImage(result);
}

void ImageArea::SetImage(const QImage& image)
{
    currentImage = ScaledOrNoImage(image);
    // After a finished scroll the offset still rests at its end, so without this the new picture
    // would be painted off centre.
    horizontalOffset = verticalOffset = rotationAngle = 0;
    update();
}

void ImageArea::SetNextImage(const QImage& image)
{
    nextImage = ScaledOrNoImage(image);
    // A null image becomes the no-image picture and still counts as a neighbour, so it can be
    // scrolled to. Only ClearNextImage marks the end of the row.
    lastNextImage = false;
    update();
}

void ImageArea::SetPrevImage(const QImage& image)
{
    prevImage = ScaledOrNoImage(image);
    lastPrevImage = false;
    update();
}

void ImageArea::SetNextNextImage(const QImage& image)
{
    nextNextImage = ScaledOrNoImage(image);
}

void ImageArea::SetPrevPrevImage(const QImage& image)
{
    prevPrevImage = ScaledOrNoImage(image);
}

void ImageArea::SetImage(const QString& fileName)
{
    loadImage(fileName, currentImage);
    update();
}

void ImageArea::SetNextImage(const QString& fileName)
{
    loadImage(fileName, nextImage);
    lastNextImage = false;
    update();
}

void ImageArea::SetPrevImage(const QString& fileName)
{
    loadImage(fileName, prevImage);
    lastPrevImage = false;
    update();
}

void ImageArea::SetNextNextImage(const QString& fileName)
{
    loadImage(fileName, nextNextImage);
}

void ImageArea::SetPrevPrevImage(const QString& fileName)
{
    loadImage(fileName, prevPrevImage);
}

void ImageArea::ClearImage()
{
    currentImage = QImage();
    update();
}

void ImageArea::ClearNextImage()
{
    nextImage = QImage();
    lastNextImage = true;
    update();
}

void ImageArea::ClearPrevImage()
{
    prevImage = QImage();
    lastPrevImage = true;
    update();
}

void ImageArea::ClearNextNextImage()
{
    nextNextImage = QImage();
}

void ImageArea::ClearPrevPrevImage()
{
    prevPrevImage = QImage();
}

// ---- scrolling ------------------------------------------------------------------------

void ImageArea::goNextImage(double velocity)
{
    if (!lastNextImage)
        StartScroll(-1, velocity);
}

void ImageArea::goPrevImage(double velocity)
{
    if (!lastPrevImage)
        StartScroll(1, velocity);
}

void ImageArea::StartScroll(int direction, double velocity)
{
    const double speed = std::abs(velocity);
    for (const ScrollTier& tier : ScrollTiers) {
        if (speed >= tier.fromSpeed) {
            // The step grows with the zoom, as the end below does, so a zoomed row takes about as
            // many ticks. At 1500 px/s and scale 1 it is 2 * 35 = 70 pixels.
            scrollDelta = int(tier.stepMultiple * scrollDeltaNormalized * scaleFactor);
            scrollPeriod = tier.periodMs;
            break;
        }
    }
    // A widget 800 wide with a preview 600 wide gives 500 at scale 1.
    scrollOffsetEnd = (width() - currentImage.width() / 2) * scaleFactor;
    // The sign of the offset is the direction from here on. During a running scroll it is not
    // zero, so a second swipe changes the speed but not the direction.
    if (horizontalOffset == 0)
        horizontalOffset = direction * scrollDelta;
    Scroll();
}

void ImageArea::Scroll()
{
    // Zero means no direction. The timer is not armed again, so a PanReset during a scroll also
    // stops it at the next tick.
    if (horizontalOffset == 0)
        return;
    if (horizontalOffset < 0)
        horizontalOffset = std::max(horizontalOffset - scrollDelta, -scrollOffsetEnd);
    else
        horizontalOffset = std::min(horizontalOffset + scrollDelta, scrollOffsetEnd);
    update();
    scrollTimer.start(scrollPeriod);
}

void ImageArea::ScrollTimer()
{
    // The last step was painted one period ago. The timer is not restarted here, so a scroll
    // announces its end once.
    if (horizontalOffset < 0 && horizontalOffset <= -scrollOffsetEnd) {
        update();
        emit getNextImage();
    } else if (horizontalOffset > 0 && horizontalOffset >= scrollOffsetEnd) {
        update();
        emit getPrevImage();
    } else {
        Scroll();
    }
}

void ImageArea::PanReset()
{
    horizontalOffset = verticalOffset = 0;
    update();
}

// ---- gestures -------------------------------------------------------------------------

bool ImageArea::event(QEvent* e)
{
    if (e->type() == QEvent::Gesture) {
        gestureEvent(static_cast<QGestureEvent*>(e));
        return true;
    }
    return QWidget::event(e);
}

void ImageArea::gestureEvent(QGestureEvent* e)
{
    // One gesture is handled per event, a swipe before a pan before a pinch. The casts rely on
    // each id belonging to the recognizer for that gesture class.
    if (QGesture* swipe = e->gesture(customSwipeGestureId))
        swipeTriggered(static_cast<SwipeGesture*>(swipe));
    else if (QGesture* pan = e->gesture(customPanGestureId))
        panTriggered(static_cast<PanGesture*>(pan));
    else if (QGesture* pinch = e->gesture(customPinchGestureId))
        pinchTriggered(static_cast<PinchGesture*>(pinch));
}

void ImageArea::swipeTriggered(SwipeGesture* swipe)
{
    if (!swipeEnabled || swipe->state() != Qt::GestureFinished)
        return;
    // The row follows the finger: a swipe to the right brings in the previous picture from the
    // left.
    if (swipe->horizontalDirection == QSwipeGesture::Right)
        goPrevImage(swipe->velocity());
    else if (swipe->horizontalDirection == QSwipeGesture::Left)
        goNextImage(swipe->velocity());
    update();
}

// A zoomed preview is moved up and down no further than its edges.
void ImageArea::ClampVerticalOffset(qreal zoom)
{
    // Half of what sticks out of the widget: a picture 600 high at zoom 2 in a widget 800 high may
    // move 200 pixels either way.
    const qreal limit = (currentImage.height() * zoom - height()) / 2;
    if (verticalOffset > limit)
        verticalOffset = limit;
    if (verticalOffset < -limit)
        verticalOffset = -limit;
}

void ImageArea::panTriggered(PanGesture* pan)
{
    const Qt::GestureState state = pan->state();
    if (state == Qt::GestureFinished || state == Qt::GestureCanceled) {
        // Lifting the finger springs the preview back to the centre; the zoom stays.
        horizontalOffset = verticalOffset = 0;
    } else if (scaleFactor > 1) {
        const QPointF step = pan->delta();
        // The preview moves twice as far as the finger: 10 pixels become 20.
        horizontalOffset += 2 * step.x();
        verticalOffset += 2 * step.y();
        ClampVerticalOffset(scaleFactor);
    }
    update();
}

void ImageArea::pinchTriggered(PinchGesture* pinch)
{
    if (pinch->changeFlags & PinchGesture::ScaleFactorChanged) {
        // The step factor is replaced, not multiplied, and is held so that its product with
        // scaleFactor stays within the limits. With scaleFactor 2, a pinch of 4 would give 8, so
        // the step becomes 2.5 and the zoom 5.
        currentStepScaleFactor = pinch->totalScaleFactor;
        const qreal zoom = currentStepScaleFactor * scaleFactor;
        if (zoom < MinZoom)
            currentStepScaleFactor = MinZoom / scaleFactor;
        else if (zoom > MaxZoom)
            currentStepScaleFactor = MaxZoom / scaleFactor;
        const qreal held = currentStepScaleFactor * scaleFactor;
        if (held > 1)
            ClampVerticalOffset(held);
        else
            verticalOffset = 0;
    }
    if (pinch->state() == Qt::GestureFinished) {
        // The step moves into the lasting scale and must return to 1 in the same go, since
        // painting multiplies the two; otherwise the pinch would count twice.
        scaleFactor *= currentStepScaleFactor;
        currentStepScaleFactor = 1;
    }
    update();
}

// ---- painting -------------------------------------------------------------------------

void ImageArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (currentImage.isNull()) {
        painter.drawText(rect(), Qt::AlignCenter, tr("No preview available"));
        return;
    }
    const qreal W = width();
    const qreal w = currentImage.width();
    const qreal h = currentImage.height();
    const qreal zoom = currentStepScaleFactor * scaleFactor;
    // At zoom 1 the pictures are already at their shown size and need no smoothing.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, zoom != 1);
    // The painter applies these to the picture in reverse order: its centre goes to the origin,
    // then it is zoomed, rotated, shifted and put at the widget's centre. The offsets are
    // therefore widget pixels, whatever the zoom.
    painter.translate(W / 2, height() / 2.0);
    painter.translate(horizontalOffset, verticalOffset);
    painter.rotate(rotationAngle);
    painter.scale(zoom, zoom);
    painter.translate(-w / 2, -h / 2);
    painter.drawImage(0, 0, currentImage);

    // From here x counts from the left edge of the current picture, before zoom. With a widget of
    // 800 and pictures 400 wide, the gap is 200, the next ones start at 500 and 1000, and the
    // previous ones at -500 and -1000.
    const qreal gap = (W - w) / 2;
    if (!nextImage.isNull()) {
        const qreal nw = nextImage.width();
        painter.drawImage(int(gap / 2 + w), 0, nextImage);
        if (!nextNextImage.isNull())
            painter.drawImage(int(gap / 2 + w + nw + (W - nw) / 4), 0, nextNextImage);
    }
    // The previous ones mirror the next ones: each placed by its own width, so a wide one
    // never covers a narrow shown preview.
    if (!prevImage.isNull()) {
        const qreal pw = prevImage.width();
        const qreal prevX = -(gap / 2 + pw);
        painter.drawImage(int(prevX), 0, prevImage);
        if (!prevPrevImage.isNull())
            painter.drawImage(int(prevX - (W - pw) / 4 - prevPrevImage.width()), 0, prevPrevImage);
    }
}

void ImageArea::resizeEvent(QResizeEvent*)
{
    // The pictures keep the size they were given when set; only their place is worked out anew.
    update();
}
