// The hour's and the day's figures (posted as "Agent" statistics and logged per owner at each
// daily reload) and the billing record of each agent run on a server that bills.
#include "manager/statistics.h"

#include <cstring>

#include "common/bytes.h"
#include "common/ids.h"
#include "common/lists.h"
#include "common/time_util.h"
#include "manager/manager_state.h"
#include "vlcore/memory.h"
#include "vlcore/status.h"
#include "vlcore/task.h"

namespace skdr {
namespace {

constexpr char kFacility[] = "Agent";

// The billing record: fixed fields, then the owner, agent name and path with their NULs.
namespace bill {
constexpr uint16_t kBillingClass = 32;
constexpr uint16_t kRecordType = 5001;
// Byte offsets into a packed record: three two-byte text lengths at 273, 275 and 277, then the
// four-byte elapsed time at 279 and flags at 283. They are unaligned, so they are written with
// Put16 and Put32 and not through a struct.
constexpr size_t kOwnerLength = 273;
constexpr size_t kNameLength = 275;
constexpr size_t kPathLength = 277;
constexpr size_t kElapsed = 279;
constexpr size_t kFlags = 283;
constexpr size_t kTexts = 983;
constexpr size_t kFixed = 986;  // the fixed part and the three NULs
constexpr uint32_t kShared = 0x4;
constexpr uint32_t kNewMail = 0x2;
constexpr uint32_t kStatusNotZero = 0x1;
}  // namespace bill

void PostNumber(const char* name, uint32_t value) {
    uint8_t bytes[4];
    Put32(bytes, value);
    CoreStatUpdate(kFacility, name, 1, 0, bytes);
}

// The statistic is a text in whole seconds, and the rest is dropped: 1234 hundredths are posted as
// "12 Seconds".
void PostSeconds(const char* name, uint32_t hundredths) {
    char text[32];
    CoreFormatBounded(text, sizeof text, "%d Seconds", static_cast<int>(hundredths / 100));
    CoreStatUpdate(kFacility, name, 1, 1, text);
}

// Posts one set of figures under names made of period and figure, such as "Hourly.ScheduledRuns",
// so the hour and the day use the same code.
void PostFigures(const char* period, const RunStatistics& s) {
    struct Figure {
        const char* name;
        uint32_t value;
    };
    const Figure figures[] = {{"ScheduledRuns", s.scheduled_runs},
                              {"TriggeredRuns", s.triggered_runs},
                              {"UnsuccessfulRuns", s.unsuccessful_runs},
                              {"AccessDenials", s.access_denials}};
    char name[64];
    for (const Figure& f : figures) {
        CoreFormatBounded(name, sizeof name, "%s.%s", period, f.name);
        PostNumber(name, f.value);
    }
    CoreFormatBounded(name, sizeof name, "%s.UsedRunTime", period);
    PostSeconds(name, s.used_time);
}

// The statistic lines take a signed number, so a larger count is held at 0x7FFFFFFF and does not
// turn negative.
int Int(uint32_t v) {
    return static_cast<int>(v > 0x7FFFFFFF ? 0x7FFFFFFF : v);
}

}  // namespace

// The order matters: the hour must be added to the day before it is cleared, or its runs would be
// lost from the daily figures.
void PostHourlyStatistics() {
    ManagerBlock& m = *Manager().block;
    PostFigures("Hourly", m.hourly);
    m.daily.scheduled_runs += m.hourly.scheduled_runs;
    m.daily.triggered_runs += m.hourly.triggered_runs;
    m.daily.unsuccessful_runs += m.hourly.unsuccessful_runs;
    m.daily.access_denials += m.hourly.access_denials;
    m.daily.used_time += m.hourly.used_time;
    PostFigures("Daily", m.daily);
    m.hourly = RunStatistics{};
    // PercentLimitReached divides the used time by the seconds since this start, so the two must
    // be reset together.
    m.hourly.start = Now();
}

// Logs only what PostHourlyStatistics has already added to the day; figures of the running hour
// are not in the totals and go to the next day. The owners' counters are not reset here, as
// FreeOwnerStats removes the records themselves.
void LogDailyStatistics() {
    ManagerState& state = Manager();
    if (state.owners != nullptr) {
        for (const SkdrListNode* n = state.owners->first(); n != nullptr; n = n->next()) {
            const auto* o = static_cast<const SkdrOwnerStats*>(n);
            if (o->owner.get()[0] == '\0') continue;
            CoreLogMessage(msg::kOwnerDailyStatistics, 0, o->owner.get());
            CoreLogStatLine(msg::kOwnerScheduledRuns, 0, 0, o->scheduled_runs);
            CoreLogStatLine(msg::kOwnerTriggeredRuns, 0, 0, o->triggered_runs);
            CoreLogStatLine(msg::kOwnerErrors, 0, 0, o->errors);
            CoreLogStatLine(msg::kOwnerAccessDenials, 0, 0, o->access_denials);
            // Elapsed times are kept in hundredths and logged in whole seconds.
            CoreLogStatLine(msg::kOwnerElapsed, 0, 0, Int(o->elapsed / 100));
        }
    }
    ManagerBlock& m = *state.block;
    CoreLogMessage(msg::kDailyTotals, 0);
    CoreLogStatLine(msg::kDailyScheduledRuns, 0, 0, Int(m.daily.scheduled_runs));
    CoreLogStatLine(msg::kDailyTriggeredRuns, 0, 0, Int(m.daily.triggered_runs));
    CoreLogStatLine(msg::kDailyUnsuccessfulRuns, 0, 0, Int(m.daily.unsuccessful_runs));
    CoreLogStatLine(msg::kDailyAccessDenials, 0, 0, Int(m.daily.access_denials));
    CoreLogStatLine(msg::kDailyElapsed, 0, 0, Int(m.daily.used_time / 100));
    m.daily = RunStatistics{};
    m.daily.start = Now();
}

// Tasks point at these records without owning them, so ReleaseAllTasks has to come first: it marks
// the tasks still out for a run, and HandleRunStatus then leaves their owner_stats alone.
void FreeOwnerStats() {
    if (Manager().owners != nullptr) Manager().owners->Clear();
}

// Texts of 3, 5 and 8 bytes give 986 + 16 = 1002, the three NULs being part of the 986.
size_t BillingRecordSize(const char* owner, const char* name, const char* path) {
    return bill::kFixed + CoreStrLength(owner) + CoreStrLength(name) + CoreStrLength(path);
}

// size must come from BillingRecordSize for the same three texts, as the copies below are not
// checked against it. The zeroing also supplies the NULs after the texts and the fields not set
// here.
void FillBillingRecord(uint8_t* record, size_t size, const SkdrAgentTask* task,
                       const RunResult& result) {
    std::memset(record, 0, size);
    const char* texts[] = {task->owner.get(), task->name.get(), task->path.get()};
    const size_t lengths[] = {bill::kOwnerLength, bill::kNameLength, bill::kPathLength};
    size_t at = bill::kTexts;
    for (int i = 0; i < 3; ++i) {
        const uint16_t n = CoreStrLength(texts[i]);
        Put16(record + lengths[i], n);
        std::memcpy(record + at, texts[i], n);
        // An owner of 3 bytes takes 983 to 985 and its NUL 986, so the agent name starts at 987.
        at += n + 1u;  // and its NUL
    }
    Put32(record + bill::kElapsed, result.elapsed);
    uint32_t flags = 0;
    if ((task->flags & kTaskShared) != 0) flags |= bill::kShared;
    if ((task->flags & kTaskNewMailPending) != 0) flags |= bill::kNewMail;
    // The run ended with outcome 0 but may still carry a status, for instance when not all
    // documents were handled.
    if (result.status != 0) flags |= bill::kStatusNotZero;
    Put32(record + bill::kFlags, flags);
}

// Without memory the record is given up with a log message, and the handling of the run result
// goes on as usual.
void WriteBillingRecord(const SkdrAgentTask* task, const RunResult& result) {
    const size_t size = BillingRecordSize(task->owner.get(), task->name.get(), task->path.get());
    void* record = nullptr;
    CoreStatus status = CoreAllocStatus(static_cast<uint32_t>(size), &record);
    if (status != CORE_NOERROR) {
        CoreLogMessage(msg::kNoBillingMessage, status);
        return;
    }
    FillBillingRecord(static_cast<uint8_t*>(record), size, task, result);
    CoreBillingWrite(bill::kBillingClass, bill::kRecordType, static_cast<uint16_t>(size), record,
                     0);
    CoreFree(record);
}

}  // namespace skdr
