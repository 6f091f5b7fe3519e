/*
 * Keeps the table of advertised services, shared under one mutex by the request loop and the
 * sending of responses. AddToSapTable finds or makes an entry, growing the table when no slot is
 * free, while ShutdownService only marks one as going down; a change by either is followed by a
 * recount and a signal to the broadcaster's event. Entries are freed later, in SendPackets. The
 * mutex is not recursive, so code that already holds it must call GrowLocked, not GrowTable.
 */
#include <cerrno>
#include <cstring>
#include <new>

#include "daemon.h"

namespace sapd {
namespace {

constexpr DebugLog::Need kAll = DebugLog::Need::All;

void CopyName(char* to, const char* from) {
    // At most 48 characters; the entry was zeroed, so a shorter name stays NUL-padded.
    for (size_t i = 0; i < kNameSize && from[i] != '\0'; ++i)
        to[i] = from[i];
}

}  // namespace

void SapTable::Recount() {
    size_t in_use = 0;
    size_t active = 0;
    for (const SapEntry& e : entries) {
        if (e.in_use == 0) continue;
        ++in_use;
        if (e.going_down == 0) ++active;
    }
    // The casts lose nothing, as GrowLocked keeps the table to 65535 entries at most.
    in_use_count = static_cast<uint16_t>(in_use);
    active_count = static_cast<uint16_t>(active);
}

bool SapTable::SameService(const SapEntry& e, const char* name, const uint8_t* type) const {
    // Entries going down match too, which lets a new advertisement revive one. The comparison ends
    // at a NUL or after 48 characters, so a name without a NUL is not overrun.
    return e.in_use != 0 && std::memcmp(e.type, type, 2) == 0 &&
           std::strncmp(e.name, name, kNameSize) == 0;
}

// Called with the table's mutex held (and at start, before any thread runs).
static uint32_t GrowLocked(SapDaemon& d) {
    d.log.Line(kAll, "GrowTable", "Enter");
    SapTable& t = d.table;
    const bool first = t.entries.empty();
    const size_t size = first ? SapTable::kFirstSize : t.entries.size() + 1;
    if (size > SapTable::kMaxSize) {
        d.log.Value(kAll, "GrowTable",
                    first ? "GlobalAlloc Failed, Error" : "GlobalReAlloc Failed, Error", ENOMEM);
        return kTableMemory;
    }
    try {
        // Growing may move the entries, so no pointer or reference into them may be kept across
        // this call. If memory runs out, the vector stays as it was.
        t.entries.resize(size, SapEntry{});
    } catch (const std::bad_alloc&) {
        d.log.Value(kAll, "GrowTable",
                    first ? "GlobalAlloc Failed, Error" : "GlobalReAlloc Failed, Error", ENOMEM);
        return kTableMemory;
    }
    return kOk;
}

uint32_t GrowTable(SapDaemon& d) {
    std::lock_guard<std::mutex> hold(d.table.mutex);
    return GrowLocked(d);
}

uint32_t AddToSapTable(SapDaemon& d, const char* name, const uint8_t* type,
                       const uint8_t* address) {
    std::lock_guard<std::mutex> hold(d.table.mutex);
    d.log.Line(kAll, "AddToSapTable", "enter");
    SapTable& t = d.table;
    SapEntry* entry = nullptr;
    size_t free_index = t.entries.size();
    for (size_t i = 0; i < t.entries.size(); ++i) {
        if (t.SameService(t.entries[i], name, type)) {
            entry = &t.entries[i];
            break;
        }
        // The last free slot wins: in an empty table of 10 the first service takes index 9 and the
        // next index 8. An index equal to the size means that no slot is free.
        if (t.entries[i].in_use == 0) free_index = i;
    }
    if (entry == nullptr) {
        if (free_index == t.entries.size()) {
            uint32_t grown = GrowLocked(d);
            if (grown != kOk) return grown;
            // With 10 entries all in use, the table grows to 11 and the new entry is index 10.
            free_index = t.entries.size() - 1;
        }
        entry = &t.entries[free_index];
        d.log.Line(kAll, "AddToSapTable", "Incremented in-use count");
    }
    // A service found again gets its new address and is no longer going down.
    std::memset(entry, 0, sizeof *entry);
    entry->in_use = 1;
    CopyName(entry->name, name);
    std::memcpy(entry->type, type, 2);
    std::memcpy(entry->address, address, kAddressSize);
    t.Recount();
    d.broadcaster_event.Set();
    d.log.Line(kAll, "AddToSapTable", "exit");
    return kOk;
}

uint32_t ShutdownService(SapDaemon& d, const char* name, const uint8_t* type) {
    std::lock_guard<std::mutex> hold(d.table.mutex);
    d.log.Line(kAll, "ShutdownService", "Enter");
    SapTable& t = d.table;
    for (SapEntry& e : t.entries) {
        if (!t.SameService(e, name, type)) continue;
        // Withdrawn once is withdrawn: the entry waits for its last broadcast.
        if (e.going_down == 0) {
            // A repeated withdrawal skips this block, so it neither recounts nor wakes the
            // broadcaster again.
            e.going_down = 1;
            t.Recount();
            d.broadcaster_event.Set();
        }
        d.log.Line(kAll, "ShutdownService", "Exit");
        return kOk;
    }
    d.log.Line(kAll, "ShutdownService", "Service Not Found");
    return kServiceNotFound;
}

uint16_t ActiveCount(SapDaemon& d) {
    std::lock_guard<std::mutex> hold(d.table.mutex);
    return d.table.active_count;
}

uint16_t InUseCount(SapDaemon& d) {
    std::lock_guard<std::mutex> hold(d.table.mutex);
    return d.table.in_use_count;
}

}  // namespace sapd
