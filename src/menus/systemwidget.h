#pragma once

#include "controller/timezone.h"
#include "menus/commontab.h"

#include <QGridLayout>

class NumEdit;
class QComboBox;
class QGroupBox;
class QLabel;

// The "System" page: the interface language, the time zone and the printer's number,
// which names the computer.
class SystemWidget : public CommonTab
{
    Q_OBJECT

public:
    // After choosing a language the menu closes this long after, to be rebuilt.
    static const int LanguageCloseMs = 1000;

    SystemWidget(const QString& label, QWidget* mainwindow);
    ~SystemWidget() override;

    // Shows the host name again.
    void RefreshTab() override;

public slots:
    void NumberValueChanged(int value);
    void LanguageToggled(int index);
    void RedrawSettingsWindow();

private:
    QGridLayout layout;
    QGroupBox* languagesGroup;
    QComboBox* langsCombobox;
    int maxlangs = 0;
    QGroupBox* timezonesGroup;
    QComboBox* timezones;
    TimeZone tzInfo;
    QGroupBox* numberGroup;
    QLabel* numberLabel;
    NumEdit* numberNumEdit;
    QLabel* nameValue;
};
