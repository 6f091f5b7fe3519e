// The scheduler's settings of vorlin.ini.
#include "common/ids.h"
#include "manager/manager.h"
#include "manager/manager_state.h"
#include "vlcore/task.h"

namespace skdr {
namespace {

constexpr int32_t kMinInterval = 1;
constexpr int32_t kMaxInterval = 60;

// Builds a mask with bit 0 for day 1 up to bit 6 for day 7. The old mask stays when neither
// setting has a text, when a character is bad or when no day is named.
void ReadWeekendDays(ManagerBlock& m) {
    char text[16] = "";
    if (CoreIniText("Skdr_WeekendDays", text, 15) == 0 &&
        CoreIniText("SkedrinWeekendDays", text, 15) == 0)
        return;
    uint16_t mask = 0;
    for (int i = 0; i < 16 && text[i] != '\0'; ++i) {
        const char c = text[i];
        if (c == ' ' || c == ',') continue;
        const int day = c - '0';
        if (day < 1 || day > 7) {
            CoreLogMessage(msg::kBadWeekendDays, 0);
            return;
        }
        // "1,7" gives 0x01 | 0x40 = 0x41, and so does "17", as the separators are optional.
        mask = static_cast<uint16_t>(mask | (1u << (day - 1)));
    }
    if (mask != 0) m.weekend_days = mask;
}

}  // namespace

void ReadIniSettings() {
    ManagerBlock& m = *Manager().block;
    ReadWeekendDays(m);
    char present[16];
    // The text is asked for first to tell a missing entry, which leaves the interval alone, from a
    // present 0 or 61, which is logged and becomes 1.
    if (CoreIniText("SkedrinSchedulingInterval", present, 15) != 0) {
        const int32_t interval = CoreIniNumber("SkedrinSchedulingInterval");
        if (interval < kMinInterval || interval > kMaxInterval) {
            CoreLogMessage(msg::kBadInterval, 0, kMinInterval, kMaxInterval);
            m.interval = 1;
        } else {
            m.interval = interval;
        }
    }
    const int32_t mail_delay = CoreIniNumber("Skdr_NewMailEventDelay");
    m.new_mail_delay = mail_delay == 0 ? 1 : mail_delay;
    // Has no default, unlike its neighbours: with 0, only the event delay holds back a new mail
    // agent in ComputeNextRunTime.
    m.new_mail_min_interval = CoreIniNumber("Skdr_NewMailAgentMinInterval");
    const int32_t update_delay = CoreIniNumber("Skdr_DocUpdateEventDelay");
    m.doc_update_delay = update_delay == 0 ? 5 : update_delay;
    const int32_t update_interval = CoreIniNumber("Skdr_DocUpdateAgentMinInterval");
    m.doc_update_min_interval = update_interval == 0 ? 30 : update_interval;
    uint32_t flags = 0;
    // If the flags cannot be read, the server counts as one that does not bill.
    m.billing = CoreServerConfigFlags(&flags) == 0 && (flags & 0x20) != 0 ? 1 : 0;
}

}  // namespace skdr
