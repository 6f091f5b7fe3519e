/*
 * Collects bookmarks in the writer state while the text is written, then turns them into three
 * tables in the stream. A map from the lower-cased name to an index finds the record again when
 * its end is met. WriteBookmarkTables closes what is still open and needs the final fc_min and
 * fc_mac, so it belongs after the text.
 */
#include "writer/bookmarks.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "writer/document_stream.h"
#include "writer/writer_state.h"

namespace word6::writer {
namespace {

constexpr size_t kMostName = 40;

std::string Key(const std::string& name) {
    std::string key = name;
    for (char& ch : key) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return key;
}

// The pointer goes into the bookmarks vector, so it must not be kept across an Add, which may move
// the records.
BookmarkRecord* Find(const std::string& name) {
    WriterState& w = W();
    auto it = w.bookmark_numbers.find(Key(name));
    return it == w.bookmark_numbers.end() ? nullptr : &w.bookmarks[static_cast<size_t>(it->second)];
}

void Add(const std::string& name, int32_t first, int32_t limit) {
    WriterState& w = W();
    // The record keeps 40 characters; it is found by the name it was given.
    w.bookmark_numbers.emplace(Key(name), static_cast<int>(w.bookmarks.size()));
    w.bookmarks.push_back({name.substr(0, kMostName), first, limit});
}

}  // namespace

// A limit of -1 marks the bookmark as open; BookmarkEnd fills it once and ignores later ends and
// unknown names.
void BookmarkStart(const std::string& name, int32_t position) {
    if (Find(name) == nullptr) Add(name, position, -1);
}

void BookmarkEnd(const std::string& name, int32_t position) {
    BookmarkRecord* b = Find(name);
    if (b != nullptr && b->limit == -1) b->limit = position;
}

void BookmarkPoint(const std::string& name, int32_t position) {
    if (Find(name) == nullptr) Add(name, position, position);
}

void WriteBookmarkTables() {
    WriterState& w = W();
    std::vector<BookmarkRecord>& marks = w.bookmarks;
    const size_t n = marks.size();
    if (n == 0) return;
    FibRecord& f = w.fib;
    // A mark with one side missing becomes a point: first 120 and limit -1 give 120 and 120.
    for (BookmarkRecord& b : marks) {
        if (b.first == -1 && b.limit == -1) b.first = b.limit = 0;
        if (b.first == -1) b.first = b.limit;
        if (b.limit == -1) b.limit = b.first;
    }
    const int32_t end_cp = f.fc_mac - f.fc_min + 4;

    f.fc_sttbfbkmk = StreamTell();
    // The size counts its own two bytes, then a length byte and the characters of each name: "a"
    // and "bc" give 2 + 2 + 3 = 7.
    int32_t total = 2;
    for (const BookmarkRecord& b : marks)
        total += static_cast<int32_t>(b.name.size()) + 1;
    StreamWrite16(total);
    for (const BookmarkRecord& b : marks) {
        const uint8_t length = static_cast<uint8_t>(b.name.size());
        StreamWrite(&length, 1);
        StreamWrite(b.name);
    }
    f.lcb_sttbfbkmk = total;

    // The limits in ascending order; of equal limits the one met last comes first.
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (marks[a].limit != marks[b].limit) return marks[a].limit < marks[b].limit;
        return a > b;
    });
    // The inverse of order, giving each bookmark the place of its limit. Limits 50, 30, 50 give
    // order 1, 2, 0 and index 2, 0, 1.
    std::vector<int32_t> index(n);
    for (size_t i = 0; i < n; ++i)
        index[order[i]] = static_cast<int32_t>(i);

    // Firsts stay in the order of the names, so entry i of both tables is the same bookmark;
    // index[i] then leads to its limit.
    f.fc_plcfbkf = StreamTell();
    for (const BookmarkRecord& b : marks)
        StreamWrite32(b.first - f.fc_min);
    StreamWrite32(end_cp);
    for (size_t i = 0; i < n; ++i)
        StreamWrite32(index[i]);
    f.lcb_plcfbkf = StreamTell() - f.fc_plcfbkf;

    f.fc_plcfbkl = StreamTell();
    for (size_t i : order)
        StreamWrite32(marks[i].limit - f.fc_min);
    StreamWrite32(end_cp);
    f.lcb_plcfbkl = StreamTell() - f.fc_plcfbkl;
}

}  // namespace word6::writer
