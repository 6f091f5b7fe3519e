// This server's record in the directory view "$Servers": control parameters, windows and the
// access lists.
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/ids.h"
#include "common/shared_layout.h"
#include "common/time_util.h"
#include "manager/manager.h"
#include "manager/manager_state.h"
#include "vlcore/directory.h"
#include "vlcore/items.h"
#include "vlcore/memory.h"
#include "vlcore/status.h"
#include "vlcore/task.h"

namespace skdr {
namespace {

// The items asked for, in this order.
enum Item : uint16_t {
    // Each value is the position of its name in kItemNames, so the two must keep the same order:
    // kCreateAccessItem is 11, and the six access lists fill 11 to 16, which makes the count 17.
    kReloadTime = 0,
    kStartTime,
    kEndTime,
    kConcurrentAgents,
    kMaxExecution,
    kPercentTime,
    kMaxStartTime,
    kMaxEndTime,
    kMaxConcurrentAgents,
    kMaxMaxExecution,
    kMaxPercentTime,
    kCreateAccessItem,  // to kDenyAccessItem: the six access lists
    kItemCount = 17
};

constexpr char kItemNames[] =
    "ReloadTime\0StartTime\0EndTime\0ConcurrentAgents\0MaxExecution\0PercentTime\0"
    "MaxStartTime\0MaxEndTime\0MaxConcurrentAgents\0MaxMaxExecution\0MaxPercentTime\0"
    "CreateAccess\0PrivateList\0RestrictedList\0UnrestrictedList\0AllowAccess\0DenyAccess";

// Reads the time of day of one item. On false *out is untouched, so the block keeps the value it
// had when an item is missing, has another type or is too short. The 10 bytes are the two-byte
// type word and a TIMEDATE.
bool TimeItem(const void* match, uint16_t item, TIMEDATE* out, bool end) {
    uint16_t type = 0, length = 0;
    const auto* v = static_cast<const uint8_t*>(CoreLookupItemValue(match, item, &type, &length));
    if (v == nullptr || type != CORE_TYPE_TIME || length < 10) return false;
    const TIMEDATE t = GetTime(v + 2);
    const uint32_t tod = CoreTimeOfDayValue(&t);
    // Midnight as an end would come before any start of the same day, so it becomes the latest
    // time instead.
    if (end && tod == 0)
        *out = Latest();
    else
        CoreTimeFromTimeOfDay(CORE_ANY_DATE, tod, out);
    return true;
}

// Same contract as TimeItem for a missing or mistyped item: false, and the caller must not use
// *out.
bool NumberItem(const void* match, uint16_t item, int32_t* out) {
    uint16_t type = 0, length = 0;
    const auto* v = static_cast<const uint8_t*>(CoreLookupItemValue(match, item, &type, &length));
    if (v == nullptr || type != CORE_TYPE_NUMBER || length < 10) return false;
    NUMBER n;
    // Copied out because the number lies two bytes into the value and need not be aligned for a
    // NUMBER.
    std::memcpy(&n, v + 2, sizeof n);
    return CoreNumberToInt(&n, out) == CORE_NOERROR;
}

int32_t Clamp(int32_t v, int32_t low, int32_t high) {
    return v < low ? low : (v > high ? high : v);
}

void ReadParameters(const void* match, ManagerBlock& b) {
    TimeItem(match, kReloadTime, &b.reload_time_of_day, false);
    TimeItem(match, kStartTime, &b.day_window[0], false);
    TimeItem(match, kEndTime, &b.day_window[1], true);
    TimeItem(match, kMaxStartTime, &b.night_window[0], false);
    TimeItem(match, kMaxEndTime, &b.night_window[1], true);
    int32_t v;
    // The concurrency is held within 1 to 10: 0 is read as 1, and 25 as 10.
    if (NumberItem(match, kConcurrentAgents, &v)) b.daytime.concurrency = Clamp(v, 1, 10);
    if (NumberItem(match, kMaxConcurrentAgents, &v)) b.nighttime.concurrency = Clamp(v, 1, 10);
    // Only a negative limit is replaced, by 10 minutes; 0 is stored as it stands.
    if (NumberItem(match, kMaxExecution, &v)) b.daytime.max_minutes = v < 0 ? 10 : v;
    if (NumberItem(match, kMaxMaxExecution, &v)) b.nighttime.max_minutes = v < 0 ? 10 : v;
    if (NumberItem(match, kPercentTime, &v)) b.daytime.max_percent = Clamp(v, 0, 90);
    if (NumberItem(match, kMaxPercentTime, &v)) b.nighttime.max_percent = Clamp(v, 0, 90);
}

// The whole list of the item, re-made as an unprefixed text list from its entries (a text
// item is a list of one); empty when missing or not whole.
std::string WholeList(const void* match, uint16_t item) {
    uint16_t type = 0, length = 0;
    const void* v = CoreLookupItemValue(match, item, &type, &length);
    if (v == nullptr || length <= 2) return {};
    std::string entries_text;
    std::string lengths;
    uint16_t count = 0;
    // Lengths and texts are gathered apart because a text list holds its count, then the lengths,
    // then the texts run together. "Ann" and "Bob C" give count 2, lengths 3 and 5 and "AnnBob C":
    // 2 + 4 + 8 = 14 bytes.
    auto add = [&](const char* text, uint16_t n) {
        char b[2];
        Put16(b, n);
        lengths.append(b, 2);
        entries_text.append(text, n);
        ++count;
    };
    if (type == CORE_TYPE_TEXT) {
        add(static_cast<const char*>(v) + 2, static_cast<uint16_t>(length - 2));
    } else if (type == CORE_TYPE_TEXT_LIST) {
        const uint16_t n = CoreListCount(v, 1);
        for (uint16_t i = 0; i < n; ++i) {
            const char* text = nullptr;
            uint16_t len = 0;
            if (CoreListGetEntry(v, 1, i, &text, &len) != CORE_NOERROR) return {};
            add(text, len);
        }
    } else {
        return {};
    }
    std::string list(2, '\0');
    Put16(list.data(), count);
    return list + lengths + entries_text;
}

}  // namespace

// Joins the entries with commas into one bounded text. It stops at the first entry that no longer
// fits, so an entry is never cut, but the tail of a long list is missing here; WholeList keeps it.
void JoinListText(const void* match, uint16_t item, char destination[257]) {
    destination[0] = '\0';
    uint16_t type = 0, length = 0;
    if (CoreLookupItemValue(match, item, &type, &length) == nullptr || length <= 2) return;
    size_t used = 0;
    char entry[256];
    for (uint16_t i = 0; CoreLookupListText(match, item, i, entry, 255) == CORE_NOERROR; ++i) {
        const size_t n = std::strlen(entry);
        // With 250 characters used, an entry of 4 fits (250 + 4 + 2 = 256) and one of 5 ends the
        // loop.
        if (used + n + 2 > 256) break;  // with the separator and the NUL
        if (used != 0) destination[used++] = ',';
        std::memcpy(destination + used, entry, n);
        used += n;
        destination[used] = '\0';
    }
    CoreStrTrim(destination);
}

// Returns 1 when the record was read or is known to be current, and 0 when the lookup failed or
// found no record. *changed is set to 1 only when values were actually read again.
int ReadServerRecord(int* changed) {
    ManagerState& m = Manager();
    ManagerBlock& b = *m.block;
    if (changed != nullptr) *changed = 0;
    TIMEDATE stamp{};
    const bool have_stamp = CoreDirectoryStamp(&stamp) == CORE_NOERROR;
    // An unchanged directory stamp saves the lookup. A block that still has the earliest stamp has
    // not read a record under a stamp yet, so it goes on to the lookup.
    if (have_stamp && !IsEarliest(b.directory_stamp) &&
        CoreTimeCompare(&stamp, &b.directory_stamp) == 0)
        return 1;
    // Held until the function returns, so it covers both the lookup and the rewriting of the list
    // texts below.
    SharedLock lock(InfoLock(m.info), true);
    CoreHandle result = 0;
    CoreStatus status =
        CoreDirectoryLookup(nullptr, 0, 1, "$Servers", kItemCount, kItemNames, &result);
    if (status != CORE_NOERROR) {
        if (b.in_process == 0) CoreLogMessage(msg::kServerRecordError, status, b.server_name);
        return 0;
    }
    const void* base = CoreHandleLock(result);
    uint16_t matches = 0;
    const void* name = CoreLookupFirstMatch(base, nullptr, &matches);
    // Only the first match is used, even if the view holds several records for this server.
    const void* match =
        name != nullptr && matches > 0 ? CoreLookupNextMatch(base, name, nullptr) : nullptr;
    int read = 0;
    if (match == nullptr) {
        if (b.in_process == 0) CoreLogMessage(msg::kNoServerRecord, 0, b.server_name);
    } else {
        read = 1;
        // This stamp was taken before the lookup, so a directory change made in between shows as a
        // difference at the next call. It is stored only when a record was found, so a failed read
        // is tried again.
        if (have_stamp) b.directory_stamp = stamp;
        if (changed != nullptr) *changed = 1;
        // In process the parameters of the block are left alone, while the access lists below are
        // still refreshed.
        if (b.in_process == 0) ReadParameters(match, b);
        for (int list = 0; list < kAccessListCount; ++list) {
            const auto item = static_cast<uint16_t>(kCreateAccessItem + list);
            // Each list is kept in two forms: the joined text, which may be short of its last
            // entries, and the whole list. List 2, for example, is item 13, "RestrictedList".
            JoinListText(match, item, InfoListText(m.info, static_cast<AccessList>(list)));
            SetAccessListBytes(m.lists, static_cast<AccessList>(list), WholeList(match, item));
        }
    }
    // match points into this memory, so all items must have been read before the unlock.
    CoreHandleUnlock(result);
    CoreHandleFree(result);
    return read;
}

}  // namespace skdr
