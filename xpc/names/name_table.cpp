// The NAME table: u32 capacity, u32 entry count, then the one entry: the time of its last
// update, the peer's service mask, a word left alone, the lengths of both texts plus 1, the
// word 1 and both texts with their terminators.
#include "names/name_table.h"

#include <cstdio>
#include <cstring>

#include "driver.h"
#include "names/names.h"
#include "vlcore/memory.h"
#include "vlcore/network.h"
#include "vlcore/timedate.h"

namespace xpc {
namespace {

// Keeps one entry about the peer in a shared memory block, as raw bytes at these offsets.
// NameTable_Make gives the block's handle to the core port, and the reading and updating calls
// find it again through Table; without a block they change nothing and give 0 or empty texts. The
// entry count decides whether the texts exist. The second text has no fixed place, as it follows
// the first one's NUL.
constexpr uint32_t kCount = 4, kTime = 8, kMask = 16, kLength1 = 22, kLength2 = 24, kOne = 26,
                   kTexts = 28;

// Null stands for a missing port or handle, a failed lock or a block that is too small. The
// pointer must not be used after NameTable_Free.
uint8_t* Table() {
    if (Proc().port == nullptr) return nullptr;
    const CoreHandle h = CoreNameTable(Proc().port->core_port);
    if (h == 0 || CoreHandleSize(h) < kNameTableSize) return nullptr;
    auto* p = static_cast<uint8_t*>(CoreHandleLock(h));
    if (p != nullptr) CoreHandleUnlock(h);  // a machine-wide block stays where it is
    return p;
}

template <class T>
void Put(uint8_t* t, uint32_t at, T v) {
    std::memcpy(t + at, &v, sizeof v);
}
template <class T>
T Get(const uint8_t* t, uint32_t at) {
    T v{};
    std::memcpy(&v, t + at, sizeof v);
    return v;
}

void Stamp(uint8_t* t) {
    TIMEDATE now{};
    CoreTimeNow(&now);
    std::memcpy(t + kTime, &now, sizeof now);
}

// A text of at most most characters out of room bytes (not necessarily terminated).
size_t Bounded(const char* text, uint32_t room, uint32_t most) {
    return text == nullptr ? 0 : strnlen(text, room < most ? room : most);
}

// Both lengths must already be bounded by the caller. They are stored with the NUL: texts of 5 and
// 1 characters give 6 and 2, the first at offsets 28 to 33, the second at 34 to 35.
void Write(uint8_t* t, const char* name, size_t n1, const char* second, size_t n2) {
    Put<uint16_t>(t, kLength1, static_cast<uint16_t>(n1 + 1));
    Put<uint16_t>(t, kLength2, static_cast<uint16_t>(n2 + 1));
    Put<uint16_t>(t, kOne, 1);
    if (n1 > 0) std::memcpy(t + kTexts, name, n1);
    t[kTexts + n1] = 0;
    if (n2 > 0) std::memcpy(t + kTexts + n1 + 1, second, n2);
    t[kTexts + n1 + 1 + n2] = 0;
}

}  // namespace

uint16_t NameTable_Make() {
    CoreHandle h = 0;
    const uint16_t status = CoreHandleAllocShared(kNameTableType, kNameTableSize, &h);
    if (status != 0) return status;
    auto* t = static_cast<uint8_t*>(CoreHandleLock(h));
    if (t != nullptr) {
        std::memset(t, 0, kNameTableSize);
        Put<uint32_t>(t, 0, 8);
        CoreHandleUnlock(h);
    }
    CoreSetNameTable(Proc().port->core_port, h);
    return 0;
}

// Zeroing the core's handle makes Table return null afterwards instead of reaching for freed
// memory.
void NameTable_Free() {
    const CoreHandle h = CoreNameTable(Proc().port->core_port);
    if (h != 0) CoreHandleFree(h);
    CoreSetNameTable(Proc().port->core_port, 0);
}

void NameTable_SetPeer(const char* name, uint32_t name_room, const char* second,
                       uint32_t second_room, uint32_t mask) {
    uint8_t* t = Table();
    if (t == nullptr) return;
    Write(t, name, Bounded(name, name_room, kNameMost), second,
          Bounded(second, second_room, kSecondMost));
    Put<uint32_t>(t, kMask, mask);
    Stamp(t);
    Put<uint32_t>(t, kCount, 1);
}

void NameTable_SetName(const char* name, uint32_t room) {
    uint8_t* t = Table();
    if (t == nullptr) return;
    char second[kSecondMost + 1] = {};
    char old[kNameMost + 1] = {};
    // The second text is saved first, because a name of another length moves its start. Without an
    // entry it comes back empty.
    NameTable_Texts(old, sizeof old, second, sizeof second);
    Write(t, name, Bounded(name, room, kNameMost), second, std::strlen(second));
    Stamp(t);
    Put<uint32_t>(t, kCount, 1);
}

// Leaves the entry count alone, so a mask that arrives without an entry does not create one.
void NameTable_SetMask(uint32_t mask) {
    uint8_t* t = Table();
    if (t == nullptr) return;
    Put<uint32_t>(t, kMask, mask);
    Stamp(t);
}

// Only the count changes: NameTable_Mask goes on returning the old mask, while NameTable_Texts
// gives empty texts.
void NameTable_Clear() {
    if (uint8_t* t = Table(); t != nullptr) Put<uint32_t>(t, kCount, 0);
}

uint32_t NameTable_Mask() {
    const uint8_t* t = Table();
    return t != nullptr ? Get<uint32_t>(t, kMask) : 0;
}

uint32_t NameTable_Count() {
    const uint8_t* t = Table();
    return t != nullptr ? Get<uint32_t>(t, kCount) : 0;
}

void NameTable_Texts(char* name, uint32_t name_size, char* second, uint32_t second_size) {
    if (name_size > 0) name[0] = 0;
    if (second_size > 0) second[0] = 0;
    const uint8_t* t = Table();
    if (t == nullptr || Get<uint32_t>(t, kCount) == 0) return;
    const uint16_t l1 = Get<uint16_t>(t, kLength1), l2 = Get<uint16_t>(t, kLength2);
    // A length of 0 or above its limit leaves both outputs empty. The limits also keep the reads
    // within 28 + 256 + 61 = 345 of the block's 856 bytes.
    if (l1 == 0 || l1 > kNameMost + 1 || l2 == 0 || l2 > kSecondMost + 1) return;
    const auto* first = reinterpret_cast<const char*>(t + kTexts);
    std::snprintf(name, name_size, "%.*s", static_cast<int>(l1 - 1), first);
    std::snprintf(second, second_size, "%.*s", static_cast<int>(l2 - 1), first + l1);
}

}  // namespace xpc
