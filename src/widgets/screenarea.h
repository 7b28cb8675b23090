#pragma once

#include <QWidget>

// One of the four areas of the main screen. The main window builds it, initialises it
// once and hands it the system's own events of its type range.
class ScreenArea : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    virtual void init() {}
    virtual void ActionEvent(QEvent* e) = 0;
    // The controller is built and has chosen the interface language.
    virtual void ControllerReady() {}
};
