#pragma once

#include <QDialog>
#include <QMutex>
#include <QString>
#include <QThread>
#include <atomic>

class PrintfileProcessor;
class QGridLayout;
class QPlainTextEdit;
class QPushButton;

// Reads a stored job file from end to end with the print thread's reader and writes a
// line for every layer and swath it could read, then how the reading ended.
class JobFileRead : public QThread
{
    Q_OBJECT

public:
    explicit JobFileRead(const QString& file);
    ~JobFileRead() override;

    // Stops the reading at its next check; a read waiting for bytes gives up.
    void Cancel();

signals:
    void writeText(const QString& text);

protected:
    void run() override;

private:
    void ReadLayers(PrintfileProcessor& reader);

    const QString jobFile;
    std::atomic<bool> stopped{false};
    QMutex readerLock; // guards fileProcessor against Cancel from the GUI thread
    PrintfileProcessor* fileProcessor = nullptr;
};

// Shows what JobFileRead reads of a job file, to prove it complete and readable without
// printing it. Closing it stops the reading and waits for it.
class JobFileCheckDialog : public QDialog
{
    Q_OBJECT

public:
    JobFileCheckDialog(QWidget* parent, const QString& file);
    ~JobFileCheckDialog() override;

    QString Text() const;
    bool Reading() const { return jobFileRead.isRunning(); }

public slots:
    void SetUpdateStatus(const QString& text);
    void SelectedClose(bool);
    void SelectedCancel(bool);

private:
    QGridLayout* layout;
    QPlainTextEdit* textDisplay;
    QPushButton* closeButton;
    QPushButton* cancelButton;
    JobFileRead jobFileRead;
};
