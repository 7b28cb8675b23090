#pragma once

#include "controller/network.h"
#include "menus/commontab.h"

#include <QVBoxLayout>

class IpEdit;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollArea;

// The "Network" page: dynamic or static addressing of the wired interface, applied to
// the interface file, and the registration with the management box.
class NetworkWidget : public CommonTab
{
    Q_OBJECT

public:
    static constexpr const char* INTERFACE = "eth2";

    NetworkWidget(const QString& label, QWidget* mainwindow);
    ~NetworkWidget() override;

    // Shows the current address and the registration again.
    void RefreshTab() override;

public slots:
    void ModeSet(int index);
    void StaticIpSet(const QString& ip);
    void StaticMaskSet(const QString& mask);
    void StaticGwSet(const QString& gateway);
    void ApplyClicked(bool);
    void RevertClicked(bool);
    void GetInfoClicked(bool);

private:
    bool isNetParamsChanged() const;
    void EnableApplyRevert();
    void EnableAddresses(bool enable);
    void RestartInterface();

    Network netInfo;
    int networkMode;
    QString networkIp, networkMask, networkGateway;
    int networkModeEdit;
    QString networkIpEdit, networkMaskEdit, networkGatewayEdit;

    QVBoxLayout layout;
    QScrollArea* scroll;
    QGroupBox* ethernetGroup;
    QComboBox* mode;
    QLabel* currentIp;
    IpEdit* staticip;
    IpEdit* staticmask;
    IpEdit* staticgw;
    QPushButton* apply;
    QPushButton* revert;
    QGroupBox* sarventeGroup;
    QLabel* stateValue;
    QLabel* serialValue;
    QPushButton* getInfoButton;
};
