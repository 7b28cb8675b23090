#pragma once

#include "core/msgevent.h"
#include "widgets/screenarea.h"

#include <QTimer>
#include <QVBoxLayout>

class ImageArea;
class QFrame;
class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;

// The right area of the main screen: a blinking "New Job Available" notice, the shown
// job's name, its preview in a carousel swiped to the neighbouring jobs, and a row with
// arrows around a status line; a progress bar floats over it while a job prints. Takes
// the events 1200-1299.
class JobAreaWidget : public ScreenArea
{
    Q_OBJECT

public:
    static const int NewJobBlinkMs = 1500;

    explicit JobAreaWidget(QWidget* parent);
    ~JobAreaWidget() override;

    void init() override;
    void ActionEvent(QEvent* e) override;
    // Fits the shown name into the width of the area, from the base size each time: a
    // smaller font first, then cut in the middle with "…".
    void AdjustToFit(QLabel* label);
    void SetJobName();
    void NewJobEnable(bool on);
    void SetJobStatus(bool showStatus, const QString& status);

    ImageArea* Preview() const { return preview; }
    QLabel* JobName() const { return jobname; }
    QLabel* NewJob() const { return newjob; }
    QLabel* StatusLine() const { return swipeLabel; }
    QPushButton* LeftArrow() const { return leftArrowButton; }
    QPushButton* RightArrow() const { return rightArrowButton; }
    QFrame* Line() const { return horzLineFrame; }
    QProgressBar* Progress() const { return progressBar; }
    // The point size the job name is shown at now.
    int NamePointSize() const { return namePointSize; }
    // The room the job name has, in pixels.
    int NameWidth() const;

signals:
    void setPercentageComplete(int percent);
    void setPercentageRange(int from, int to);

public slots:
    void NewJobTimerExpired();
    void NextImage();
    void PrevImage();
    void LeftButton(bool);
    void RightButton(bool);

protected:
    void changeEvent(QEvent* e) override;

private:
    void ShowProgress(int percent);
    void ShowJobStatus(int status);
    void ShowRow();
    void PostJobRequest(int request);
    void ShowName(const QString& text);

    QVBoxLayout layout;
    QLabel* newjob;
    QLabel* jobname;
    ImageArea* preview;
    QGridLayout* swipeLayout;
    QLabel* swipeLabel;
    QPushButton* leftArrowButton;
    QPushButton* rightArrowButton;
    QFrame* horzLineFrame;
    QProgressBar* progressBar;
    QString jobPath;
    QString nameText; // the whole text of the name label
    bool isNextJob = false;
    bool isPrevJob = false;
    EventSender sender;
    QTimer newjobTimer;
    bool newjobActive = false;
    bool newjobInvert = false;
    // The size of font_styles, from which the name is fitted; the size in use.
    int baseNamePointSize = 20;
    int namePointSize = 20;
};
