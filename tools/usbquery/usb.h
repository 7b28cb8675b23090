#pragma once

#include "bulktransport.h"

struct libusb_context;
struct libusb_device_handle;

// One USB device on the host, found by vendor and product id and opened on first use.
class Usb : public BulkTransport
{
public:
    static constexpr int DEFAULT_TIMEOUT = 2000;

    Usb(quint16 vendorId, quint16 productId);
    ~Usb() override;
    Usb(const Usb&) = delete;
    Usb& operator=(const Usb&) = delete;

    void SetTimeout(int ms) { timeoutMsec = ms; }
    bool OpenDevice();
    void CloseDevice();

    bool SendBulkTransfer(quint8 endpoint, const QByteArray& data) override;
    int ReceiveBulkTransfer(quint8 endpoint, QByteArray& buffer) override;
    // One control transfer of data.size() bytes; the array is cut to what was
    // transferred. Negative: the libusb error.
    int SendControl(quint8 requestType, quint8 request, quint16 value, quint16 index,
                    QByteArray& data);

private:
    void ListDevices();
    bool EnsureOpen();

    libusb_context* ctx = nullptr;
    quint16 vendorId;
    quint16 productId;
    libusb_device_handle* dev_handle = nullptr;
    int timeoutMsec = DEFAULT_TIMEOUT;
};
