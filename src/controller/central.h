#pragma once

#include <QWidget>

class MainWindow;

// The main window's central widget: parent and event receiver of nearly everything else.
// It hands every event of the system's own to the main window's router.
class CentralWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CentralWidget(MainWindow* parent);

protected:
    bool event(QEvent* e) override;

private:
    MainWindow* mainwindow;
};
