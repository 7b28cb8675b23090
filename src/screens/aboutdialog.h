#pragma once

#include "widgets/popupdialog.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

// The About dialog of the main menu: the printer's name, model, serial number and
// software version, the open-source notice, and "Licenses", "Update" and "Close".
// Ends with 0 (Close) or 2 (Update: the caller asks for an application update).
class AboutMenu : public PopupDialog
{
    Q_OBJECT

public:
    static constexpr int UPDATE_RESULT = 2;

    explicit AboutMenu(QWidget* parent);

public slots:
    void CloseWindow(bool checked = false);
    void UpdateWindow(bool checked = false);
    // Shows the licence text file of the application folder.
    void LicenseWindow();

private:
    void FitLabels();

    QVBoxLayout* layout; // owned by the frame's layout
    QLabel* titleLabel;
    QLabel* versionLabel;
    QLabel* openSourceLabel;
    QPushButton* updateButton;
    QPushButton* closeButton;
    QPushButton* licenceButton;
};
