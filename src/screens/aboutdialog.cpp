#include "screens/aboutdialog.h"

#include "core/appsettings.h"
#include "core/styles.h"
#include "platform/sysroot.h"
#include "screens/dialogdisplay.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int WIDTH_PERCENT = 50;
constexpr int HEIGHT_PERCENT = 90;
constexpr int GAP = 2;
constexpr int MIN_PIXEL_SIZE = 10;

// With the version of the Qt libraries the program runs on.
QString OpenSourceNotice()
{
    return QStringLiteral("Linux Kernel 3.14.37\n"
                          "https://www.kernel.org\n"
                          "\n"
                          "QT Version %1\n"
                          "https://www.qt.io")
        .arg(QLatin1String(qVersion()));
}

QLabel* PlainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

// The least height `layout` needs at the width `width`.
int NeededHeight(const QLayout& layout, int width)
{
    return layout.hasHeightForWidth() ? layout.totalHeightForWidth(width)
                                      : layout.totalMinimumSize().height();
}

// The text up to its first zero byte, as UTF-8; empty when the file cannot be read.
QString ReadLicence()
{
    QFile file(SysRoot::AppDir() + "/license.txt");
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = file.readAll();
    return QString::fromUtf8(
        bytes.left(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0')));
}

} // namespace

AboutMenu::AboutMenu(QWidget* parent)
    : PopupDialog(parent, tr("About"), WIDTH_PERCENT, HEIGHT_PERCENT), layout(new QVBoxLayout),
      updateButton(new QPushButton(tr("Update"), this)),
      closeButton(new QPushButton(tr("Close"), this)),
      licenceButton(new QPushButton(tr("Licenses"), this))
{
    setStyleSheet(pushbutton_styles);
    const APP_SETTINGS_CONFIG& config = AppSettings::Config();
    // The serial number can come from a board's broadcast: shown as plain text.
    titleLabel =
        PlainLabel(tr("Pelum Printer") + "\n" + tr("Model") + " " + config.HARDWARE.model.get() +
                       "\n" + tr("Serial No.") + " " + config.SERIAL_NUMBER.get(),
                   this);
    versionLabel = PlainLabel(
        tr("Version") + QStringLiteral(" %1").arg(config.HARDWARE.firmwareVersion), this);
    openSourceLabel = PlainLabel(OpenSourceNotice(), this);
    connect(licenceButton, &QPushButton::clicked, this, &AboutMenu::LicenseWindow);
    connect(closeButton, &QPushButton::clicked, this, &AboutMenu::CloseWindow);
    connect(updateButton, &QPushButton::clicked, this, &AboutMenu::UpdateWindow);

    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignCenter);
    layout->addWidget(titleLabel);
    layout->addSpacing(GAP);
    layout->addWidget(versionLabel);
    layout->addWidget(openSourceLabel);
    for (QPushButton* button : {licenceButton, updateButton, closeButton}) {
        layout->addSpacing(GAP);
        layout->addWidget(button, 0, Qt::AlignHCenter);
    }
    PopupDialog::setLayout(layout);
    FitLabels();
}

// On a short screen the labels' font shrinks until the dialog keeps its height.
void AboutMenu::FitLabels()
{
    ensurePolished();
    QLayout& frame = *QDialog::layout();
    int pixels = QFontInfo(titleLabel->font()).pixelSize();
    while (NeededHeight(frame, width()) > maximumHeight() && pixels > MIN_PIXEL_SIZE) {
        const QString sheet = QStringLiteral("QLabel { font-size: %1px; }").arg(--pixels);
        for (QLabel* label : {titleLabel, versionLabel, openSourceLabel})
            label->setStyleSheet(sheet);
        layout->invalidate();
        frame.invalidate();
    }
}

void AboutMenu::CloseWindow(bool)
{
    done(0);
}

void AboutMenu::UpdateWindow(bool)
{
    done(UPDATE_RESULT);
}

void AboutMenu::LicenseWindow()
{
    DialogDisplay licences(parentWidget(), false);
    licences.setWindowTitle(tr("Licenses"));
    licences.ShowText(ReadLicence());
    licences.exec();
}
