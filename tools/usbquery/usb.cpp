/*
 * Drives one USB device through blocking libusb calls. The constructor starts a libusb context and
 * logs the devices present; the device itself is opened by the first transfer, through EnsureOpen,
 * and its handle is reused until CloseDevice. A null ctx marks a failed start and a null
 * dev_handle a closed device, and the other methods steer by these two.
 */
#include "usb.h"

#include "platform/syslog.h"

#include <libusb.h>

namespace {

const int INTERFACE = 0;
// The direction bit of an endpoint address: endpoint 1 is read as 0x81.
const quint8 ENDPOINT_IN = 0x80;

} // namespace

Usb::Usb(quint16 vendorId, quint16 productId) : vendorId(vendorId), productId(productId)
{
    const int result = libusb_init(&ctx);
    if (result < 0) {
        SysLog(LOG_ERR, "Usb: Init Error: %d", result);
        ctx = nullptr;
        return;
    }
    ListDevices();
}

Usb::~Usb()
{
    // The handle belongs to the context, so it has to be closed before libusb_exit.
    CloseDevice();
    if (ctx)
        libusb_exit(ctx);
}

// Only logs. A match found here is not kept; OpenDevice looks the ids up again.
void Usb::ListDevices()
{
    libusb_device** devices = nullptr;
    const ssize_t count = libusb_get_device_list(ctx, &devices);
    if (count < 0) {
        SysLog(LOG_ERR, "Usb: Get Device Error %d", int(count));
        return;
    }
    SysLog(LOG_INFO, "Usb: Found %d devices", int(count));
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor;
        if (libusb_get_device_descriptor(devices[i], &descriptor) != 0)
            continue;
        SysLog(LOG_DEBUG, "devId:0x%04x prodId: 0x%04x", descriptor.idVendor, descriptor.idProduct);
        if (descriptor.idVendor == vendorId && descriptor.idProduct == productId)
            SysLog(LOG_INFO, "Usb: Found Requested Device");
    }
    // The 1 also drops the list's reference on each device, so no entry may be used after this.
    libusb_free_device_list(devices, 1);
}

bool Usb::OpenDevice()
{
    if (!ctx)
        return false;
    dev_handle = libusb_open_device_with_vid_pid(ctx, vendorId, productId);
    if (!dev_handle) {
        SysLog(LOG_ERR, "Usb: Can't Open Device");
        return false;
    }
    // A kernel driver bound to the interface would make the claim fail. A failed detach is not
    // reported here; the claim below decides.
    if (libusb_kernel_driver_active(dev_handle, INTERFACE) == 1 &&
        libusb_detach_kernel_driver(dev_handle, INTERFACE) == 0)
        SysLog(LOG_INFO, "Usb: Kernel Driver Detached from Device!");
    if (libusb_claim_interface(dev_handle, INTERFACE) < 0) {
        SysLog(LOG_ERR, "Usb: Cannot Claim Device");
        // Sets dev_handle back to null, so the next transfer tries a full open instead of using a
        // handle without its interface.
        CloseDevice();
        return false;
    }
    return true;
}

void Usb::CloseDevice()
{
    if (!dev_handle)
        return;
    libusb_close(dev_handle);
    dev_handle = nullptr;
}

bool Usb::EnsureOpen()
{
    return dev_handle || OpenDevice();
}

bool Usb::SendBulkTransfer(quint8 endpoint, const QByteArray& data)
{
    if (!EnsureOpen())
        return false;
    // libusb takes a writable pointer for both directions, hence the copy of the const data.
    QByteArray bytes = data;
    int sent = 0;
    const int result =
        libusb_bulk_transfer(dev_handle, endpoint, reinterpret_cast<unsigned char*>(bytes.data()),
                             bytes.size(), &sent, unsigned(timeoutMsec));
    if (result == 0 && sent == 0)
        SysLog(LOG_INFO, "Usb: Bulk Write sent no data (%d)", result);
    else if (result != 0 || sent != bytes.size())
        SysLog(LOG_ERR, "Usb: Bulk Write Error:%d count:%d", result, sent);
    return result == 0 && sent > 0 && sent == bytes.size();
}

int Usb::ReceiveBulkTransfer(quint8 endpoint, QByteArray& buffer)
{
    if (!EnsureOpen()) {
        buffer.clear();
        return 0;
    }
    int got = 0;
    const int result = libusb_bulk_transfer(dev_handle, endpoint | ENDPOINT_IN,
                                            reinterpret_cast<unsigned char*>(buffer.data()),
                                            buffer.size(), &got, unsigned(timeoutMsec));
    // An error does not discard data: a transfer that timed out may have delivered some bytes, and
    // got counts them.
    if (result != 0)
        SysLog(LOG_ERR, "Usb: Bulk Read Error:%d count:%d", result, got);
    else if (got == 0)
        SysLog(LOG_INFO, "Usb: Bulk Read got no data (%d)", result);
    buffer.truncate(got);
    return got;
}

int Usb::SendControl(quint8 requestType, quint8 request, quint16 value, quint16 index,
                     QByteArray& data)
{
    if (!EnsureOpen())
        return 0;
    const int result = libusb_control_transfer(dev_handle, requestType, request, value, index,
                                               reinterpret_cast<unsigned char*>(data.data()),
                                               quint16(data.size()), unsigned(timeoutMsec));
    // On an error data keeps its size; only a completed transfer cuts it.
    if (result < 0) {
        SysLog(LOG_ERR, "Usb: Control Error %d", result);
        return result;
    }
    data.truncate(result);
    return result;
}
