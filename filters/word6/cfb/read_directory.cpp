// The directory of a compound file being read: entries through the directory stream, names
// looked up in the tree of an entry's children or in directory order, and the two opens.
#include <cstring>

#include "pvx/memory.h"
#include "read_state.h"

namespace cfb {
namespace detail {

int64_t EntryCount(const ReadFile& f) {
    const ReadStream* d = StreamAt(f.dir_stream);
    return d == nullptr ? 0 : d->size / kEntrySize;
}

bool ReadEntry(ReadFile& f, int64_t index, uint8_t* entry) {
    if (index < 0 || index >= EntryCount(f)) return false;
    CfbReadSeek(f.dir_stream, index * kEntrySize);
    return CfbReadBytes(f.dir_stream, entry, kEntrySize) == kEntrySize;
}

int64_t FindSibling(ReadFile& f, int32_t first, const char* name) {
    const int64_t count = EntryCount(f);
    if (first < 0 || first >= count) return -1;
    // Depth first, each entry once: its own name, then the tree of its left sibling, then
    // that of its right. Numbers outside the directory are passed over.
    auto* seen = static_cast<uint8_t*>(pvx::MemAlloc(static_cast<size_t>(count / 8 + 1)));
    auto* stack = static_cast<int32_t*>(pvx::MemAlloc(static_cast<size_t>(count) * 4));
    int64_t found = -1;
    if (seen == nullptr || stack == nullptr) found = -2;
    int64_t depth = 0;
    auto push = [&](int32_t e) {
        if (e < 0 || e >= count || (seen[e / 8] & (1 << (e % 8))) != 0) return;
        seen[e / 8] = static_cast<uint8_t>(seen[e / 8] | 1 << (e % 8));
        stack[depth++] = e;
    };
    if (found == -1) push(first);
    uint8_t entry[kEntrySize];
    while (found == -1 && depth > 0) {
        int32_t e = stack[--depth];
        if (!ReadEntry(f, e, entry)) continue;
        if (NameEquals(entry, name)) {
            found = e;
            break;
        }
        push(GetId(entry + kEntRight));
        push(GetId(entry + kEntLeft));
    }
    pvx::MemFree(seen);
    pvx::MemFree(stack);
    return found;
}

int64_t FindInOrder(ReadFile& f, const char* name) {
    const int64_t count = EntryCount(f);
    uint8_t entry[kEntrySize];
    for (int64_t i = 0; i < count; ++i) {
        if (ReadEntry(f, i, entry) && NameEquals(entry, name)) return i;
    }
    return -1;
}

}  // namespace detail

using namespace detail;

namespace {

// The child of the root entry, where every search starts; -1 when there is none.
int32_t RootChild(ReadFile& f) {
    uint8_t root[kEntrySize];
    return ReadEntry(f, 0, root) ? GetId(root + kEntChild) : kNoEntry;
}

// Opens the stream of entry index in a free slot. The slot, or -1: no free slot is reported
// with no_slot_code (0: not at all), a chain cache that cannot be had with cache_code.
int OpenEntry(int file, int64_t index, int no_slot_code, int cache_code) {
    ReadFile& f = State().files[file];
    uint8_t entry[kEntrySize];
    if (!ReadEntry(f, index, entry)) return Report(f, 9);
    int slot = FreeStream();
    if (slot < 0) return no_slot_code == 0 ? -1 : Report(f, no_slot_code);
    int code = OpenStreamSlot(file, slot, GetId(entry + kEntStart), Get32(entry + kEntSize), false);
    if (code != 0) return Report(f, code == 8 ? 8 : cache_code);
    return slot;
}

}  // namespace

int CfbReadOpenStream(int file, const char* name) {
    ReadFile* f = FileAt(file);
    if (f == nullptr || name == nullptr) return -1;
    // The root storage's own stream comes first: an embedded object's stream of the same
    // name, stored earlier, never stands in for the document's.
    int64_t index = FindSibling(*f, RootChild(*f), name);
    if (index == -1) index = FindInOrder(*f, name);
    if (index == -2) return Report(*f, 8);
    if (index < 0) return Report(*f, 9);
    return OpenEntry(file, index, 5, 5);
}

int CfbReadFindStream(int file, const char* path) {
    ReadFile* f = FileAt(file);
    if (f == nullptr || path == nullptr) return -1;
    int32_t child = RootChild(*f);
    int64_t found = -1;
    uint8_t entry[kEntrySize];
    for (const char* name = path; *name != '\0'; name += std::strlen(name) + 1) {
        found = FindSibling(*f, child, name);
        if (found == -2) return Report(*f, 8);
        if (found < 0 || !ReadEntry(*f, found, entry)) return -1;
        child = GetId(entry + kEntChild);
    }
    if (found < 0) return -1;
    return OpenEntry(file, found, 0, 8);
}

int CfbReadEntryCount(int file) {
    ReadFile* f = FileAt(file);
    if (f == nullptr) return -1;
    return static_cast<int>(std::min<int64_t>(EntryCount(*f), INT32_MAX));
}

int CfbReadEntryAt(int file, int index, CfbEntry& out) {
    ReadFile* f = FileAt(file);
    uint8_t entry[kEntrySize];
    if (f == nullptr || !ReadEntry(*f, index, entry)) return -1;
    for (int i = 0; i < kEntNameUnits; ++i)
        out.name[i] = Get16(entry + kEntName + 2 * i);
    out.name_units = NameUnits(entry);
    out.type = entry[kEntType];
    out.left = GetId(entry + kEntLeft);
    out.right = GetId(entry + kEntRight);
    out.child = GetId(entry + kEntChild);
    out.start = GetId(entry + kEntStart);
    out.size = Get32(entry + kEntSize);
    return 0;
}

}  // namespace cfb
