// One poll of one port in the pulse owner: phone-call records to the log, the device kept
// open while it is needed and let go 500 ticks after its last need, the poll's timing and
// statistics, the master poll, settings changes and breaks.
#include <cstring>

#include "daemon/daemon.h"
#include "driver.h"
#include "line/line.h"
#include "modem/modem.h"
#include "site/site.h"
#include "vlcore/network.h"
#include "vlcore/task.h"
#include "xpc_internal.h"

namespace xpc {
namespace {

// A tick is 10 ms, so this is five seconds. Attach_PortDevice writes the same 500 as a literal,
// and the two have to change together.
constexpr uint32_t kReleaseTicks = 500;
constexpr uint32_t kPhoneCallList = 616;
constexpr uint32_t kOptTraceModem = 0x80, kOptTraceModem2 = 0x100, kOptStateChange = 0x40,
                   kOptConnectScript = 0x800;

uint32_t g_polls_shown = 0;

bool DisplayPoll(int level = 1) {
    return Settings().display_poll >= level;
}

void MakeLogReady() {
    Sds* sds = Proc().sds;
    if (sds->log_ready != 0) return;
    if (CoreLogReady() == 0) sds->log_ready = 1;
}

CorePoolList* PhoneCalls(uint8_t* core) {
    return reinterpret_cast<CorePoolList*>(core + kPhoneCallList);
}

}  // namespace

void Log_PhoneCalls() {
    Port* port = Proc().port;
    uint8_t* core = CorePortBlock(port->core_port);
    if (core == nullptr) return;
    uint32_t first = 0;
    std::memcpy(&first, core + kPhoneCallList, 4);
    const bool records = first != 0;
    if (records ||
        (Proc().line->open_count != 0 &&
         (port->modem_options & (kOptTraceModem | kOptTraceModem2)) != 0) ||
        (port->modem_options & kOptStateChange) != 0 || Flag(kLogWorkPending))
        MakeLogReady();
    if (!records) return;
    CorePool* pool = nullptr;
    CoreNetbfrPool(&pool);
    // At most 1000 records go per call, so a long or looping list cannot hold up the pulse; the
    // rest wait for the next call. The head is read anew each time because the removal moves it.
    for (int n = 0; n < 1000; ++n) {
        std::memcpy(&first, core + kPhoneCallList, 4);
        if (first == 0) break;
        CorePoolListRemove(pool, PhoneCalls(core), first);
        // The core logs the record and frees it (a block too small for one only goes).
        const uint16_t status = CoreLogPhoneCall(first);
        // The record is already off the list, so after a failure it is freed here or its block
        // would be lost; it is not tried again.
        if (status != 0) CorePoolFree(pool, first);
        if (Settings().show_flags > 1) Trace("Logging phone call (0x%X)\n", status);
    }
    Proc().sds->flags |= kLogWorkPending;
}

// With release 0 this does not close the device, with 1 it may. Both forms change state: a need
// moves release_due on and clears the release-pending bit. With release 1, true can also mean that
// there is no need but the wait is still running.
bool IsDeviceNeeded(int release) {
    Port* port = Proc().port;
    Line* line = Proc().line;
    if (port == nullptr || line == nullptr) return false;
    const uint32_t now = Now();
    if (port->answer_hold != 0 && TickReached(port->next_due, port->answer_hold))
        port->line_state &= static_cast<uint16_t>(~kLsKeepDevice);
    bool needed = port->pending_listens != 0 || port->requests[1] != 0 || port->requests[2] != 0 ||
                  port->requests[3] != 0 || line->io_mode == 5 ||
                  (port->line_state & kLsKeepDevice) != 0 ||
                  (port->modem_options & kOptConnectScript) != 0 || line->io_mode >= 4 ||
                  (line->modem_lines & kModemHoldsDevice) != 0 ||
                  // A site request queued by a client and not yet taken into its slot.
                  port->site_requests.count != 0;
    if (needed &&
        ((port->state_flags & kPsTerminating) != 0 || CorePortInUse(port->core_port) != 0))
        needed = false;
    const bool show = Settings().display_modem != 0 || Settings().display_poll >= 2;
    if (needed) {
        // Each check that finds a need restarts the wait: a last need at tick 10000 gives 10500, a
        // releasing check at 10300 still answers true, and the first one from 10500 on closes the
        // device.
        port->release_due = now + kReleaseTicks;
        port->state_flags &= static_cast<uint16_t>(~kPsReleasePending);
        if (show)
            Trace("IsDeviceNeeded: w,sb,sr,pd, pkt,wmd,iom,h = %x,%x,%x,%x, %x,%x,%x,%x",
                  port->pending_listens, port->requests[1], port->requests[2], port->requests[3],
                  line->io_mode == 5 ? 1u : 0u,
                  static_cast<unsigned>(line->modem_lines & kModemHoldsDevice), line->io_mode,
                  static_cast<unsigned>(port->line_state & kLsKeepDevice));
        return true;
    }
    if (release == 0 || (port->state_flags & kPsReleasePending) != 0) return false;
    if (TickReached(now, port->release_due)) {
        // The bit keeps later checks from resetting and closing again while no need has returned.
        port->state_flags |= kPsReleasePending;
        Reset_XPC("Device no longer needed", 0);
        Wake_WriteThread(port);
        Comm_Close();
        return false;
    }
    if (show) Trace("IsDeviceNeeded: DueTicks > ReleaseDue");
    return true;
}

void Poll_Port(uint32_t port_handle, uint32_t now) {
    Sds* sds = Proc().sds;
    if (DisplayPoll()) Trace("<");
    if (Enter_Port(port_handle, true) != 0) {
        Leave_Port();
        return;
    }
    Port* port = Proc().port;
    Line* line = Proc().line;
    if (DisplayPoll() && ++g_polls_shown % 21 == 0) {
        const ProcEntry* e = Find_ProcEntry();
        Trace("%x, %lx", e != nullptr ? e->device : kDeviceClosed,
              static_cast<unsigned long>(CurrentProcess()));
    }
    Log_PhoneCalls();
    // The low-pool mark (the port's tick + 500 in 16 bits) ends once that time has passed.
    if (sds->low_pool_mark != 0 &&
        static_cast<int16_t>(static_cast<uint16_t>(port->next_due) - sds->low_pool_mark) >= 0)
        sds->low_pool_mark = 0;
    if (TickReached(now, port->next_due)) {
        if (ProcEntry* e = Find_XPCProcEntry(true); e != nullptr) {
            if (e->device == kDeviceClosed && port->device_wanted != 0) {
                // Attach_PortDevice clears the release-pending bit, so its value is saved and put
                // back for the idle test below.
                const uint16_t pending = port->state_flags & kPsReleasePending;
                Attach_PortDevice();
                port->state_flags =
                    static_cast<uint16_t>((port->state_flags & ~kPsReleasePending) | pending);
            } else if (e->device != kDeviceClosed && line->open_count == 1) {
                // The answer is dropped: the call is made to restart the release wait or, once
                // that is over, to close the device.
                IsDeviceNeeded(1);
            }
            Release_XPCProcEntry();
        }
        if (DisplayPoll()) Trace("%d", line->open_count);
        const uint32_t interval = port->poll_interval != 0 ? port->poll_interval : 1;
        const uint32_t late = now - port->next_due;
        // A next_due of 0 means no poll yet, so there is no lateness to report. With an interval
        // of 20 and 65 ticks late, the message counts 3 missed polls of 200 ms.
        if (port->next_due != 0) {
            if (sds->clock != 0 && late > interval)
                CoreDebugPrint("XPC_Poll: %u %u-ms polls were missed\n", late / interval,
                               interval * 10);
            if (sds->netbfr_error != 0 && late > 1000)
                LogLine("Poll was late by %ld seconds", static_cast<long>(late / 100));
        }
        if (port->poll_lateness == 0) port->poll_lateness = 1;
        // A running average that gives the new value one sixteenth: interval 20, 44 late and an
        // old average of 20 make (64 + 300) / 16 = 22, the fraction cut off.
        port->poll_lateness = static_cast<uint16_t>(
            (interval + (port->next_due != 0 ? late : 0) + 15u * port->poll_lateness) / 16u);
        sds->tick = now;
        // Set to now for the length of this poll, because IsDeviceNeeded compares answer_hold with
        // it; the real due time follows at the end.
        port->next_due = now;
        // IsDeviceNeeded is asked only while the bit is set. If a need has come back it clears the
        // bit, and the port is polled again in this same pass.
        const bool idle = (port->state_flags & kPsReleasePending) != 0 && !IsDeviceNeeded(0) &&
                          line->open_count == 0;
        if (!idle) {
            if (DisplayPoll()) Trace("$");
            uint32_t watch = 0;
            if (sds->clock != 0) CoreStopwatchStart(&watch);
            MasterPoll();
            if (sds->clock != 0) {
                const uint32_t ms = CoreStopwatchStop(&watch);
                if (ms >= sds->clock) Trace("XPC_Poll: %lu msec.", static_cast<unsigned long>(ms));
            }
            if (DisplayPoll()) Trace("$");
        }
        // The settings file is looked at every 20 polls, and at once after another process
        // saw it change.
        if (++sds->polls_since_check > 20 || port->settings_seen != sds->settings_seq)
            GetDebugVariables(true);
        // Counted from the start of this poll, so missed polls are not made up. A poll_seconds
        // other than 0 overrides the port's interval: 3 gives 300 ticks.
        port->next_due = now + (sds->poll_seconds != 0 ? sds->poll_seconds * 100u : interval);
    }
    if ((port->modem_options & kOptStateChange) != 0) {
        port->modem_options &= ~kOptStateChange;
        sds->flags |= kLogWorkPending;
    }
    if (DisplayPoll()) Trace(">");
    // Read while the port is still entered; the core is asked about a break only after leaving it,
    // and the abort needs the port entered anew.
    const bool site_request = port->requests[3] != 0;
    Leave_Port();
    if (site_request && CoreBreakPending(port_handle) != 0) {
        if (DisplayPoll()) Trace("\nX.PC detected break!\n");
        if (Enter_Port(port_handle, true) == 0) Site_st(kSiteAbort);
        Leave_Port();
    }
    if ((sds->flags & kLogWorkPending) != 0) {
        // Cleared before the work, so that a request raised meanwhile stays for the next poll.
        sds->flags &= ~kLogWorkPending;
        MakeLogReady();
        CorePollDone();
    }
}

bool Wind_Down(uint32_t port_handle, bool stop) {
    if (Enter_Port(port_handle, true) != 0) {
        Leave_Port();
        return false;
    }
    Port* port = Proc().port;
    const auto record_due = [port] { return (port->modem_options & (kMoCall | kMoAnswered)) != 0; };
    if (stop && record_due()) {
        // No client is left to hang up, and the daemon lets the device go when it ends: the
        // call is ended here, through its run-down, so that its record is made.
        const uint8_t state = Site().state;
        if (state == kSiteN || state == kSiteR)
            Site_st(kSiteStop);
        else if (state == kSiteA)
            Site_st(kSiteAbort);
    }
    // Comes after the state step, so that a record the step has queued is logged in this pass,
    // even if it is the last before the pulse loop ends.
    Log_PhoneCalls();
    const bool running = record_due();
    Leave_Port();
    if ((Proc().sds->flags & kLogWorkPending) != 0) {
        Proc().sds->flags &= ~kLogWorkPending;
        MakeLogReady();
        CorePollDone();
    }
    return running;
}

}  // namespace xpc
