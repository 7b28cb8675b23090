/*
 * Edits the addressing of the wired interface and shows the registration state. Each of the four
 * network values is held twice, as last applied and as edited; the slots of the input fields
 * change only the edited copy, and the difference between the two switches Apply and Revert on.
 * Apply hands the edits to netInfo and makes them the applied values unless they are refused, then
 * restarts the interface if the write asks for it. Revert copies the other way, back into the
 * edits and the fields.
 */
#include "menus/networkwidget.h"

#include "core/appsettings.h"
#include "core/menuaction.h"
#include "core/styles.h"
#include "widgets/inprogress.h"
#include "widgets/ipedit.h"
#include "widgets/messagebox.h"
#include "widgets/touchstyles.h"

#include <QComboBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QThread>

NetworkWidget::NetworkWidget(const QString& label, QWidget* mainwindow)
    : CommonTab(label, mainwindow), netInfo(QString::fromLatin1(INTERFACE))
{
    // The mode is kept as the index of the combo box, 0 for dynamic and 1 for static; whatever is
    // not NETWORK_MODE_STATIC counts as dynamic. Both copies start equal, so there is nothing to
    // apply yet.
    networkMode = networkModeEdit = netInfo.GetNetworkMode() == NETWORK_MODE_STATIC ? 1 : 0;
    networkIp = networkIpEdit = netInfo.GetStaticIp();
    networkMask = networkMaskEdit = netInfo.GetStaticMask();
    networkGateway = networkGatewayEdit = netInfo.GetStaticGateway();

    ethernetGroup = new QGroupBox(tr("Ethernet"));
    mode = new QComboBox;
    applyComboStyles(mode);
    mode->addItems({tr("Dynamic"), tr("Static")});
    mode->setCurrentIndex(networkMode);
    currentIp = new QLabel(Network::GetCurrentIp4Address());
    staticip = new IpEdit(networkIp, mainwindow);
    staticmask = new IpEdit(networkMask, mainwindow);
    staticgw = new IpEdit(networkGateway, mainwindow);
    EnableAddresses(networkMode != 0);
    apply = new QPushButton(tr("Apply"));
    revert = new QPushButton(tr("Revert"));
    apply->setEnabled(false);
    revert->setEnabled(false);
    // One field a row and the buttons below them: beside the fields the buttons and the
    // current address made the group wider than the smallest screen in some languages.
    auto* ethernet = new QGridLayout(ethernetGroup);
    ethernet->addWidget(new QLabel(tr("Mode:")), 0, 0, Qt::AlignRight);
    ethernet->addWidget(mode, 0, 1);
    ethernet->addWidget(new QLabel(tr("Current IP:")), 1, 0, Qt::AlignRight);
    ethernet->addWidget(currentIp, 1, 1);
    const QString names[] = {tr("Address:"), tr("Mask:"), tr("Gateway:")};
    IpEdit* const fields[] = {staticip, staticmask, staticgw};
    // Rows 0 and 1 hold the mode and the current address, hence the offset of 2: row 2 takes
    // fields[0], the address, and row 4 takes fields[2], the gateway.
    for (int row = 2; row <= 4; ++row) {
        // Tall enough to touch and to show the address whole.
        fields[row - 2]->setMinimumHeight(FieldHeight);
        ethernet->addWidget(new QLabel(names[row - 2]), row, 0, Qt::AlignRight);
        ethernet->addWidget(fields[row - 2], row, 1);
    }
    ethernet->setVerticalSpacing(4);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(apply);
    buttons->addWidget(revert);
    ethernet->addLayout(buttons, 5, 0, 1, 2, Qt::AlignCenter);

    const APP_SETTINGS_CONFIG& config = AppSettings::Config();
    sarventeGroup = new QGroupBox(tr("Sarvente"));
    stateValue = new QLabel(config.SARVENTE_MODE ? tr("Registered") : tr("Unregistered"));
    serialValue = new QLabel(config.SARVENTE_SERIAL);
    getInfoButton = new QPushButton(tr("Get Info"));
    // Off until RefreshTab finds the printer registered.
    getInfoButton->setEnabled(false);
    auto* sarvente = new QGridLayout(sarventeGroup);
    sarvente->addWidget(new QLabel(tr("State:")), 0, 0, Qt::AlignRight);
    sarvente->addWidget(stateValue, 0, 1);
    sarvente->addWidget(new QLabel(tr("Serial:")), 1, 0, Qt::AlignRight);
    sarvente->addWidget(serialValue, 1, 1);
    sarvente->addWidget(getInfoButton, 0, 2, 2, 1);

    // On the smallest screen the two groups do not fit the menu's height: they scroll
    // instead of being squeezed over each other.
    auto* content = new QWidget;
    auto* groups = new QVBoxLayout(content);
    groups->setContentsMargins(0, 0, 0, 0);
    groups->addWidget(ethernetGroup);
    groups->addWidget(sarventeGroup);
    scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the width of the scroll area, which matters because the horizontal
    // scroll bar is switched off below.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    applyScrollStyles(scroll, scrollbar_styles);
    scroll->setWidget(content);
    layout.addWidget(scroll);
    setLayout(&layout);

    // activated is sent only for a choice by the operator, not for setCurrentIndex, so code that
    // sets the mode has to call EnableAddresses itself.
    connect(mode, qOverload<int>(&QComboBox::activated), this, &NetworkWidget::ModeSet);
    connect(staticip, &IpEdit::valueChanged, this, &NetworkWidget::StaticIpSet);
    connect(staticmask, &IpEdit::valueChanged, this, &NetworkWidget::StaticMaskSet);
    connect(staticgw, &IpEdit::valueChanged, this, &NetworkWidget::StaticGwSet);
    connect(apply, &QPushButton::clicked, this, &NetworkWidget::ApplyClicked);
    connect(revert, &QPushButton::clicked, this, &NetworkWidget::RevertClicked);
    connect(getInfoButton, &QPushButton::clicked, this, &NetworkWidget::GetInfoClicked);
}

NetworkWidget::~NetworkWidget()
{
    // The scroll area owns the content widget, and that owns both groups, so this one delete takes
    // the fields, labels and buttons with it.
    delete scroll;
}

// Compares with the applied values instead of remembering that something was touched: switching
// the mode from 0 to 1 and back to 0 leaves both buttons off again. Addresses are compared as
// text.
bool NetworkWidget::isNetParamsChanged() const
{
    return networkModeEdit != networkMode || networkIpEdit != networkIp ||
           networkMaskEdit != networkMask || networkGatewayEdit != networkGateway;
}

void NetworkWidget::EnableApplyRevert()
{
    const bool changed = isNetParamsChanged();
    apply->setEnabled(changed);
    revert->setEnabled(changed);
}

void NetworkWidget::EnableAddresses(bool enable)
{
    for (IpEdit* field : {staticip, staticmask, staticgw})
        field->setEnabled(enable);
}

// The static addresses can be edited only in static mode; switching to dynamic disables the fields
// but keeps the edited addresses.
void NetworkWidget::ModeSet(int index)
{
    networkModeEdit = index;
    EnableAddresses(index != 0);
    EnableApplyRevert();
}

// Like the mask and gateway slots below, this only records the edit; nothing reaches netInfo
// before Apply.
void NetworkWidget::StaticIpSet(const QString& ip)
{
    networkIpEdit = ip;
    EnableApplyRevert();
}

void NetworkWidget::StaticMaskSet(const QString& mask)
{
    networkMaskEdit = mask;
    EnableApplyRevert();
}

void NetworkWidget::StaticGwSet(const QString& gateway)
{
    networkGatewayEdit = gateway;
    EnableApplyRevert();
}

void NetworkWidget::ApplyClicked(bool)
{
    // All four values are set in either mode and on every attempt, so nothing from an earlier
    // refused attempt stays in netInfo.
    netInfo.SetNetworkMode(networkModeEdit ? NETWORK_MODE_STATIC : NETWORK_MODE_DYNAMIC);
    netInfo.SetStaticIp(networkIpEdit);
    netInfo.SetStaticMask(networkMaskEdit);
    netInfo.SetStaticGateway(networkGatewayEdit);
    const Network::ApplyResult result = netInfo.WriteNetworkSettings();
    // Returning before the copies below keeps the old applied values, so the edits still count as
    // changed: Apply and Revert stay on, and the operator can correct the address or go back.
    if (result == Network::APPLY_INVALID) {
        MessageBox::warning(
            mainwindow, tr("Network"),
            tr("Address %1 with mask %2 cannot be used.").arg(networkIpEdit, networkMaskEdit));
        return;
    }
    // From here the edits are the applied values, so the call after them finds no difference and
    // turns both buttons off.
    networkMode = networkModeEdit;
    networkIp = networkIpEdit;
    networkMask = networkMaskEdit;
    networkGateway = networkGatewayEdit;
    EnableApplyRevert();
    if (result == Network::APPLY_RESTART)
        RestartInterface();
    // Read again because a restart can have given the interface another address.
    currentIp->setText(Network::GetCurrentIp4Address());
}

void NetworkWidget::RestartInterface()
{
    // ifdown and ifup run on a thread of their own while the screen shows the busy
    // indicator and goes on handling events; each has its time limit.
    QThread* restart = QThread::create([this] { netInfo.RestartInterface(); });
    QEventLoop wait;
    // Connected before the thread starts. The signal comes from the other thread, so quit is
    // queued for this one: even if the restart ends before wait.exec() runs, the loop still
    // receives it and returns.
    connect(restart, &QThread::finished, &wait, &QEventLoop::quit);
    InProgress busy(window(), 0);
    busy.display(false);
    restart->start();
    wait.exec();
    busy.clear();
    // finished is sent shortly before the thread has really ended, and Qt aborts the program when
    // a running QThread is destroyed, so wait() must come before the delete.
    restart->wait();
    delete restart;
}

void NetworkWidget::RevertClicked(bool)
{
    networkModeEdit = networkMode;
    networkIpEdit = networkIp;
    networkMaskEdit = networkMask;
    networkGatewayEdit = networkGateway;
    mode->setCurrentIndex(networkMode);
    staticip->setValue(networkIp);
    staticmask->setValue(networkMask);
    staticgw->setValue(networkGateway);
    // Setting the combo box index above does not run ModeSet, so the fields are enabled or
    // disabled here to match the restored mode.
    EnableAddresses(networkMode != 0);
    EnableApplyRevert();
}

void NetworkWidget::GetInfoClicked(bool)
{
    emit PerformControl(ACTION_CMD_SARVENTE_GETINFO);
}

// Leaves the edited addresses and the mode alone, so a refresh does not discard what the operator
// has not applied yet.
void NetworkWidget::RefreshTab()
{
    currentIp->setText(Network::GetCurrentIp4Address());
    const bool registered = AppSettings::Config().SARVENTE_MODE != 0;
    stateValue->setText(registered ? tr("Registered") : tr("Unregistered"));
    getInfoButton->setEnabled(registered);
}
