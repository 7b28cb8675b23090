/*
 * Shows the current job's name and previews, and below them one row that holds either the swipe
 * hint with its arrows or a job status. Events drive it: a job view event stores the path and the
 * neighbour flags, and SetJobName() rebuilds the display from them and from Jobs::GetJobInfo().
 * Swipes and arrows change no job here; they end in a request to the controller. While a status is
 * shown, swipeEnabled is false, and other methods read that flag to learn which use the row has.
 * The new-job notice and the progress bar run independently of this.
 */
#include "screens/jobarea.h"

#include "core/styles.h"
#include "jobs/jobfiles.h"
#include "jobs/jobs.h"
#include "platform/clock.h"
#include "widgets/imagearea.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

const char* const jobname_styles = "QLabel { font: bold %1pt; color: black; margin-top: 2px; "
                                   "margin-bottom: 5px; padding: 1px; }";
const char* const newjob_on_styles =
    "QLabel { font-style: italic; background-color: red; color: white; margin-top: 2px; "
    "margin-bottom: 2px; padding: 1px; }";
const char* const newjob_on_invert_styles =
    "QLabel { font-style: italic; background-color: white; color: red; margin-top: 2px; "
    "margin-bottom: 2px; padding: 1px; }";
const char* const newjob_off_styles = "QLabel { font-style: italic; background-color: none; "
                                      "color: black; margin-top: 2px; margin-bottom: 2px; "
                                      "padding: 1px; }";

// The smallest size a long name is shrunk to; beyond it the name is cut.
const int MinNamePointSize = 8;
// Left and right padding of the name label.
const int NamePadding = 2;

// The status line's text for a job status; null where the status shows none.
const char* StatusText(int status)
{
    // The texts are only marked for translation here; ShowJobStatus() passes them through tr(), so
    // they follow the current language.
    switch (status) {
    case JobStatusEvent::JOB_STATUS_JOB_WAIT:
        return QT_TRANSLATE_NOOP("JobAreaWidget", "Waiting job");
    case JobStatusEvent::JOB_STATUS_PREPARING:
        return QT_TRANSLATE_NOOP("JobAreaWidget", "Preparing job");
    case JobStatusEvent::JOB_STATUS_PRINTING:
        return QT_TRANSLATE_NOOP("JobAreaWidget", "Printing job");
    case JobStatusEvent::JOB_STATUS_COLORLAYERWAIT:
        return QT_TRANSLATE_NOOP("JobAreaWidget", "Color Layer Wait");
    case JobStatusEvent::JOB_STATUS_PAUSED:
        return QT_TRANSLATE_NOOP("JobAreaWidget", "Paused job");
    case JobStatusEvent::JOB_STATUS_CANCELING:
        return QT_TRANSLATE_NOOP("JobAreaWidget", "Canceling job");
    default:
        return nullptr;
    }
}

QLabel* PlainLabel(QWidget* parent, const char* style)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(style);
    return label;
}

QPushButton* ArrowButton(QWidget* parent, const char* style)
{
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    button->setStyleSheet(style);
    // Arrows start hidden, because no neighbouring job is known before the first job view event.
    button->hide();
    return button;
}

} // namespace

JobAreaWidget::JobAreaWidget(QWidget* parent)
    : ScreenArea(parent), newjob(PlainLabel(this, newjob_off_styles)),
      jobname(PlainLabel(this, font_styles)), preview(new ImageArea(QString(), this)),
      swipeLayout(new QGridLayout), swipeLabel(PlainLabel(this, font_styles)),
      leftArrowButton(ArrowButton(this, left_button_styles)),
      rightArrowButton(ArrowButton(this, right_button_styles)), horzLineFrame(new QFrame(this)),
      progressBar(new QProgressBar(this)), sender(parent)
{
    newjobTimer.setInterval(Clock::Scaled(NewJobBlinkMs));
    connect(&newjobTimer, &QTimer::timeout, this, &JobAreaWidget::NewJobTimerExpired);

    nameText = tr("Browse Job or Send to Printer");
    jobname->setText(nameText);
    // Polishing applies the style sheet, so font() reports the size it asks for. That size is kept
    // as the base for every later fit; a font set in pixels reports -1 and leaves the members' own
    // defaults.
    jobname->ensurePolished();
    if (jobname->font().pointSize() > 0)
        baseNamePointSize = namePointSize = jobname->font().pointSize();
    // The name takes the room it is given, never more: a long name is fitted instead.
    jobname->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    preview->setFixedSize(width() * 9 / 10, height() * 7 / 10);
    connect(preview, &ImageArea::getNextImage, this, &JobAreaWidget::NextImage);
    connect(preview, &ImageArea::getPrevImage, this, &JobAreaWidget::PrevImage);

    swipeLabel->setText(tr("Swipe"));
    swipeLabel->hide();
    connect(leftArrowButton, &QPushButton::clicked, this, &JobAreaWidget::LeftButton);
    connect(rightArrowButton, &QPushButton::clicked, this, &JobAreaWidget::RightButton);
    horzLineFrame->setFrameShape(QFrame::HLine);
    horzLineFrame->hide();
    swipeLayout->setContentsMargins(0, 0, 0, 0);
    swipeLayout->setVerticalSpacing(2);
    swipeLayout->addWidget(horzLineFrame, 0, 0, 1, 3);
    swipeLayout->addWidget(leftArrowButton, 1, 0, Qt::AlignLeft);
    swipeLayout->addWidget(swipeLabel, 1, 1, Qt::AlignHCenter);
    swipeLayout->addWidget(rightArrowButton, 1, 2, Qt::AlignRight);
    swipeLayout->setColumnStretch(0, 25);
    swipeLayout->setColumnStretch(1, 50);
    swipeLayout->setColumnStretch(2, 25);

    progressBar->hide();
    progressBar->setStyleSheet(progressbar_styles);
    // ShowProgress() reaches the bar only through these two signals.
    connect(this, &JobAreaWidget::setPercentageComplete, progressBar, &QProgressBar::setValue);
    connect(this, &JobAreaWidget::setPercentageRange, progressBar, &QProgressBar::setRange);

    layout.setAlignment(Qt::AlignHCenter | Qt::AlignTop | Qt::AlignVCenter);
    layout.setContentsMargins(4, 2, 4, 2);
    // No gaps between the parts: the labels carry their own margins, and on the short
    // screen the preview and the row below it take the whole height.
    layout.setSpacing(0);
    layout.addWidget(newjob);
    layout.addWidget(jobname);
    layout.addWidget(preview, 0, Qt::AlignHCenter);
    layout.addLayout(swipeLayout);
}

JobAreaWidget::~JobAreaWidget()
{
    // The widgets go while the member layout still exists. swipeLayout is not deleted here,
    // because the layout has owned it since addLayout().
    delete newjob;
    delete jobname;
    delete preview;
    delete swipeLabel;
    delete leftArrowButton;
    delete rightArrowButton;
    delete horzLineFrame;
    delete progressBar;
}

void JobAreaWidget::init()
{
    // The size is taken again because the widget may have been resized since construction. It must
    // precede AdjustToFit(), which takes the room for the name from the preview's width.
    preview->setFixedSize(width() * 9 / 10, height() * 7 / 10);
    setLayout(&layout);
    AdjustToFit(jobname);
}

int JobAreaWidget::NameWidth() const
{
    // The preview sets the limit: in an area 500 pixels wide it takes 450, which leaves 446 for
    // the name.
    return preview->width() - 2 * NamePadding;
}

void JobAreaWidget::AdjustToFit(QLabel* label)
{
    // Measured in bold because jobname_styles draws the name in bold; a regular font would give
    // too small a width.
    QFont font = label->font();
    font.setBold(true);
    const auto textWidth = [&](int size) {
        font.setPointSize(size);
        return QFontMetrics(font).horizontalAdvance(nameText);
    };
    const int room = NameWidth();
    // Starts from the base size and not the last one used, so a short name after a long one grows
    // back.
    int size = baseNamePointSize;
    const int full = textWidth(size);
    if (full > room && full > 0) {
        // Scales by the ratio of room to width: at 20 points, a name 400 wide with room for 300
        // starts at 15. Text width does not shrink exactly with the point size, so the loop then
        // steps down until the name fits or the minimum is reached.
        size = std::max(MinNamePointSize, int(size * (float(room) / float(full))));
        while (size > MinNamePointSize && textWidth(size) > room)
            --size;
    }
    namePointSize = size;
    font.setPointSize(size);
    // Too long even at the smallest size: cut in the middle, where "…" shows the cut.
    jobname->setText(QFontMetrics(font).elidedText(nameText, Qt::ElideMiddle, room));
    // The fitted size is written into the style sheet, since a style sheet font takes precedence
    // over setFont().
    jobname->setStyleSheet(QString(jobname_styles).arg(size));
}

void JobAreaWidget::ShowName(const QString& text)
{
    // The whole name is kept apart from the label, whose text may be cut, so that each fit works
    // on the full name.
    nameText = text;
    AdjustToFit(jobname);
}

void JobAreaWidget::SetJobName()
{
    if (jobPath.isEmpty()) {
        ShowName(tr("Browse Job or Send to Printer"));
        for (QWidget* widget : std::initializer_list<QWidget*>{swipeLabel, leftArrowButton,
                                                               rightArrowButton, horzLineFrame})
            widget->hide();
        // All five images are dropped, or a preview of the last job would remain without a job.
        preview->ClearImage();
        preview->ClearNextImage();
        preview->ClearNextNextImage();
        preview->ClearPrevImage();
        preview->ClearPrevPrevImage();
        return;
    }
    ShowName(JobFiles::JobName(jobPath));
    preview->setFixedSize(width() * 9 / 10, height() * 7 / 10);
    const JobInfo& info = Jobs::GetJobInfo();
    preview->SetImage(info.GetPreviewImage());
    // The job info is read only for neighbours the event announced; otherwise the old images are
    // cleared, so a swipe cannot bring up a stale one.
    if (isNextJob) {
        preview->SetNextImage(info.GetNextPreviewImage());
        // The image two steps ahead may be missing even when there is a next job.
        if (info.GetNextNextPreviewImage().isNull())
            preview->ClearNextNextImage();
        else
            preview->SetNextNextImage(info.GetNextNextPreviewImage());
    } else {
        preview->ClearNextImage();
        preview->ClearNextNextImage();
    }
    if (isPrevJob) {
        preview->SetPrevImage(info.GetPrevPreviewImage());
        if (info.GetPrevPrevPreviewImage().isNull())
            preview->ClearPrevPrevImage();
        else
            preview->SetPrevPrevImage(info.GetPrevPrevPreviewImage());
    } else {
        preview->ClearPrevImage();
        preview->ClearPrevPrevImage();
    }
    ShowRow();
    horzLineFrame->show();
}

void JobAreaWidget::PostJobRequest(int request)
{
    // The request carries no path or further values, only the direction. The new job comes back as
    // a job view event.
    sender.PostEvent(new PrinterJobEvent(new PrinterJobEventInfo(request, QString(), 0, 0)));
}

void JobAreaWidget::NextImage()
{
    PostJobRequest(JOB_REQ_NEXT);
}

void JobAreaWidget::PrevImage()
{
    PostJobRequest(JOB_REQ_PREVIOUS);
}

void JobAreaWidget::LeftButton(bool)
{
    // Only asks the preview to move. The job request is posted by PrevImage() when the preview
    // emits getPrevImage, as it is for a swipe.
    preview->goPrevImage(5.0);
}

void JobAreaWidget::RightButton(bool)
{
    preview->goNextImage(5.0);
}

// ---- new-job notice -------------------------------------------------------------------

void JobAreaWidget::NewJobEnable(bool on)
{
    // The flag outlives the text: the timer slot and the language change both read it to tell
    // whether the notice is up.
    newjobActive = on;
    if (on) {
        newjob->setText(tr("New Job Available"));
        newjob->setStyleSheet(newjob_on_styles);
        newjobTimer.start();
    } else {
        newjobTimer.stop();
        newjob->clear();
        newjob->setStyleSheet(newjob_off_styles);
    }
}

void JobAreaWidget::NewJobTimerExpired()
{
    // Catches a tick that arrives with the notice off and puts the label back to its idle look.
    if (!newjobActive) {
        newjobTimer.stop();
        newjob->setStyleSheet(newjob_off_styles);
        newjob->clear();
        return;
    }
    // Each tick swaps the colours, white on red for one interval and red on white for the next.
    const bool wasInverted = newjobInvert;
    newjobInvert = !newjobInvert;
    newjob->setStyleSheet(wasInverted ? newjob_on_styles : newjob_on_invert_styles);
}

// ---- status and progress --------------------------------------------------------------

void JobAreaWidget::ShowRow()
{
    // The hint needs at least one neighbour, each arrow its own. With a previous job only, the
    // hint and the left arrow show.
    swipeLabel->setVisible(isPrevJob || isNextJob);
    leftArrowButton->setVisible(isPrevJob);
    rightArrowButton->setVisible(isNextJob);
}

void JobAreaWidget::SetJobStatus(bool showStatus, const QString& status)
{
    // Swiping is off for as long as a status is shown, so the job cannot be changed from here
    // meanwhile.
    preview->swipeEnabled = !showStatus;
    if (showStatus) {
        swipeLabel->setText(status);
        swipeLabel->show();
        leftArrowButton->hide();
        rightArrowButton->hide();
        return;
    }
    // The label still holds the last status text, so the hint is restored before the row is shown.
    swipeLabel->setText(tr("Swipe"));
    ShowRow();
}

void JobAreaWidget::ShowJobStatus(int status)
{
    // A status with a text takes over the row. The rest are handled below, and a status unknown to
    // both leaves the row unchanged.
    if (const char* text = StatusText(status)) {
        SetJobStatus(true, tr(text));
        return;
    }
    switch (status) {
    case JobStatusEvent::JOB_STATUS_SAVEJOBSTART:
    case JobStatusEvent::JOB_STATUS_SAVEJOBDONE:
        // Saving another job must not wipe the text of one in progress: the row is refreshed only
        // when no status holds it.
        if (preview->swipeEnabled)
            SetJobStatus(false, QString());
        break;
    case JobStatusEvent::JOB_STATUS_COMPLETE:
        SetJobStatus(false, QString());
        break;
    default:
        break;
    }
}

void JobAreaWidget::ShowProgress(int percent)
{
    // A negative value means no progress to show; zero is a real value and shows an empty bar.
    if (percent < 0) {
        progressBar->hide();
        return;
    }
    // isHidden() tells whether the bar itself was hidden, even if its parent is not on screen, so
    // the setup runs once per showing and not at each update.
    if (progressBar->isHidden()) {
        const int W = width();
        // The bar is in no layout and is placed by hand. An area 500 by 400 puts it at 50, 200
        // with a size of 400 by 50.
        progressBar->setGeometry(W / 10, height() / 2, 8 * W / 10, W / 10);
        // The range must come before the value, because QProgressBar ignores a value outside its
        // range.
        emit setPercentageRange(0, 100);
        progressBar->show();
    }
    // Capped for the same reason: 103 would be ignored and leave the bar at its last value, so it
    // is shown as 100.
    emit setPercentageComplete(std::min(percent, 100));
}

void JobAreaWidget::ActionEvent(QEvent* e)
{
    switch (int(e->type())) {
    case EVENT_JOB_VIEW: {
        JobViewEventInfo* view = static_cast<JobViewEvent*>(e)->value;
        if (!view)
            break;
        jobPath = view->job_path;
        isPrevJob = view->prev_job;
        isNextJob = view->next_job;
        // This handler owns the record: its fields are copied first, then it is freed.
        // SetJobName() reads only the copies.
        delete view;
        SetJobName();
        break;
    }
    case EVENT_JOB_NEW:
        NewJobEnable(static_cast<JobNewEvent*>(e)->value);
        break;
    case EVENT_PRINTING_PROGRESS:
        ShowProgress(static_cast<PrintingProgressEvent*>(e)->value);
        break;
    case EVENT_JOB_VIEW_STATUS:
        ShowJobStatus(static_cast<JobViewStatusEvent*>(e)->value);
        break;
    case EVENT_JOB_VIEW_PREVIEW_READY:
        // The next job's preview can arrive after the job view event. It counts only while a job
        // is shown that has no next one yet; otherwise the images are already set.
        if (!jobPath.isEmpty() && !isNextJob) {
            isNextJob = true;
            preview->SetNextImage(Jobs::GetJobInfo().GetNextPreviewImage());
            // While a status holds the row the arrow stays hidden; isNextJob is remembered, and
            // ShowRow() brings the arrow back later.
            rightArrowButton->setVisible(preview->swipeEnabled);
        }
        break;
    default:
        break;
    }
}

void JobAreaWidget::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange) {
        // Goes through ShowName() because a translated prompt can have another width and needs a
        // new fit.
        ShowName(jobPath.isEmpty() ? tr("Browse Job or Send to Printer")
                                   : JobFiles::JobName(jobPath));
        // Hidden without a job, the line is shown with the next one.
        swipeLabel->setText(tr("Swipe"));
        swipeLabel->setStyleSheet(font_styles);
        // Without an active notice the label is empty and must stay so.
        if (newjobActive)
            newjob->setText(tr("New Job Available"));
    }
    ScreenArea::changeEvent(e);
}
