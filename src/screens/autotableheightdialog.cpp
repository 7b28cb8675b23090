#include "screens/autotableheightdialog.h"

#include "core/menuaction.h"
#include "core/styles.h"
#include "widgets/picturebutton.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Table types of the search.
enum
{
    UPPER = 0,
    MIDDLE = 1,
    LOWER = 2,
    FULL = 3,
};

constexpr int CLOSE_SPACING = 20;
constexpr int SQUARE_SIDE = 130; // the square button style's size
constexpr int ROW_MARGINS = 60;  // group margins and the spaces between the buttons

} // namespace

AutoTableHeightDialog::AutoTableHeightDialog(QWidget* parent)
    : QDialog(parent), event(parent), layout(new QVBoxLayout),
      autoTableGroup(new QGroupBox(tr("Auto Table Height"), this)),
      autoTableLayout(new QHBoxLayout),
      autoTableUpperButton(MakePictureButton(this, "autoTableUpperButton", square_pushbutton_styles,
                                             "table_upper_button_image.png")),
      autoTableMiddleButton(MakePictureButton(this, "autoTableMiddleButton",
                                              square_pushbutton_styles,
                                              "table_middle_button_image.png")),
      autoTableLowerButton(MakePictureButton(this, "autoTableLowerButton", square_pushbutton_styles,
                                             "table_lower_button_image.png")),
      autoTableFullButton(MakePictureButton(this, "autoTableFullButton", square_pushbutton_styles,
                                            "table_full_button_image.png")),
      closeButton(new QPushButton(tr("Close"), this))
{
    setStyleSheet(dialog_styles);
    if (parent) {
        const int w = parent->width();
        const int h = parent->height();
        setGeometry(QRect(QPoint(2 * w / 8, 2 * h / 8), QPoint(6 * w / 8 - 1, 6 * h / 8 - 1)));
        setMaximumSize(4 * w / 8, 4 * h / 8);
        setMinimumWidth(4 * w / 8);
        autoTableGroup->setMinimumSize(4 * w / 8 - 20, 3 * (4 * h / 8) / 4);
    }
    // Four square buttons in a row: on a narrow screen they shrink so that all fit.
    const int groupWidth = parent ? 4 * parent->width() / 8 - 20 : 4 * SQUARE_SIDE;
    const int side = qMin(SQUARE_SIDE, (groupWidth - ROW_MARGINS) / 4);
    const QString sideRule =
        QStringLiteral(" QPushButton { min-width: %1px; max-width: %1px; min-height: %1px; "
                       "max-height: %1px; }")
            .arg(side);
    for (QPushButton* button :
         {autoTableUpperButton, autoTableMiddleButton, autoTableLowerButton, autoTableFullButton}) {
        button->setStyleSheet(button->styleSheet() + sideRule);
        autoTableLayout->addWidget(button);
    }
    autoTableGroup->setLayout(autoTableLayout);
    closeButton->setObjectName("closeButton");
    closeButton->setStyleSheet(pushbutton_styles);
    layout->addWidget(autoTableGroup);
    layout->addSpacing(CLOSE_SPACING);
    layout->addWidget(closeButton);
    setLayout(layout);

    connect(autoTableUpperButton, &QPushButton::clicked, this,
            &AutoTableHeightDialog::UpperAutoHeightClicked);
    connect(autoTableMiddleButton, &QPushButton::clicked, this,
            &AutoTableHeightDialog::MiddleAutoHeightClicked);
    connect(autoTableLowerButton, &QPushButton::clicked, this,
            &AutoTableHeightDialog::LowerAutoHeightClicked);
    connect(autoTableFullButton, &QPushButton::clicked, this,
            &AutoTableHeightDialog::FullAutoHeightClicked);
    connect(closeButton, &QPushButton::clicked, this, &AutoTableHeightDialog::CloseClicked);
}

AutoTableHeightDialog::~AutoTableHeightDialog() = default;

void AutoTableHeightDialog::UpperAutoHeightClicked(bool)
{
    SendEvent(TABLE_AUTO_HEIGHT, UPPER);
}

void AutoTableHeightDialog::MiddleAutoHeightClicked(bool)
{
    SendEvent(TABLE_AUTO_HEIGHT, MIDDLE);
}

void AutoTableHeightDialog::LowerAutoHeightClicked(bool)
{
    SendEvent(TABLE_AUTO_HEIGHT, LOWER);
}

void AutoTableHeightDialog::FullAutoHeightClicked(bool)
{
    SendEvent(TABLE_AUTO_HEIGHT, FULL);
}

void AutoTableHeightDialog::CloseClicked(bool)
{
    done(1);
}

void AutoTableHeightDialog::SendEvent(int action, int kind)
{
    event.PostEvent(
        new PrinterControlEvent(new ControlEventInfo(CTRL_MENU_ACTION, action, kind, -1)));
}
