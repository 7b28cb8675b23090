#pragma once

#include "core/msgevent.h"

#include <QDialog>

class QGroupBox;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

// Starts the automatic table height search for one of four platens. Posts the request
// to its parent (the main window's central widget) and stays open; the controller shows
// its own progress box over it.
class AutoTableHeightDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AutoTableHeightDialog(QWidget* parent);
    ~AutoTableHeightDialog() override;

public slots:
    void UpperAutoHeightClicked(bool);
    void MiddleAutoHeightClicked(bool);
    void LowerAutoHeightClicked(bool);
    void FullAutoHeightClicked(bool);
    void CloseClicked(bool);

private:
    // Posts MENU ACTION `action` with the table type `kind`.
    void SendEvent(int action, int kind);

    EventSender event;
    QVBoxLayout* layout;
    QGroupBox* autoTableGroup;
    QHBoxLayout* autoTableLayout;
    QPushButton* autoTableUpperButton;
    QPushButton* autoTableMiddleButton;
    QPushButton* autoTableLowerButton;
    QPushButton* autoTableFullButton;
    QPushButton* closeButton;
};
