#pragma once

#include "core/msgevent.h"
#include "widgets/screenarea.h"

#include <QGridLayout>
#include <QTimer>

class QLabel;
class QPushButton;

// The bar at the bottom right of the main screen: one coloured button per ink slot with
// the state of its cartridge below, blinking where the state needs the operator. A press
// asks the controller for that cartridge's details. Takes the events 1300-1399.
class InkStatusWidget : public ScreenArea
{
    Q_OBJECT

public:
    enum COLORS
    {
        CYAN = 0,
        MAGENTA,
        YELLOW,
        BLACK,
        WHITE1,
        WHITE2
    };
    static const int NUM_COLORS = 6;
    static const int COLOR_ORDER[NUM_COLORS];
    static const int BlinkMs = 1000;

    explicit InkStatusWidget(QWidget* parent);
    ~InkStatusWidget() override;

    void init() override;
    void ActionEvent(QEvent* e) override;
    void SetStatusLabel(int position, const QString& text, bool blink, const QString& colour);
    static QString GetColorName(int position);
    void SetFontStyles();

    QPushButton* ColorButton(int position) const { return colors[position]; }
    QLabel* StatusLabel(int position) const { return status[position]; }

public slots:
    void blinkerTimeout();
    void ColorClicked(int position);

protected:
    void changeEvent(QEvent* e) override;

private:
    void FitButtonFont();

    QGridLayout layout;
    EventSender sender;
    QPushButton* colors[NUM_COLORS];
    QLabel* status[NUM_COLORS];
    bool blinking[NUM_COLORS] = {};
    QTimer blinkTimer;
    bool blinkOn = false;
};
