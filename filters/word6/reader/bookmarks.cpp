// Bookmarks as cross-reference targets around the text they cover: a begin record before
// the first character, an end record before the character behind the last; a range open
// where a frame begins ends there, and one begun inside a frame ends with it.
#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "le_bytes.h"
#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/run.h"
#include "pvx/stream.h"
#include "reader_state.h"
#include "structure.h"
#include "table_cache.h"
#include "word6_shared.h"

namespace word6::reader {
namespace codes = pvx::codes;
namespace {

// A record of the cache: the name (NUL-terminated, at most 43 characters), then the start
// and end positions.
constexpr int kRecord = 64;
constexpr int kNameArea = 44;
constexpr int kBegin = 1, kEnd = 2;

struct Event {
    int32_t position;
    int32_t index;
    bool operator<(const Event& o) const {
        return position != o.position ? position < o.position : index < o.index;
    }
};

struct BookmarkState {
    bool begun = false, ended = false;
    int frame = 0;  // 0 begun outside a frame, 1 inside one, -1 ended at a frame's edge
};

struct Bookmarks {
    TableCache cache;
    std::vector<BookmarkState> state;
    std::vector<Event> begins, ends;  // by position, then by table order
    size_t next_begin = 0, next_end = 0;
    std::set<int32_t> open;  // begun and not ended, in table order
    bool frame_open = false;
};
pvx::PerRun<Bookmarks> g_bookmarks;

void Target(int kind, int32_t index) {
    char record[kRecord] = {};
    g_bookmarks.Get().cache.ReadAt(kRecord * index, record, kRecord);
    record[kNameArea - 1] = '\0';
    pvx::CodeBegin(codes::CrossReference);
    pvx::ParamHexByteUs(kind);
    pvx::ParamDecWord(0);
    WriteIrTextUntil(record, ' ');
    WriteIrText("?");
    pvx::CodeEnd();
}

void Begin(int32_t i) {
    Bookmarks& b = g_bookmarks.Get();
    Target(kBegin, i);
    b.state[i].begun = true;
    b.state[i].frame = b.frame_open ? 1 : 0;
    if (!b.state[i].ended) b.open.insert(i);
}

void End(int32_t i) {
    Bookmarks& b = g_bookmarks.Get();
    Target(kEnd, i);
    b.state[i].ended = true;
    b.state[i].frame = -1;
    b.open.erase(i);
}

// Ends the open ranges of one frame state.
void EndOpen(int frame) {
    Bookmarks& b = g_bookmarks.Get();
    std::vector<int32_t> due;
    for (int32_t i : b.open)
        if (b.state[i].frame == frame) due.push_back(i);
    for (int32_t i : due)
        End(i);
}

}  // namespace

void LoadBookmarks(uint32_t names_at, uint32_t names_length, uint32_t starts_at,
                   uint32_t starts_length, uint32_t ends_at, uint32_t ends_length) {
    Bookmarks& b = g_bookmarks.Get();
    b = Bookmarks{};
    if (names_length == 0 || starts_length == 0 || ends_length == 0) return;
    const std::vector<uint8_t> names = ReadTable(names_at, names_length);
    const std::vector<uint8_t> starts = ReadTable(starts_at, starts_length);
    const std::vector<uint8_t> ends = ReadTable(ends_at, ends_length);
    // The names, each a length byte and its characters; one that runs past the table ends it.
    std::vector<std::vector<char>> list;
    for (size_t at = 2; at < names.size();) {
        size_t length = names[at];
        if (at + 1 + length > names.size()) break;
        list.emplace_back(names.begin() + static_cast<long>(at) + 1,
                          names.begin() + static_cast<long>(at + 1 + length));
        at += 1 + length;
    }
    const size_t n = list.size();
    const int32_t fcMin = Doc().fcMin;
    b.cache.Open(1024);
    for (size_t k = 0; k < n; ++k) {
        const size_t start_at = 4 * k, index_at = 4 * (n + 1) + 4 * k;
        if (index_at + 2 > starts.size()) break;
        const size_t end_index = U16(&starts[index_at]);
        // An end outside the end table drops the bookmark.
        if (4 * end_index + 4 > ends.size()) continue;
        // Offsets from the file wrap as the file's 32-bit positions do, never overflow.
        const auto start =
            static_cast<int32_t>(U32(&starts[start_at]) + static_cast<uint32_t>(fcMin));
        const auto end =
            static_cast<int32_t>(U32(&ends[4 * end_index]) + static_cast<uint32_t>(fcMin));
        char record[kRecord] = {};
        if (!list[k].empty())
            std::memcpy(record, list[k].data(), std::min<size_t>(list[k].size(), kNameArea - 1));
        const auto index = static_cast<int32_t>(b.state.size());
        b.cache.Append(record, kRecord);
        b.state.emplace_back();
        b.begins.push_back({start, index});
        b.ends.push_back({end, index});
    }
    std::sort(b.begins.begin(), b.begins.end());
    std::sort(b.ends.begin(), b.ends.end());
}

void CloseBookmarkTable() {
    Bookmarks& b = g_bookmarks.Get();
    b.cache.Close();
    b.state.clear();
    b.begins.clear();
    b.ends.clear();
    b.open.clear();
}

int WriteBookmarksAt(int32_t a) {
    Bookmarks& b = g_bookmarks.Get();
    std::vector<int32_t> due;
    for (; b.next_begin < b.begins.size() && b.begins[b.next_begin].position < a; ++b.next_begin)
        if (!b.state[b.begins[b.next_begin].index].begun)
            due.push_back(b.begins[b.next_begin].index);
    std::sort(due.begin(), due.end());
    for (int32_t i : due)
        Begin(i);
    const bool began = !due.empty();
    due.clear();
    for (; b.next_end < b.ends.size() && b.ends[b.next_end].position < a; ++b.next_end)
        if (!b.state[b.ends[b.next_end].index].ended) due.push_back(b.ends[b.next_end].index);
    std::sort(due.begin(), due.end());
    for (int32_t i : due)
        End(i);
    return began || !due.empty() ? 1 : 0;
}

void CloseBookmarksBeforeFrame() {
    EndOpen(0);
    g_bookmarks.Get().frame_open = true;
}

void CloseBookmarksAfterFrame() {
    EndOpen(1);
    g_bookmarks.Get().frame_open = false;
}

void CloseOpenBookmarks() {
    Bookmarks& b = g_bookmarks.Get();
    const auto n = static_cast<int32_t>(b.state.size());
    for (int32_t i = 0; i < n; ++i)
        if (!b.state[i].begun) Begin(i);
    for (int32_t i = 0; i < n; ++i)
        if (!b.state[i].ended) End(i);
}

}  // namespace word6::reader
