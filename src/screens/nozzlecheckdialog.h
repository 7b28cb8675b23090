#pragma once

#include "core/msgevent.h"

#include <QDialog>

class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;

// Prints the nozzle-check pattern and, after a look at the printout, starts one of three
// head cleanings. Only posts requests to its parent (the main window's central widget);
// it stays open after each.
class NozzleCheckDialog : public QDialog
{
    Q_OBJECT

public:
    explicit NozzleCheckDialog(QWidget* parent);
    ~NozzleCheckDialog() override;

public slots:
    void PrintCheckClicked(bool);
    void CMYKWWCleanClicked(bool);
    void CMYKCleanClicked(bool);
    void WWCleanClicked(bool);
    void CloseClicked(bool);

private:
    // Posts `action` as a MENU ACTION request.
    void SendEvent(int action);
    void FitGroups(const QSize& screen);

    EventSender event;
    QGridLayout* layout;
    QGroupBox* nozzleCheckGroup;
    QGridLayout* nozzleCheckLayout;
    QLabel* nozzleCheckLabel;
    QPushButton* printCheckButton;
    QLabel* printCheckLabel;
    QGroupBox* cleanGroup;
    QGridLayout* cleanLayout;
    QPushButton* CMYKWWButton;
    QPushButton* CMYKButton;
    QPushButton* WWButton;
    QPushButton* closeButton;
};
