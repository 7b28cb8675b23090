#include "screens/platformverifydialog.h"

#include "core/styles.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int WIDTH_PERCENT = 40;
constexpr int HEIGHT_PERCENT = 60;
constexpr int WIDE_SPACING = 40;
constexpr int SPACING = 20;
constexpr int MIN_PIXEL_SIZE = 10;
constexpr int TEXT_MARGIN = 40; // the frame and its margins

// A gap of `pixels` where there is room, smaller down to none on a short screen.
void AddGap(QVBoxLayout* layout, int pixels)
{
    layout->addSpacerItem(new QSpacerItem(0, pixels, QSizePolicy::Minimum, QSizePolicy::Maximum));
}

} // namespace

PlatformVerifyDialog::PlatformVerifyDialog(QWidget* parent)
    : PopupDialog(parent, tr("MS Limit States"), WIDTH_PERCENT, HEIGHT_PERCENT),
      layout(new QVBoxLayout), limitStates(new QLabel(QStringLiteral(" "), this)),
      downButton(new QPushButton(tr("Platform Down"), this)),
      upButton(new QPushButton(tr("Platform Up"), this)),
      exitButton(new QPushButton(tr("Exit"), this)), updateTimer(new QTimer(this))
{
    setStyleSheet(pushbutton_styles);
    limitStates->setAlignment(Qt::AlignHCenter);
    // Its font fits its lines to the dialog's width: it never asks the dialog for more (its
    // size hint counts the tabs, which it draws as blanks, at their full width).
    limitStates->setMinimumWidth(1);
    limitStates->setObjectName("limitStates");
    downButton->setObjectName("downButton");
    upButton->setObjectName("upButton");
    exitButton->setObjectName("exitButton");
    layout->setAlignment(Qt::AlignCenter);
    layout->addWidget(limitStates);
    AddGap(layout, WIDE_SPACING);
    layout->addWidget(upButton);
    AddGap(layout, SPACING);
    layout->addWidget(downButton);
    AddGap(layout, WIDE_SPACING);
    layout->addWidget(exitButton);
    setLayout(layout);

    connect(downButton, &QPushButton::clicked, this, &PlatformVerifyDialog::DownClicked);
    connect(upButton, &QPushButton::clicked, this, &PlatformVerifyDialog::UpClicked);
    connect(exitButton, &QPushButton::clicked, this, &PlatformVerifyDialog::ExitClicked);
    connect(updateTimer, &QTimer::timeout, this, &PlatformVerifyDialog::UpdateLimitStates);
    updateTimer->start(UPDATE_MS);
}

QString PlatformVerifyDialog::LimitStatesText() const
{
    return limitStates->text();
}

void PlatformVerifyDialog::DownClicked(bool)
{
    emit platformHome();
}

void PlatformVerifyDialog::UpClicked(bool)
{
    emit platformEngage();
}

void PlatformVerifyDialog::ExitClicked(bool)
{
    done(1);
}

void PlatformVerifyDialog::UpdateLimitStates()
{
    QString text;
    emit platformLimitStates(text);
    ShowLimitStates(text);
}

// The lines keep their length: on a narrow pop-up the font shrinks until they fit.
void PlatformVerifyDialog::ShowLimitStates(const QString& text)
{
    QFont font = limitStates->font();
    int pixels = QFontInfo(font).pixelSize();
    const auto widest = [&text](const QFont& f) {
        int width = 0;
        for (const QString& line : text.split('\n'))
            width =
                qMax(width, QFontMetrics(f).horizontalAdvance(QString(line).replace('\t', ' ')));
        return width;
    };
    while (widest(font) > width() - TEXT_MARGIN && pixels > MIN_PIXEL_SIZE)
        font.setPixelSize(--pixels);
    limitStates->setStyleSheet(QStringLiteral("QLabel { font-size: %1px; }").arg(pixels));
    limitStates->setText(text);
}
