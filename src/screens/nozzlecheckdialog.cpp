/*
 * Lays out a nozzle-check group and a cleaning group side by side, sized from the parent window,
 * and turns each button press into a posted control request. The constructor does all the layout
 * work, ending with FitGroups, which needs the finished layouts for their margins. The three
 * cleaning slots differ only in the action they pass to SendEvent.
 */
#include "screens/nozzlecheckdialog.h"

#include "core/menuaction.h"
#include "core/styles.h"
#include "widgets/picturebutton.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int PICTURE_SIDE = 200; // the picture's own size
constexpr int PICTURE_MARGIN = 24;

} // namespace

NozzleCheckDialog::NozzleCheckDialog(QWidget* parent)
    : QDialog(parent), event(parent), layout(new QGridLayout),
      nozzleCheckGroup(new QGroupBox(tr("Nozzle Check"), this)), nozzleCheckLayout(new QGridLayout),
      nozzleCheckLabel(new QLabel(
          tr("Please place sheet of letter size paper on front right corner of table."), this)),
      printCheckButton(new QPushButton(tr("Print\nCheck"), this)),
      printCheckLabel(new QLabel(this)), cleanGroup(new QGroupBox(tr("Clean"), this)),
      cleanLayout(new QGridLayout),
      CMYKWWButton(
          MakePictureButton(this, "CMYKWWButton", pushbutton_styles, "CMYKWW_button_image.png")),
      CMYKButton(MakePictureButton(this, "CMYKButton", pushbutton_styles, "CMYK_button_image.png")),
      WWButton(MakePictureButton(this, "WWButton", pushbutton_styles, "WW_button_image.png")),
      closeButton(new QPushButton(tr("Close"), this))
{
    setStyleSheet(dialog_styles);
    if (parent) {
        const int w = parent->width();
        const int h = parent->height();
        // Leaves an eighth of the parent free on each side: 800 pixels give x from 100 to 699,
        // which is 600 wide. The width is then fixed by equal minimum and maximum, while the
        // height may still shrink.
        setGeometry(QRect(QPoint(w / 8, h / 8), QPoint(7 * w / 8 - 1, 7 * h / 8 - 1)));
        setMaximumSize(6 * w / 8, 6 * h / 8);
        setMinimumWidth(6 * w / 8);
    }

    nozzleCheckLabel->setWordWrap(true);
    printCheckButton->setObjectName("printCheckButton");
    printCheckButton->setStyleSheet(square_pushbutton_styles);
    // The picture beside the button takes at most half the group: smaller screens scale it.
    const int groupWidth = parent ? 6 * parent->width() / 8 / 2 : PICTURE_SIDE * 2;
    // A parent 1280 wide gives groups of 480, and 480 / 2 - 24 = 216 is cut to 200. At 800 the
    // group is 300 and the picture 126. Without a parent it is 176.
    const int side = qMin(PICTURE_SIDE, groupWidth / 2 - PICTURE_MARGIN);
    printCheckLabel->setPixmap(
        QPixmap(QStringLiteral(":/images/printcheck_image.png"))
            .scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    nozzleCheckLayout->addWidget(nozzleCheckLabel, 0, 0, 1, 2, Qt::AlignCenter);
    nozzleCheckLayout->addWidget(printCheckButton, 1, 0, Qt::AlignCenter);
    nozzleCheckLayout->addWidget(printCheckLabel, 1, 1, Qt::AlignCenter);
    nozzleCheckGroup->setLayout(nozzleCheckLayout);

    cleanLayout->addWidget(CMYKWWButton, 0, 0, 1, 2);
    cleanLayout->addWidget(CMYKButton, 1, 0);
    cleanLayout->addWidget(WWButton, 1, 1);
    // Rows 2 and 3 hold no buttons; their stretch keeps 20 of 60 parts, a third of the spare
    // height, free below the two button rows.
    const int rowStretch[] = {20, 20, 10, 10};
    for (int row = 0; row < 4; ++row)
        cleanLayout->setRowStretch(row, rowStretch[row]);
    cleanGroup->setLayout(cleanLayout);

    closeButton->setObjectName("closeButton");
    closeButton->setStyleSheet(pushbutton_styles);
    layout->addWidget(nozzleCheckGroup, 0, 0);
    layout->addWidget(cleanGroup, 0, 1);
    layout->addWidget(closeButton, 1, 0, 1, 2);
    setLayout(layout);
    // Has to follow setLayout and the filling of the groups, because it reads the margins and
    // spacing of those layouts.
    if (parent)
        FitGroups(parent->size());

    connect(printCheckButton, &QPushButton::clicked, this, &NozzleCheckDialog::PrintCheckClicked);
    connect(CMYKWWButton, &QPushButton::clicked, this, &NozzleCheckDialog::CMYKWWCleanClicked);
    connect(CMYKButton, &QPushButton::clicked, this, &NozzleCheckDialog::CMYKCleanClicked);
    connect(WWButton, &QPushButton::clicked, this, &NozzleCheckDialog::WWCleanClicked);
    connect(closeButton, &QPushButton::clicked, this, &NozzleCheckDialog::CloseClicked);
}

NozzleCheckDialog::~NozzleCheckDialog() = default;

// Each group takes half the dialog, less the margins and spacing around it, so that
// neither is cut off at the dialog's edge.
void NozzleCheckDialog::FitGroups(const QSize& screen)
{
    // For a screen of 1280 x 800, with margins of 9 and a spacing of 6, each group is at least
    // (960 - 18 - 6) / 2 = 468 wide and 3 * 600 / 4 = 450 high.
    const QMargins margins = layout->contentsMargins();
    const int width =
        (6 * screen.width() / 8 - margins.left() - margins.right() - layout->horizontalSpacing()) /
        2;
    for (QGroupBox* group : {nozzleCheckGroup, cleanGroup})
        group->setMinimumSize(width, 3 * (6 * screen.height() / 8) / 4);
    const QMargins inner = nozzleCheckLayout->contentsMargins();
    // A word-wrapped label can settle for a narrow, tall shape; this minimum makes it use the
    // group's full inner width.
    nozzleCheckLabel->setMinimumWidth(width - inner.left() - inner.right());
}

void NozzleCheckDialog::PrintCheckClicked(bool)
{
    // Nothing waits for the check to end and the button is not disabled, so each further press
    // posts another request.
    event.PostEvent(new PrinterControlEvent(new ControlEventInfo(CTRL_NOZZLE_CHECK, -1, -1, -1)));
}

void NozzleCheckDialog::CMYKWWCleanClicked(bool)
{
    SendEvent(ACTION_CMD_LEVEL_CMYKWW_CLEAN);
}

void NozzleCheckDialog::CMYKCleanClicked(bool)
{
    SendEvent(ACTION_CMD_LEVEL_CMYK_CLEAN);
}

void NozzleCheckDialog::WWCleanClicked(bool)
{
    SendEvent(ACTION_CMD_LEVEL_WW_CLEAN);
}

void NozzleCheckDialog::CloseClicked(bool)
{
    // Returns 1, the value of QDialog::Accepted, whether or not a check or cleaning was requested.
    done(1);
}

void NozzleCheckDialog::SendEvent(int action)
{
    // The action travels as the first parameter of the menu request, the same form that
    // MenuAreaWidget uses for its own menu actions.
    event.PostEvent(
        new PrinterControlEvent(new ControlEventInfo(CTRL_MENU_ACTION, action, -1, -1)));
}
