#pragma once

#include "widgets/popupdialog.h"

#include <QFutureWatcher>
#include <QString>
#include <QTimer>

class QLabel;
class QPushButton;
class QVBoxLayout;

// Checks the maintenance-station platform: shows its limit sensor readings, refreshed
// every 100 ms, and raises or lowers it. Knows nothing of the station: it asks through
// its signals. The readings are taken on a pool thread, one at a time, so a station that
// is slow to answer never holds the screen: `platformLimitStates` is emitted there and
// must be connected directly (its receiver fills the string in).
class PlatformVerifyDialog : public PopupDialog
{
    Q_OBJECT

public:
    static constexpr int UPDATE_MS = 100;

    explicit PlatformVerifyDialog(QWidget* parent);
    // Waits for a reading still being taken.
    ~PlatformVerifyDialog() override;

    QString LimitStatesText() const;

signals:
    void platformHome();
    void platformEngage();
    void platformLimitStates(QString& text);

public slots:
    void DownClicked(bool);
    void UpClicked(bool);
    void ExitClicked(bool);
    // Starts a reading unless one is being taken; the label shows it when it is done.
    void UpdateLimitStates();

private:
    void ShowLimitStates();

    QVBoxLayout* layout;
    QLabel* limitStates;
    QPushButton* downButton;
    QPushButton* upButton;
    QPushButton* exitButton;
    QTimer* updateTimer;
    QFutureWatcher<QString> reading;
};
