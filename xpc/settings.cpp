// The XPC_ settings of vorlin.ini, read into the shared segment so that every process sees
// the same values.
#include <cstring>

#include "driver.h"
#include "vlcore/task.h"

namespace xpc {
namespace {

// U8, U16 and U32 give the number of bytes Store writes at an offset. Bit changes one flag of the
// segment's flag word instead.
enum class Kind { U8, U16, U32, Bit };

// The meaning of where depends on kind. A byte offset given with Kind::Bit would be taken as a
// mask and change unrelated flags, so the two must be changed together.
struct Setting {
    const char* key;
    Kind kind;
    uint32_t where;  // offset in the segment, or the bit of the flag word
};

// Plain settings: stored as read (bits from bit 0 of the value).
const Setting kSettings[] = {
    {"XPC_MAX_PIPELINE", Kind::U16, 8925},
    {"XPC_MAX_RCV_FRMS", Kind::U16, 8778},
    {"XPC_USELOGFILE", Kind::U32, 8792},
    {"XPC_NOXPRINTF", Kind::U32, 8796},
    {"XPC_SPIN_BYTES", Kind::U16, 8929},
    {"XPC_SHOW_SCRIPT", Kind::U8, 8910},
    {"XPC_FORCE_REJ", Kind::Bit, kForceRej},
    {"XPC_DISPLAY_LCI", Kind::Bit, kDisplayLci},
    {"XPC_NO_MAX_DELAY", Kind::Bit, kNoMaxDelay},
    {"XPC_LOGPOLLING", Kind::U8, 8911},
    {"XPC_LOGCRC", Kind::U8, 8914},
    {"XPC_LOGPORT", Kind::U8, 8915},
    {"XPC_LOGLISTEN", Kind::Bit, kLogListen},
    {"XPC_LOGINITTERM", Kind::Bit, kLogInitTerm},
    {"XPC_LOGSESSIONS", Kind::Bit, kLogSessions},
    {"XPC_LOG_SIGNAL_CHANGES", Kind::Bit, kLogSignalChanges},
    {"XPC_CLOCK", Kind::U8, 8912},
    {"XPC_SHORT_FRAME", Kind::U16, 8935},
    {"XPC_NOISY_INPUT", Kind::U16, 8931},
    {"XPC_NOISY_OUTPUT", Kind::U16, 8933},
    {"XPC_TOSS_OUTGOING", Kind::Bit, kTossOutgoing},
    {"XPC_TOSS_INCOMING", Kind::U8, 8913},
    {"XPC_SLOW_RECEIVER", Kind::Bit, kSlowReceiver},
    {"XPC_SLOW_HANGUP", Kind::Bit, kSlowHangup},
    {"XPC_SHOWTIME", Kind::Bit, kShowTime},
    {"XPC_HELLO_HOG", Kind::U16, 8955},
    {"XPC_HELLO_HUGE", Kind::U16, 8957},
    {"XPC_LOOPBACK", Kind::Bit, kLoopback},
    {"XPC_DISPLAY_NETBFR", Kind::U8, 8919},
    {"XPC_NETBFR_ERROR", Kind::U8, 8920},
    {"XPC_NCC_NETIO", Kind::Bit, kNccNetio},
    {"XPC_DISPLAY_SITE", Kind::U16, 8943},
    {"XPC_DISPLAY_NAME", Kind::U16, 8945},
    {"XPC_DISPLAY_MODEM", Kind::U16, 8939},
    {"XPC_DISPLAY_VC", Kind::U16, 8941},
    {"XPC_DISPLAY_PKT", Kind::U16, 8937},
    {"XPC_DISPLAY_NEG", Kind::U16, 8949},
    {"XPC_FILTER_LCI1", Kind::Bit, kFilterLci1},
    {"XPC_FILTER_SVC", Kind::U16, 8961},
    {"XPC_VC_IO", Kind::Bit, kVcIo},
    {"XPC_COMM_IO", Kind::U8, 8918},
    {"XPC_CHAR_IO", Kind::U8, 8916},
    {"XPC_FRAME_IO", Kind::U8, 8917},
    {"XPC_FRAME_DATA", Kind::Bit, kFrameData},
    {"XPC_RCV_LIST", Kind::Bit, kRcvList},
    {"XPC_XMT_LIST", Kind::Bit, kXmtList},
    {"XPC_DISPLAY_HANGUP", Kind::Bit, kDisplayHangup},
    {"XPC_SHOW_FLAGS", Kind::U8, 8921},
    {"XPC_DISPLAY_POLL", Kind::U8, 8922},
    {"XPC_POLL_SECONDS", Kind::U16, 8963},
    {"XPC_GUARD_TIME_MSECS", Kind::U16, 8977},
    {"XPC_LOG_DAEMON", Kind::U32, 264},
    {"XPC_NO_LOOK_AHEAD_READS", Kind::Bit, kNoLookAheadReads},
    {"XPC_CHECK_POOL", Kind::Bit, kCheckPool},
    {"XPC_SHOW_ERROR_PORT", Kind::U8, 8923},
    {"XPC_SHOW_THREADS", Kind::U8, 8924},
    {"XPC_POLL_DELAY_STATS", Kind::U16, 9057},
    {"XPC_WRITE_TIMEOUT_MULT", Kind::U16, 9045},
    {"XPC_WRITE_TIMEOUT_CONST", Kind::U16, 9047},
    {"XPC_TCP_PORT_NUMBER", Kind::U16, 9053},
    {"X25_DEBUG", Kind::U16, 9055},
    {"XPC_DISPLAY_FRAME_SIZES", Kind::Bit, kDisplayFrameSizes},
    {"XPC_ENH_FORMAT_OFF", Kind::Bit, kEnhFormatOff},
    {"XPC_SIGNAL_MSGS", Kind::Bit, kSignalMsgs},
    {"XPC_MAX_FRAME_SIZE", Kind::U16, 9051},
    {"XPC_LOW_POOL_LOGIC", Kind::Bit, kLowPoolLogic},
    {"XPC_DAEMON_DEBUG", Kind::Bit, kDaemonDebug},
    {"XPC_CONSOLE", Kind::Bit, kConsole},
};

// Writes by raw offset, so each table entry must match the position and width of its field in the
// segment. A change to the layout of Sds means changing the offsets too. The copies go through
// memcpy because some offsets, such as 8925, are odd.
void Store(Sds* sds, const Setting& s, uint32_t v) {
    auto* base = reinterpret_cast<uint8_t*>(sds);
    switch (s.kind) {
        case Kind::U8: {
            // Only the low byte is kept: a setting of 256 is stored as 0.
            const auto b = static_cast<uint8_t>(v);
            std::memcpy(base + s.where, &b, 1);
            break;
        }
        case Kind::U16: {
            // Only the low 16 bits are kept: 65537 is stored as 1.
            const auto w = static_cast<uint16_t>(v);
            std::memcpy(base + s.where, &w, 2);
            break;
        }
        case Kind::U32:
            std::memcpy(base + s.where, &v, 4);
            break;
        case Kind::Bit:
            // Only bit 0 of the value counts, so 1 and 3 set the flag while 0 and 2 clear it. The
            // other flags are kept.
            sds->flags = (v & 1) != 0 ? (sds->flags | s.where) : (sds->flags & ~s.where);
            break;
    }
}

// Zero selects the default and values from high upward are cut to high. With zero 4 and high 10, a
// setting of 0 gives 4, 7 stays 7 and 12 gives 10.
uint16_t Bounded(int32_t v, uint16_t zero, uint16_t high) {
    if (v == 0) return zero;
    return v >= high ? high : static_cast<uint16_t>(v);
}

}  // namespace

int32_t IniNumber(const char* name) {
    // A reader installed in the process takes the place of the core's lookup for every setting
    // read here.
    if (Proc().ini_number != nullptr) return Proc().ini_number(name);
    return CoreIniNumber(name);
}

void GetDebugVariables(bool only_if_changed) {
    Sds* sds = Proc().sds;
    Port* port = Proc().port;
    if (sds == nullptr) return;
    // Cut to 16 bits so that it compares equal to the counts kept in the port and the segment.
    const auto seq = static_cast<uint16_t>(CoreSettingsSeq());
    // The modem trace option of the port: only ever set here, never cleared.
    if (port != nullptr && (!only_if_changed || port->settings_seen != seq)) {
        if ((IniNumber("XPC_MODEM_IO") & 1) != 0) port->modem_options |= 0x80;
        port->settings_seen = seq;
    }
    if (only_if_changed && sds->settings_seq == seq) {
        // A check that finds nothing new still restarts the poll count.
        sds->polls_since_check = 0;
        return;
    }
    // This is the count taken before any value was read. If the settings change during the loop,
    // the next check sees a different count and reads them again.
    sds->settings_seq = seq;
    for (const Setting& s : kSettings)
        Store(sds, s, static_cast<uint32_t>(IniNumber(s.key)));
    // The key is phrased as a negative, so the stored value is inverted: 0 turns the hang-up log
    // on and any other value turns it off.
    sds->log_hangup = IniNumber("XPC_DONTLOGHANGUP") == 0 ? 1 : 0;
    // Scaled by 100 and then cut to 16 bits: 5 is stored as 500, but 656 gives 65600 and is stored
    // as 64.
    sds->rexmt_timer = static_cast<uint16_t>(IniNumber("XPC_REXMT_TIMER") * 100);
    const int32_t rw = IniNumber("XPC_DRIVER_RW_BUFSIZE");
    // Zero means 4096; other values are held between 1024 and 30720. So 500 gives 1024, 8192 stays
    // and 40000 gives 30720.
    sds->rw_bufsize =
        rw == 0 ? 4096u : (rw <= 1024 ? 1024u : (rw >= 30720 ? 30720u : static_cast<uint32_t>(rw)));
    sds->ack_threshold = Bounded(IniNumber("XPC_ACK_THRESHOLD"), 4, 10);
    sds->rcvpkt_buffering = Bounded(IniNumber("XPC_RCVPKT_BUFFERING"), 8, 10);
    // The setting is in tenths and the stored value is ten times that: 5 is stored as 50. The
    // first-response setting below is scaled the same way.
    sds->dtr_wait = static_cast<uint16_t>(IniNumber("XPC_DTR_WAIT_TENTHS") * 10);
    sds->first_response = static_cast<uint16_t>(IniNumber("XPC_FIRST_RESPONSE_TENTHS") * 10);
    const int32_t tick_min = IniNumber("XPC_POLL_TICK_MIN");
    // A setting of 0 is raised to a minimum of one tick.
    sds->poll_tick_min = static_cast<uint16_t>(tick_min == 0 ? 1 : tick_min);
    sds->polls_since_check = 0;
}

}  // namespace xpc
