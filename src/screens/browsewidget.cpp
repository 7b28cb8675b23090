/*
 * Turns button presses for three storage places into either a modal file picker or a signal. The
 * browse slots pass a folder through PickJob() and emit selectJob() when a file came back.
 * Clearing and ejecting are only announced by signal; nothing here touches the files. Which stick
 * buttons show is read from Media when RefreshUsbList() runs, so it has to be called again after a
 * stick comes or goes.
 */
#include "screens/browsewidget.h"

#include "core/media.h"
#include "core/msgevent.h"
#include "core/styles.h"
#include "platform/sysroot.h"
#include "widgets/filebrowse.h"

#include <QPushButton>

namespace {

const char* const JOB_FILES = "*.tovarn";

} // namespace

BrowseWidget::BrowseWidget(QWidget* mainwindow) : layout(this), mainwindow(mainwindow)
{
    internalBrowse = AddButton(tr("Internal Storage"), "internalBrowse", browse_menu_styles, 0, 0);
    clearInternal = AddButton(tr("Clear"), "clearInternal", eject_button_styles, 0, 1);
    usbFrontBrowse = AddButton(tr("Front USB"), "usbFrontBrowse", browse_menu_styles, 1, 0);
    ejectFrontUsb = AddButton(tr("Eject"), "ejectFrontUsb", eject_button_styles, 1, 1);
    usbBackBrowse = AddButton(tr("Back USB"), "usbBackBrowse", browse_menu_styles, 2, 0);
    ejectBackUsb = AddButton(tr("Eject"), "ejectBackUsb", eject_button_styles, 2, 1);
    connect(internalBrowse, &QPushButton::clicked, this, &BrowseWidget::BrowseInternal);
    connect(clearInternal, &QPushButton::clicked, this, &BrowseWidget::ClearInternal);
    connect(usbFrontBrowse, &QPushButton::clicked, this, &BrowseWidget::BrowseFrontUsb);
    connect(ejectFrontUsb, &QPushButton::clicked, this, &BrowseWidget::EjectFrontUsb);
    connect(usbBackBrowse, &QPushButton::clicked, this, &BrowseWidget::BrowseBackUsb);
    connect(ejectBackUsb, &QPushButton::clicked, this, &BrowseWidget::EjectBackUsb);
    // The browse buttons take what the Clear and Eject buttons leave, which keep the width
    // their text needs.
    layout.setAlignment(Qt::AlignTop);
    layout.setColumnStretch(0, 1);
    // Comes last because it shows or hides stick buttons, which must exist by then.
    RefreshUsbList();
}

QPushButton* BrowseWidget::AddButton(const QString& text, const char* name, const char* style,
                                     int row, int column)
{
    auto* button = new QPushButton(text, this);
    button->setObjectName(QString::fromLatin1(name));
    button->setFlat(true);
    button->setStyleSheet(style);
    layout.addWidget(button, row, column);
    return button;
}

void BrowseWidget::FrontUsbEnable(bool show)
{
    usbFrontBrowse->setVisible(show);
    ejectFrontUsb->setVisible(show);
}

void BrowseWidget::BackUsbEnable(bool show)
{
    usbBackBrowse->setVisible(show);
    ejectBackUsb->setVisible(show);
}

void BrowseWidget::RefreshUsbList()
{
    FrontUsbEnable(FrontUsbMounted());
    BackUsbEnable(BackUsbMounted());
}

QString BrowseWidget::FindMountedUsb()
{
    // Only looks for the folder. FrontUsbMounted() also asks Media whether that folder is mounted.
    const QString front = Media::FrontStick();
    return front.isEmpty() ? QString() : SysRoot::Path(front);
}

bool BrowseWidget::FrontUsbMounted()
{
    const QString front = Media::FrontStick();
    return !front.isEmpty() && Media::IsMounted(front);
}

bool BrowseWidget::BackUsbMounted()
{
    return Media::IsMounted(Media::BACK_STICK);
}

QString BrowseWidget::PickJob(const QString& folder, bool includeSubDirs)
{
    // exec() blocks until the picker closes. Any result other than 1 counts as no choice and gives
    // an empty string, which callers must test before emitting selectJob().
    FileBrowse picker(folder, mainwindow, JOB_FILES, this, includeSubDirs);
    return picker.exec() == 1 ? picker.FileSelected() : QString();
}

void BrowseWidget::BrowseInternal(bool)
{
    // Internal storage is browsed without its subfolders, while both sticks are browsed with
    // theirs.
    const QString job = PickJob(SysRoot::Path(Media::INTERNAL), false);
    if (!job.isEmpty())
        emit selectJob(job);
}

void BrowseWidget::BrowseFrontUsb(bool)
{
    const QString stick = FindMountedUsb();
    // The stick may have gone since its button was shown; without a folder no picker opens.
    if (stick.isEmpty())
        return;
    const QString job = PickJob(stick, true);
    if (job.isEmpty())
        return;
    emit selectJob(job);
    // Directly connected receivers of selectJob() have returned by now, so the eject button ends
    // up visible whatever they did to it.
    ejectFrontUsb->show();
}

void BrowseWidget::BrowseBackUsb(bool)
{
    const QString job = PickJob(SysRoot::Path(Media::BACK_STICK), true);
    if (job.isEmpty())
        return;
    emit selectJob(job);
    ejectBackUsb->show();
}

void BrowseWidget::ClearInternal(bool)
{
    emit clearInternalStorage();
}

void BrowseWidget::EjectFrontUsb(bool)
{
    // Hidden before the signal goes out, so the buttons cannot be pressed again while receivers
    // handle the eject.
    FrontUsbEnable(false);
    emit ejectUsb(USB_DEVICE_FRONT);
}

void BrowseWidget::EjectBackUsb(bool)
{
    BackUsbEnable(false);
    emit ejectUsb(USB_DEVICE_BACK);
}
