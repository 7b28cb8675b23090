#pragma once

#include "widgets/popupdialog.h"

#include <QString>
#include <QTimer>

class QLabel;
class QPushButton;
class QVBoxLayout;

// Checks the maintenance-station platform: shows its limit sensor readings, refreshed
// every 100 ms, and raises or lowers it. Knows nothing of the station: it asks through
// its signals. `platformLimitStates` must be connected directly (its receiver fills the
// string in) and must not wait for the station.
class PlatformVerifyDialog : public PopupDialog
{
    Q_OBJECT

public:
    static constexpr int UPDATE_MS = 100;

    explicit PlatformVerifyDialog(QWidget* parent);

    QString LimitStatesText() const;

signals:
    void platformHome();
    void platformEngage();
    void platformLimitStates(QString& text);

public slots:
    void DownClicked(bool);
    void UpClicked(bool);
    void ExitClicked(bool);
    void UpdateLimitStates();

private:
    void ShowLimitStates(const QString& text);

    QVBoxLayout* layout;
    QLabel* limitStates;
    QPushButton* downButton;
    QPushButton* upButton;
    QPushButton* exitButton;
    QTimer* updateTimer;
};
