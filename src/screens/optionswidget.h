#pragma once

#include "jobs/jobvalues.h"

#include <QFrame>
#include <QString>
#include <QVBoxLayout>

class NumEdit;
class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class SpinBox;

// The PRINT OPTIONS tab: the facts of the job shown, its copies and offsets (written
// into the shown-job record), the colour layer wait (written into the settings), and the
// table height, save, delete and print buttons. The print button turns into a cancel
// button while a print runs; the ready lamp is lit while a print can be started here.
class OptionsWidget : public QFrame
{
    Q_OBJECT

public:
    enum PrintButtonState
    {
        PRINT_INACTIVE = 0,
        PRINT_ACTIVE = 1,
        PRINT_CANCEL = 2
    };

    explicit OptionsWidget(QWidget* mainwindow);

    // Shows the job of the shown-job record, or no job.
    void JobSelected(bool selected);
    void PrintStatus(bool printing);
    void AllowPrint(bool allow, bool cancelable, bool jobFileReady);
    // A print of the job is started, prepared, runs or is cancelled (true) or has ended.
    void PrintBusy(bool busy);
    void SetOnePrintComplete();
    void UpdateJobSize();
    // `num` cut to `decimals` decimals toward zero; unchanged for negative `decimals`.
    static double GetDecimalsPrecision(double num, int decimals);
    // The label of a job value's field, translated; empty for no field.
    static QString FieldName(JobValues::Field field);

    int PrintButtonState() const { return printButtonState; }
    SpinBox* CopiesSpinBox() const { return numCopiesSpinbox; }
    NumEdit* TopOffsetEdit() const { return topOffsetNumEdit; }
    NumEdit* LeftOffsetEdit() const { return leftOffsetNumEdit; }
    QCheckBox* ColorLayerWaitCheckBox() const { return colorLayerWaitCheckbox; }
    SpinBox* ColorLayerWaitSpinBox() const { return colorLayerWaitSpinbox; }
    QPushButton* DeleteButton() const { return deleteJobButton; }
    QPushButton* SaveButton() const { return saveJobButton; }
    QPushButton* PrintButton() const { return printJobButton; }
    QPushButton* TableButton() const { return tableButton; }
    QLabel* JobSizeDisplay() const { return jobsizeDisplay; }

signals:
    void deleteCurrentJob();
    void saveCurrentJob();
    void printCurrentJob();
    void cancelCurrentJob();
    void enableBrowse(bool enable);

public slots:
    void DeleteJobButtonClicked(bool checked = false);
    void SaveJobButtonClicked(bool checked = false);
    void PrintJobButtonClicked(bool checked = false);
    void TableButtonClicked(bool checked = false);
    void NumCopiesValueChanged(int num);
    void TopOffsetValueChanged(double v);
    void LeftOffsetValueChanged(double v);
    void ColorManualLayerWaitClicked(int state);
    void ColorLayerWaitChanged(int seconds);

private:
    enum Picture
    {
        PRINT_ACTIVE_PICTURE,
        PRINT_CANCEL_PICTURE,
        PRINT_INACTIVE_PICTURE,
        SAVE_ACTIVE_PICTURE,
        SAVE_INACTIVE_PICTURE,
        DELETE_ACTIVE_PICTURE,
        DELETE_INACTIVE_PICTURE,
        TABLE_HEIGHT_PICTURE,
        TABLE_HEIGHT_INACTIVE_PICTURE
    };
    void SetPicture(QPushButton* button, Picture picture) const;
    QPushButton* AddButton(Picture picture, void (OptionsWidget::*slot)(bool));
    QLabel* AddCaption(const QString& text, int row);
    QLabel* AddValue(int row);
    void BuildLayout();
    void SetPrintButton(int state);
    void ShowColorLayerWait(bool show);
    void SetOffsetRanges();
    void ShowOffset(NumEdit* field, double& fieldDefault, double inches, bool enable);
    void ShowFileButtons();
    void EnableTableButton(bool enable);

    QVBoxLayout layout;
    QGridLayout* optionsLayout;
    QHBoxLayout* buttonLayout;
    QWidget* mainwindow;
    QLabel* numCopiesLabel;
    SpinBox* numCopiesSpinbox;
    QLabel* topOffsetLabel;
    NumEdit* topOffsetNumEdit;
    QLabel* leftOffsetLabel;
    NumEdit* leftOffsetNumEdit;
    QLabel* jobsizeLabel;
    QLabel* jobsizeDisplay;
    QLabel* dimensionsLabel;
    QLabel* dimensionsDisplay;
    QLabel* qualityLabel;
    QLabel* qualityDisplay;
    QLabel* dotSizeLabel;
    QLabel* dotSizeDisplay;
    QLabel* underbaseDisplay;
    QLabel* colorLayerWaitLabel;
    QCheckBox* colorLayerWaitCheckbox;
    SpinBox* colorLayerWaitSpinbox;
    QPushButton* deleteJobButton;
    QPushButton* saveJobButton;
    QPushButton* printJobButton;
    QPushButton* tableButton;
    bool shortScreen;  // the 1024x600 layout
    bool narrowScreen; // the 1024-pixel-wide layouts
    int buttonSide;    // of the picture buttons, in pixels
    int numCopiesDefault = 0;
    double topOffsetDefault = 0.0;
    double leftOffsetDefault = 0.0;
    int printButtonState = PRINT_INACTIVE;
    bool fileReady = false; // the job file is whole
    bool printBusy = false; // see PrintBusy
    // The last print button tap that counted, on the gesture clock; -1 before.
    qint64 lastPrintTapMs = -1;
};
