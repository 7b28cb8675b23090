/*
 * Turns a list of mounted paths into a choice of named media and keeps the chosen index for
 * SelectedPath. Button and path share one index in two arrays, filled together up to mediaCount.
 * The dialog result tells selection from cancelling, and the path can be read after the dialog has
 * closed.
 */
#include "widgets/selectmediadialog.h"

#include "core/media.h"
#include "core/styles.h"
#include "platform/sysroot.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The name a medium is offered under; empty for a path that is no medium. The names are
// shown as written.
QString MediumName(const QString& path)
{
    const struct
    {
        const char* prefix;
        const char* name;
    } media[] = {{Media::FRONT_STICK_PREFIX, "Front USB"},
                 {Media::BACK_STICK, "Back USB"},
                 {Media::INTERNAL, "Internal Storage"}};
    // The first matching prefix decides the name, so the order of the table matters if one prefix
    // begins another.
    for (const auto& medium : media) {
        if (path.startsWith(SysRoot::Path(medium.prefix)))
            return QString::fromLatin1(medium.name);
    }
    return QString();
}

} // namespace

SelectMediaDialog::SelectMediaDialog(const QList<QFileInfo>& mediaInfo, QWidget* parent)
    : PopupDialog(parent, tr("Select Media"), 40, 60), mediaGroup(new QGroupBox(tr("Devices"))),
      mediaLayout(new QVBoxLayout(mediaGroup)), selectButton(new QPushButton(tr("Select"))),
      cancelButton(new QPushButton(tr("Cancel")))
{
    // Setting a sheet replaces the present one, so the frame's style is carried over in front.
    setStyleSheet(styleSheet() + ' ' + pushbutton_styles);
    for (const QFileInfo& medium : mediaInfo) {
        const QString path = medium.absoluteFilePath();
        const QString name = MediumName(path);
        if (name.isEmpty() || mediaCount == MAX_MEDIA)
            continue;
        auto* button = new QRadioButton(name, mediaGroup);
        button->setStyleSheet(radio_styles);
        mediaLayout->addWidget(button);
        connect(button, &QRadioButton::toggled, this, &SelectMediaDialog::MediaButtonSelected);
        mediaButton[mediaCount] = button;
        mediaPath[mediaCount] = path;
        ++mediaCount;
    }
    // The toggled signals are already connected, so checking the first button also sets
    // mediaSelected to 0.
    if (mediaCount > 0)
        mediaButton[0]->setChecked(true);
    connect(selectButton, &QPushButton::clicked, this, &SelectMediaDialog::MediaSelected);
    connect(cancelButton, &QPushButton::clicked, this, &SelectMediaDialog::CancelSelected);
    auto* grid = new QGridLayout;
    grid->addWidget(mediaGroup, 0, 0, 1, 2, Qt::AlignCenter);
    grid->addWidget(selectButton, 1, 0);
    grid->addWidget(cancelButton, 1, 1);
    setLayout(grid);
}

QRadioButton* SelectMediaDialog::MediaButton(int index) const
{
    return index >= 0 && index < mediaCount ? mediaButton[index] : nullptr;
}

void SelectMediaDialog::MediaButtonSelected(bool checked)
{
    // A change of choice toggles two buttons; only the one that became checked counts.
    if (!checked)
        return;
    for (int i = 0; i < mediaCount; ++i) {
        if (mediaButton[i]->isChecked()) {
            mediaSelected = i;
            return;
        }
    }
}

void SelectMediaDialog::MediaSelected(bool)
{
    done(1);
}

void SelectMediaDialog::CancelSelected(bool)
{
    // The choice is not reset, so callers must look at the result before they use SelectedPath.
    done(0);
}

QString SelectMediaDialog::SelectedPath() const
{
    // mediaSelected starts at MAX_MEDIA, which no count exceeds: with nothing offered, 5 < 0 fails
    // and the array is not read.
    return mediaSelected < mediaCount ? mediaPath[mediaSelected] : QString();
}
