// The COM device of a port: opened only in the device owner, configured for raw 8-bit bytes
// at the line's speed, its escape functions (DTR, break, carrier test) and its errors.
#include <cstdio>

#include "driver.h"
#include "line/line.h"
#include "platform/serial.h"
#include "xpc_internal.h"

namespace xpc {
namespace {

namespace ser = plat::serial;

// Opens, configures, controls and closes the COM device behind a port. Comm_Open gives the device
// owner a real handle and other processes the marker kDeviceInOwner; the settings and escape
// functions return early outside the owner. CommNTOpen and CommNTClose count the opens in the
// line, so the first one opens the device and the last close shuts it. The wanted speed travels in
// the line's device_speed, from which Set_DCB configures the device. Failed device calls go to
// Comm_Error, which also clears and counts errors the port reports.
uint16_t MapOpenError(uint32_t error) {
    switch (error) {
        case ser::kErrorAccessDenied:
        case ser::kErrorSharingViolation:
            return kErrPortInUse;
        case ser::kErrorFileNotFound:
        case 1119:
            return kErrNoDevice;
        default:
            return kErrDeviceOpen;
    }
}

}  // namespace

std::string DeviceName(uint16_t port_number) {
    // Numbers above 99 open their own device: the "COMnn" template held two digits only.
    char name[24];
    // Windows opens COM10 and above only through the device prefix, so port 3 gives COM3 and port
    // 12 gives \\.\COM12. The longest name, for port 65535, has 12 characters and fits the buffer.
    if (port_number < 10) {
        std::snprintf(name, sizeof name, "COM%u", port_number);
    } else {
        std::snprintf(name, sizeof name, "\\\\.\\COM%u", port_number);
    }
    return name;
}

// Gives this process's own view of the device: a real handle, the marker kDeviceInOwner, or
// kDeviceClosed, the last also when the process has no entry.
uint32_t Get_DevHandle() {
    ProcEntry* e = Find_ProcEntry();
    return e != nullptr ? e->device : kDeviceClosed;
}

// A nonzero function names the call that has just failed, and its error code is returned. With
// function 0 the call just collects port errors and the number of waiting input bytes. input_count
// stays unwritten for a closed device, for the marker and when ClearError fails, so the caller
// should set it beforehand.
uint32_t Comm_Error(uint32_t handle, uint16_t function, uint32_t* input_count) {
    // LastError has to be read first, since the calls below can replace its value.
    const uint32_t error = function != 0 ? ser::LastError() : 0;
    if (error != 0 && Settings().log_port != 0)
        Trace("Comm function = %d, ExtErr = %d, hDevice = 0x%X", function, error, handle);
    if (handle == kDeviceClosed || handle == kDeviceInOwner) return error;
    uint32_t flags = 0;
    uint32_t in = 0;
    if (!ser::ClearError(handle, &flags, &in, nullptr)) {
        if (Settings().log_port != 0) Trace("ClearCommError: error = 0x%X", ser::LastError());
    } else {
        if (flags != 0) {
            if (Proc().line != nullptr) ++Proc().line->device_errors;
            if (Proc().port != nullptr) ++Proc().port->port_errors;
            if (Settings().log_port != 0) Trace("Port reported error: flags=0x%X", flags);
        }
        if (input_count != nullptr) *input_count = in;
    }
    return error;
}

bool Comm_Read(uint32_t handle, uint8_t* buffer, uint32_t count, uint32_t* got) {
    *got = 0;
    if (Settings().comm_io > 2) Trace("Comm_Read:  req/cur = %d, %d", count, 0);
    if (!ser::Read(handle, buffer, count, got)) {
        Comm_Error(handle, 3, nullptr);
        return false;
    }
    if (Proc().port != nullptr) Proc().port->device_read += *got;
    if (*got != 0 && Settings().comm_io != 0) {
        Trace("ReadFile: %d", *got);
        if (Settings().comm_io > 1) HexDump(buffer, *got);
    }
    // A read that ends without data is no failure: it returns true with got at 0.
    return true;
}

void Set_DCB() {
    Port* port = Proc().port;
    Line* line = Proc().line;
    if (port == nullptr || !IsDeviceOwner()) return;
    const uint32_t handle = port->device;
    if (handle == kDeviceClosed) return;
    ser::LineSettings s;
    if (!ser::GetSettings(handle, &s)) Comm_Error(handle, 8, nullptr);
    // With device_speed at 0 the speed the device already has is kept.
    if (line->device_speed != 0) s.speed = line->device_speed;
    s.data_bits = 8;
    s.parity = 0;
    s.stop_bits = 0;
    s.cts_flow = port->rts_cts != 0;
    s.dtr_control = 1;
    s.rts_control = s.cts_flow ? 2 : 1;
    // Cleared before the attempt, so the flag tells how the latest SetSettings went and not an
    // earlier one.
    line->flags &= static_cast<uint16_t>(~kLnDcbRefused);
    if (!ser::SetSettings(handle, s)) {
        line->flags |= kLnDcbRefused;
        Comm_Error(handle, 9, nullptr);
    }
}

void Get_DeviceSpeed() {
    Port* port = Proc().port;
    if (port == nullptr || port->device == kDeviceClosed || !IsDeviceOwner()) return;
    ser::LineSettings s;
    // A failed query leaves the old device_speed in place.
    if (ser::GetSettings(port->device, &s)) Proc().line->device_speed = s.speed;
}

void Set_DCB_PortSpeed() {
    Port* port = Proc().port;
    if (port == nullptr) return;
    port->data_bits = 8;
    port->parity = 0;
    port->stop_bits = 0;
    // The speed is stored even where Set_DCB returns early, for instance with the device closed,
    // so a later Set_DCB can still use it.
    Proc().line->device_speed = port->line_speed;
    Set_DCB();
}

void Set_DCB_1200() {
    Get_DeviceSpeed();
    // Set_DCB takes its speed from this field, so 1200 stays the line's speed until another
    // function replaces it.
    Proc().line->device_speed = 1200;
    Set_DCB();
}

uint16_t CommNTOpen(uint32_t* handle, uint32_t* handle2) {
    Port* port = Proc().port;
    Line* line = Proc().line;
    port->device_wanted = 1;
    uint16_t status = 0;
    // Only the first open touches the device. With open_count at 1, a second call raises it to 2
    // and hands out the handle already in port->device.
    if (line->open_count == 0) {
        const uint32_t dev = ser::Open(DeviceName(line->port_number));
        if (dev == ser::kInvalidPort) {
            status = MapOpenError(ser::LastError());
            // A repeated try that fails finds the bit set and queues no second message.
            if ((port->line_state & kLsOpenReported) == 0) {
                port->line_state |= kLsOpenReported;
                char text[96];
                std::snprintf(text, sizeof text, "COM%u: cannot open the device (0x%X)",
                              line->port_number, status);
                Queue_SignalMsg(text);
            }
            *handle = *handle2 = kDeviceClosed;
            if (Flag(kLogInitTerm))
                Trace("CommNTOpen: dev,cnt=0x%X,%d, error=0x%X, DevNdCnt=%d", kDeviceClosed,
                      line->open_count, status, port->device_wanted);
            // open_count is still 0 here, so the next call tries the device again, and
            // device_wanted stays 1.
            return status;
        }
        if (!ser::SetQueueSizes(dev, line->in_ring_size, line->out_ring_size))
            Comm_Error(dev, 5, nullptr);
        ser::Timeouts t;
        // Zero settings are replaced, because Windows takes zero in both fields as no write
        // timeout. With the defaults a write of 100 bytes may last 100 * 1 + 500 = 600 ms.
        t.write_multiplier = Settings().write_timeout_mult != 0 ? Settings().write_timeout_mult : 1;
        t.write_constant =
            Settings().write_timeout_const != 0 ? Settings().write_timeout_const : 500;
        if (!ser::SetTimeouts(dev, t)) Comm_Error(dev, 6, nullptr);
        // Has to come before Set_DCB_1200: the functions it calls take the handle from
        // port->device and return silently while that is kDeviceClosed.
        port->device = dev;
        Set_DCB_1200();
        Comm_EscapeFunc(dev, 7);
        if (Settings().comm_io != 0)
            Trace("Xmt/Rcv queue sizes = %d/%d", line->out_ring_size, line->in_ring_size);
    }
    ++line->open_count;
    *handle = *handle2 = port->device;
    if (Flag(kLogInitTerm))
        Trace("CommNTOpen: dev,cnt=0x%X,%d, error=0x%X, DevNdCnt=%d", port->device,
              line->open_count, status, port->device_wanted);
    return status;
}

void CommNTClose(uint32_t* handle, uint32_t* handle2) {
    Port* port = Proc().port;
    Line* line = Proc().line;
    port->device_wanted = 0;
    if (*handle != kDeviceClosed && *handle != kDeviceInOwner) {
        if (Flag(kLogInitTerm))
            Trace("CommNTClose: Closing device handle: d,s=0x%x,0x%x, cnt=%d", *handle, *handle2,
                  line->open_count);
        // Only the last user closes the device: a count of 2 drops to 1 and port->device stays
        // valid.
        if (line->open_count == 1) {
            if (Settings().log_port > 1) Trace("CommNTClose: dropping DTR");
            // DTR can be dropped only while the handle is open. The purge then discards what is
            // still queued in both directions.
            Comm_EscapeFunc(*handle, 9);
            ser::Purge(*handle, ser::kPurgeTransmit | ser::kPurgeReceive);
            ser::Close(*handle);
            port->device = kDeviceClosed;
        }
        if (line->open_count > 0) --line->open_count;
    }
    *handle = *handle2 = kDeviceClosed;
}

uint16_t Comm_Open() {
    Port* port = Proc().port;
    ProcEntry* e = Find_ProcEntry();
    if (port == nullptr || (port->state_flags & kPsTerminating) != 0 || e == nullptr)
        return kErrTerminating;
    uint16_t status = 0;
    // A process holds at most one open: with a handle or the marker already in its entry, a
    // repeated call leaves open_count alone. A failed open leaves kDeviceClosed in the entry, so
    // it can be tried again.
    if (e->device == kDeviceClosed) {
        if (IsDeviceOwner()) {
            uint32_t h = kDeviceClosed, h2 = kDeviceClosed;
            status = CommNTOpen(&h, &h2);
            e->device = h;
            e->device2 = h2;
        } else {
            e->device = kDeviceInOwner;
            port->device_wanted = 1;
        }
    } else if (e->device == kDeviceInOwner) {
        port->device_wanted = 1;
    }
    if (Flag(kLogInitTerm))
        Trace("Comm_Open: dev=%x, error=0x%X, needed=%d", e->device, status, port->device_wanted);
    return status;
}

void Comm_Close() {
    ProcEntry* e = Find_ProcEntry();
    if (e == nullptr) return;
    // The marker stands for no open of this process, so dropping it leaves open_count and
    // device_wanted as they are.
    if (e->device == kDeviceInOwner) {
        e->device = e->device2 = kDeviceClosed;
        return;
    }
    uint32_t h = e->device, h2 = e->device2;
    CommNTClose(&h, &h2);
    e->device = h;
    e->device2 = h2;
}

void Comm_EscapeFunc(uint32_t handle, uint16_t function) {
    // Outside the owner nothing happens and the request keeps the values it came with.
    if (!IsDeviceOwner()) return;
    Line* line = Proc().line;
    DeviceRequest& req = Proc().port->request;
    if (Settings().show_flags > 1) Trace("Comm_EscapeFunc: function = %d", function);
    switch (function) {
        case 7:
            if (!ser::SetEventMask(handle, ser::kEventCarrier)) Comm_Error(handle, 11, nullptr);
            break;
        case 8:
            line->modem_lines &= ~kDtrDropped;
            if (!ser::Escape(handle, ser::kSetDtr)) Comm_Error(handle, 12, nullptr);
            break;
        case 9:
            // The bit is set even when kKeepDtr holds the real signal up, so function 13 reports
            // no carrier in both cases until function 8 clears it.
            line->modem_lines |= kDtrDropped;
            if ((line->modem_lines & kKeepDtr) == 0) {
                if (!ser::Escape(handle, ser::kClearDtr)) Comm_Error(handle, 13, nullptr);
                if (Settings().log_port > 1) Trace("DTR dropped");
            }
            break;
        case 13: {
            req.param1 = 1;
            // A noted carrier loss comes first and is reported once, since its bit is cleared
            // here. Next, a DTR dropped by function 9 counts as no carrier. The device is asked
            // only when neither holds, and if that query fails param1 stays 1.
            if ((line->flags & kLnCarrierLoss) != 0) {
                line->flags &= static_cast<uint16_t>(~kLnCarrierLoss);
                req.param1 = 0;
            } else if ((line->modem_lines & kDtrDropped) != 0) {
                req.param1 = 0;
            } else {
                uint32_t status = 0;
                if (!ser::GetModemStatus(handle, &status)) {
                    Comm_Error(handle, 10, nullptr);
                } else if ((status & ser::kCarrierOn) == 0) {
                    req.param1 = 0;
                    if (Settings().log_port > 1) Trace("GetCommModemStatus reports carrier down");
                }
            }
            break;
        }
        case 29:
            if (!ser::Escape(handle, ser::kSetBreak)) Comm_Error(handle, 14, nullptr);
            break;
        case 30:
            if (!ser::Escape(handle, ser::kClearBreak)) Comm_Error(handle, 15, nullptr);
            break;
        default:
            break;
    }
}

void Comm_Escape(uint16_t function) {
    const uint32_t h = Get_DevHandle();
    if (h == kDeviceClosed) return;
    // The marker is not a usable handle, so the port's own handle takes its place.
    Comm_EscapeFunc(h == kDeviceInOwner ? Proc().port->device : h, function);
}

}  // namespace xpc
