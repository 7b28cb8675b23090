/*
 * Reads a job file from end to end on a worker thread and logs each step in a read-only text box.
 * The dialog starts the thread at the end of its constructor and receives its lines through a
 * queued signal, so the text box is touched only on the GUI thread. Both buttons stop the reading
 * through Cancel, which combines a flag checked by the loops with a call that interrupts the
 * reader itself.
 */
#include "screens/jobfilecheckdialog.h"

#include "core/styles.h"
#include "jobs/jobsettings.h"
#include "jobs/printfileprocessor.h"
#include "widgets/touchstyles.h"

#include <QGridLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <exception>
#include <memory>

namespace {

constexpr int TEXT_ROWS = 10;

} // namespace

JobFileRead::JobFileRead(const QString& file) : jobFile(file) {}

// Destroying a QThread that still runs is fatal in Qt, so the destructor cancels and then joins.
// wait() returns at once when the thread has finished.
JobFileRead::~JobFileRead()
{
    Cancel();
    wait();
}

void JobFileRead::Cancel()
{
    // Set before the lock is taken: if run() has not published its reader yet, there is nothing to
    // interrupt here, and run() finds the flag once it has.
    stopped = true;
    QMutexLocker locked(&readerLock);
    if (fileProcessor)
        fileProcessor->ReadCancel();
}

void JobFileRead::run()
{
    emit writeText(tr("Reading %1...").arg(jobFile));
    try {
        std::unique_ptr<PrintfileProcessor> reader(new PrintfileProcessor(jobFile, false));
        {
            QMutexLocker locked(&readerLock);
            fileProcessor = reader.get();
        }
        // Catches a Cancel that came before the reader was published and so could not reach it.
        if (stopped)
            reader->ReadCancel();
        ReadLayers(*reader);
        emit writeText(tr("Completed all layers."));
    } catch (const std::exception& e) {
        emit writeText(tr("ERROR: %1").arg(QString::fromUtf8(e.what())));
    }
    {
        QMutexLocker locked(&readerLock);
        fileProcessor = nullptr;
    }
    emit writeText(tr("Job Read Done."));
}

// The reader throws on a damaged block; what was read so far is freed on the way out.
void JobFileRead::ReadLayers(PrintfileProcessor& reader)
{
    // A null layer ends the file and a null swath ends the layer. Two layers of three swaths log
    // layer 1, its swaths 1 to 3, then layer 2 with its own 1 to 3.
    for (int layer = 1; !stopped; ++layer) {
        std::unique_ptr<LAYER_SETTINGS_t> settings(reader.ReadLayer());
        if (!settings)
            return;
        emit writeText(tr("Read Layer %1").arg(layer));
        for (int swath = 1; !stopped; ++swath) {
            std::unique_ptr<char[]> data(reader.ReadSwath());
            if (!data)
                break;
            emit writeText(tr("Layer %1 Read Swath %2").arg(layer).arg(swath));
        }
    }
}

JobFileCheckDialog::JobFileCheckDialog(QWidget* parent, const QString& file)
    : QDialog(parent), layout(new QGridLayout), textDisplay(new QPlainTextEdit(this)),
      closeButton(new QPushButton(tr("Close"), this)),
      cancelButton(new QPushButton(tr("Cancel"), this)), jobFileRead(file)
{
    setStyleSheet(dialog_styles);
    if (parent) {
        const int w = parent->width();
        const int h = parent->height();
        // A QRect made from two points includes both corners, hence the -1: a parent 1000 wide
        // gives x from 100 to 899, the 800 pixels of the fixed size below.
        setGeometry(QRect(QPoint(w / 10, h / 10), QPoint(9 * w / 10 - 1, 9 * h / 10 - 1)));
        setFixedSize(8 * w / 10, 8 * h / 10);
    }
    textDisplay->setReadOnly(true);
    textDisplay->setTextInteractionFlags(Qt::NoTextInteraction);
    applyScrollStyles(textDisplay,
                      QStringLiteral("QFrame { border: 3px solid black; border-radius: 8px; }") +
                          QString::fromLatin1(scrollbar_styles));
    textDisplay->setMinimumSize(width() - 20, 9 * height() / 11);
    closeButton->setObjectName("closeButton");
    cancelButton->setObjectName("cancelButton");
    for (QPushButton* button : {closeButton, cancelButton})
        button->setStyleSheet(pushbutton_styles);
    layout->addWidget(textDisplay, 0, 0, TEXT_ROWS, 2, Qt::AlignCenter);
    layout->addWidget(closeButton, TEXT_ROWS, 0, Qt::AlignCenter);
    layout->addWidget(cancelButton, TEXT_ROWS, 1, Qt::AlignCenter);
    setLayout(layout);

    connect(closeButton, &QPushButton::clicked, this, &JobFileCheckDialog::SelectedClose);
    connect(cancelButton, &QPushButton::clicked, this, &JobFileCheckDialog::SelectedCancel);
    connect(&jobFileRead, &JobFileRead::writeText, this, &JobFileCheckDialog::SetUpdateStatus,
            Qt::QueuedConnection);
    // Comes after the connections, so that the first line the thread writes is not lost.
    jobFileRead.start(QThread::InheritPriority);
}

// jobFileRead is destroyed as a member, before the QDialog base deletes the child widgets, so the
// thread has ended by then.
JobFileCheckDialog::~JobFileCheckDialog() = default;

QString JobFileCheckDialog::Text() const
{
    return textDisplay->toPlainText();
}

void JobFileCheckDialog::SetUpdateStatus(const QString& text)
{
    textDisplay->appendPlainText(text);
}

void JobFileCheckDialog::SelectedClose(bool)
{
    // Only asks the thread to stop; the waiting is left to the destructor of jobFileRead.
    if (jobFileRead.isRunning())
        jobFileRead.Cancel();
    done(0);
}

void JobFileCheckDialog::SelectedCancel(bool)
{
    // The dialog stays open, so the lines read so far can still be looked at.
    if (jobFileRead.isRunning())
        jobFileRead.Cancel();
}
