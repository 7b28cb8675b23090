#pragma once

#include <QFrame>
#include <QGridLayout>
#include <QString>

class QPushButton;

// The BROWSE tab: picks a job file on the internal storage or on a stick in the front or
// back socket, clears the internal storage and ejects the sticks. The buttons of a stick
// are shown while it is mounted.
class BrowseWidget : public QFrame
{
    Q_OBJECT

public:
    explicit BrowseWidget(QWidget* mainwindow);

    void FrontUsbEnable(bool show);
    void BackUsbEnable(bool show);
    // Shows the buttons of the sticks mounted now.
    void RefreshUsbList();
    // The first "/media" folder named like the front stick, as a real path; empty for none.
    static QString FindMountedUsb();
    static bool FrontUsbMounted();
    static bool BackUsbMounted();

signals:
    void clearInternalStorage();
    void selectJob(const QString& path);
    void ejectUsb(int device);

public slots:
    void BrowseInternal(bool checked = false);
    void BrowseFrontUsb(bool checked = false);
    void BrowseBackUsb(bool checked = false);
    void ClearInternal(bool checked = false);
    void EjectFrontUsb(bool checked = false);
    void EjectBackUsb(bool checked = false);

private:
    QPushButton* AddButton(const QString& text, const char* name, const char* style, int row,
                           int column);
    // Runs the file picker on `folder`; the file chosen, or empty.
    QString PickJob(const QString& folder, bool includeSubDirs);

    QGridLayout layout;
    QWidget* mainwindow;
    QPushButton* internalBrowse;
    QPushButton* usbFrontBrowse;
    QPushButton* usbBackBrowse;
    QPushButton* clearInternal;
    QPushButton* ejectFrontUsb;
    QPushButton* ejectBackUsb;
};
