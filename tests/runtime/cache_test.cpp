// The paged file cache: page moves, write-back, the file opened only for each transfer,
// failures reported to the pool's callback, and random access against a vector model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "files_internal.h"
#include "test_filter.h"

namespace {

using testfilter::ReadFile;
using testfilter::RunInside;
using testfilter::TempDir;
using testfilter::WriteFile;

// A byte store behind the cache's callbacks: files in memory, every call counted, and
// faults on demand.
struct Store {
    // Keyed by file name, each value the whole contents. Entries outlive SClose, so a test reads
    // here what has really reached the file, as opposed to what the cache still holds in a page.
    std::map<std::string, std::string> files;
    struct Open {
        std::string name;
        size_t position = 0;
    };
    // Holds only handles between SOpen and SClose, so an empty map shows that the cache kept no
    // file open.
    std::map<pvx::FileHandle, Open> open;
    // Only counts up, so within one Store a closed handle is never given out again and a stale one
    // can't reach another file.
    pvx::FileHandle next = 1;
    int opens = 0;
    int closes = 0;
    // One entry for each SOpen call, failed ones included, in call order. The tests compare the
    // whole list and so pin both the number of opens and their modes.
    std::vector<int> open_modes;
    std::vector<int> open_tags;
    // Faults: the nth call of a kind fails (counting from 1; 0 never).
    int fail_open = 0;
    // Each fault is compared with its running count after the increment, so exactly one call fails
    // and later calls of that kind work again.
    int fail_read = 0;
    int fail_write = 0;
    int fail_seek = 0;
    int fail_close = 0;
    int reads = 0, writes = 0, seeks = 0;
};
Store* g_store = nullptr;

pvx::FileHandle SOpen(const char* name, int mode, int tag) {
    Store& s = *g_store;
    ++s.opens;
    s.open_modes.push_back(mode);
    s.open_tags.push_back(tag);
    // Counts and lists are updated before this test, so a refused open still adds to opens while
    // no SClose has to follow it. Mode 1 needs an existing file; the other modes do not.
    if (s.opens == s.fail_open || (mode == 1 && s.files.count(name) == 0)) return -1;
    if (mode == 2) s.files[name].clear();
    // The subscript creates an empty entry when the name is missing and leaves existing contents
    // alone.
    s.files[name];
    pvx::FileHandle h = s.next++;
    s.open[h] = {name, 0};
    return h;
}
// The handle is dropped even when the call reports failure. A test of a failing close can
// therefore still expect the open map to be empty.
int32_t SClose(pvx::FileHandle h) {
    Store& s = *g_store;
    ++s.closes;
    s.open.erase(h);
    return s.closes == s.fail_close ? -1 : 0;
}
int32_t SRead(pvx::FileHandle h, void* buffer, int32_t count) {
    Store& s = *g_store;
    if (++s.reads == s.fail_read) return -1;
    // at() throws for a handle that is not open, so a transfer after SClose can't pass unnoticed.
    Store::Open& f = s.open.at(h);
    const std::string& data = s.files[f.name];
    // The inner min keeps the unsigned subtraction from wrapping when the position lies past the
    // end. With 12 bytes, position 10 and count 512, n is 2; at position 20 it is 0.
    size_t n =
        std::min(static_cast<size_t>(count), data.size() - std::min(f.position, data.size()));
    std::memcpy(buffer, data.data() + f.position, n);
    f.position += n;
    return static_cast<int32_t>(n);
}
int32_t SWrite(pvx::FileHandle h, const void* buffer, int32_t count) {
    Store& s = *g_store;
    // The failing write is a short one: it returns half the count, 32 for 64, but stores nothing
    // and leaves the position where it was.
    if (++s.writes == s.fail_write) return count / 2;
    Store::Open& f = s.open.at(h);
    std::string& data = s.files[f.name];
    // Grows the file only when the write ends past it; resize fills a gap before the position with
    // zero bytes.
    if (data.size() < f.position + static_cast<size_t>(count))
        data.resize(f.position + static_cast<size_t>(count));
    std::memcpy(data.data() + f.position, buffer, static_cast<size_t>(count));
    f.position += static_cast<size_t>(count);
    return count;
}
// Origin 0 counts from the start, 1 from the current position and any other value from the end.
// Since the new position is returned, offset 0 from the end yields the file's size.
int32_t SSeek(pvx::FileHandle h, int32_t offset, int32_t origin) {
    Store& s = *g_store;
    if (++s.seeks == s.fail_seek) return -1;
    Store::Open& f = s.open.at(h);
    int64_t base = origin == 0   ? 0
                   : origin == 1 ? static_cast<int64_t>(f.position)
                                 : static_cast<int64_t>(s.files[f.name].size());
    f.position = static_cast<size_t>(base + offset);
    return static_cast<int32_t>(f.position);
}
// Follows the convention of 0 for present and -1 for absent, so the result must not be read as a
// boolean.
int SExists(const char* name) {
    return g_store->files.count(name) != 0 ? 0 : -1;
}

// The callbacks are matched by position, so their order here has to follow the order
// CacheCallbacks expects.
const pvx::CacheCallbacks kStore{SOpen, SClose, SRead, SWrite, SSeek, SExists};

// The callback gets nothing but the code, so reports collect in a global. SetUp empties it for
// each test, and tests with several cases clear it between them.
std::vector<int> g_reports;
void Report(int code) {
    g_reports.push_back(code);
}

// Gives each test a fresh Store and a pool of 18 slots. The store callbacks take no context
// argument and find their data through g_store, so it has to be set whenever the cache may call
// them.
class Cache : public ::testing::Test {
  protected:
    void SetUp() override {
        g_store = &store;
        g_reports.clear();
        pvx::CacheInit(18, Report);
    }
    void TearDown() override {
        // Must come before g_store is cleared: closing a slot with a changed page writes it back
        // through callbacks that dereference g_store.
        pvx::CacheCloseAll();
        g_store = nullptr;
    }
    // Turns any result other than the full count into text such as "<-1>", so one comparison
    // checks both count and bytes. The seek's result is ignored; a seek that fails still shows up
    // in g_reports.
    std::string Read(int slot, int32_t position, int32_t count) {
        std::string out(static_cast<size_t>(count), '\0');
        pvx::CacheSeek(slot, position);
        int32_t n = pvx::CacheRead(slot, out.data(), count);
        return n == count ? out : "<" + std::to_string(n) + ">";
    }
    Store store;
};

// Cycles through 26 letters, so byte 100 is 'w' (100 % 26 = 22). Bytes taken from a wrong offset
// differ unless the error is a multiple of 26.
std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>('a' + i % 26);
    return s;
}

TEST_F(Cache, ReadsAreServedFromThePageTheyFallIn) {
    store.files["f"] = "0123456789AB";
    int slot = pvx::CacheOpen("f", 512, pvx::kCacheRead, kStore);
    ASSERT_EQ(slot, 0);
    EXPECT_EQ(store.opens, 1);
    EXPECT_EQ(pvx::CacheSize(slot), 12);
    EXPECT_EQ(Read(slot, 10, 2), "AB");
    EXPECT_EQ(store.opens, 1);  // from the page read at open
    EXPECT_EQ(pvx::CacheTell(slot), 12);
    // Past the size: a failure, reported with 5.
    EXPECT_EQ(Read(slot, 10, 3), "<-1>");
    // The seek to 10 is valid, and only the read fails because 10 + 3 passes the size of 12. That
    // leaves one report, not two.
    EXPECT_EQ(g_reports, std::vector<int>{5});
    EXPECT_EQ(store.opens, 1);
    // Every open was a transfer that closed again, with tag 1 and the slot's mode first.
    EXPECT_EQ(store.closes, store.opens);
    EXPECT_EQ(store.open_tags, std::vector<int>{1});
}

TEST_F(Cache, APageMovesToWhereTheAccessStarts) {
    store.files["f"] = Pattern(2000);
    int slot = pvx::CacheOpen("f", 512, pvx::kCacheRead, kStore);
    EXPECT_EQ(Read(slot, 0, 100), Pattern(2000).substr(0, 100));
    EXPECT_EQ(store.opens, 1);
    // Ending exactly at the page's end moves the page, to start at the read.
    EXPECT_EQ(Read(slot, 100, 412), Pattern(2000).substr(100, 412));
    // The read ends at 100 + 412 = 512, the end of the page loaded at open. The moved page covers
    // 100 up to 612.
    EXPECT_EQ(store.opens, 2);
    EXPECT_EQ(Read(slot, 200, 300), Pattern(2000).substr(200, 300));  // in the page at 100
    EXPECT_EQ(store.opens, 2);
    EXPECT_EQ(Read(slot, 50, 10), Pattern(2000).substr(50, 10));  // before it
    EXPECT_EQ(store.opens, 3);
    // A read of several pages moves the page for every full page and the rest.
    EXPECT_EQ(Read(slot, 0, 2000), Pattern(2000));
    // 2000 bytes are three full pages of 512 and a rest of 464, so four page moves follow the
    // three opens so far.
    EXPECT_EQ(store.opens, 7);
    EXPECT_EQ(store.open_modes, (std::vector<int>{1, 1, 1, 1, 1, 1, 1}));
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(Cache, WritesReachTheFileWhenThePageMovesOrTheSlotCloses) {
    int slot = pvx::CacheOpen("new", 512, pvx::kCacheCreate, kStore);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(pvx::CacheSize(slot), 0);
    EXPECT_EQ(pvx::CacheWrite(slot, "0123456789", 10), 10);
    EXPECT_EQ(pvx::CacheWrite(slot, "abcdefghij", 10), 10);
    EXPECT_EQ(pvx::CacheSize(slot), 20);
    // Both writes fit in the first page and are still held there; the file exists only as the
    // empty one made by CacheOpen.
    EXPECT_EQ(store.files["new"], "");
    EXPECT_EQ(pvx::CacheClose(slot), 0);
    // Two opens in all: at CacheOpen (mode 2) and for the write-back (mode 3).
    EXPECT_EQ(store.opens, 2);
    // Mode 2 makes SOpen clear the file, so a write-back has to reopen with 3 to keep what is
    // already there.
    EXPECT_EQ(store.open_modes, (std::vector<int>{2, 3}));
    EXPECT_EQ(store.files["new"], "0123456789abcdefghij");
}

TEST_F(Cache, WritingAtTheEndGrowsTheFileByTheBytesWritten) {
    store.files["f"] = "0123456789AB";
    int slot = pvx::CacheOpen("f", 512, pvx::kCacheUpdate, kStore);
    // The size itself is a valid position, one past the last byte, and it is where appending
    // starts.
    EXPECT_EQ(pvx::CacheSeek(slot, 12), 12);
    EXPECT_EQ(pvx::CacheWrite(slot, "xyz", 3), 3);
    EXPECT_EQ(pvx::CacheSize(slot), 15);
    EXPECT_EQ(pvx::CachePageFlush(slot), 0);
    EXPECT_EQ(store.files["f"], "0123456789ABxyz");  // up to the size, not the whole page
    // The page written back holds no changes any more: closing now writes nothing.
    int opens = store.opens;
    EXPECT_EQ(pvx::CacheClose(slot), 0);
    EXPECT_EQ(store.opens, opens);
    slot = pvx::CacheOpen("f", 512, pvx::kCacheUpdate, kStore);
    // Overwriting inside the file leaves its size.
    pvx::CacheSeek(slot, 2);
    // Replaces bytes 2 and 3 only. The write-back has to keep the other 13 bytes that were loaded
    // into the page.
    pvx::CacheWrite(slot, "--", 2);
    pvx::CacheClose(slot);
    EXPECT_EQ(store.files["f"], "01--456789ABxyz");
}

TEST_F(Cache, MovingThePageByHandWritesItBackFirst) {
    store.files["f"] = Pattern(3000);
    int slot = pvx::CacheOpen("f", 100, pvx::kCacheUpdate, kStore);
    pvx::CacheWrite(slot, "WRITTEN", 7);
    EXPECT_EQ(pvx::CachePageLoad(slot, 2000), 0);
    // The 'h' is byte 7 of the pattern, showing that the write-back changed the seven written
    // bytes and kept the one after them.
    EXPECT_EQ(store.files["f"].substr(0, 8), "WRITTENh");
    // The page now starts at 2000, so this read has to fetch the written bytes back from the file.
    EXPECT_EQ(Read(slot, 0, 8), "WRITTENh");
    // Past the size the page stays.
    EXPECT_EQ(pvx::CachePageLoad(slot, 3000), 0);
    // Loading at 3000, exactly the size, counts as success: it returned 0 and made no report.
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(Cache, FailuresAreReportedWith5) {
    store.files["f"] = Pattern(100);
    store.files["ro"] = "read only";
    // This slot stays open through the whole table, so the checks after the loop can tell whether
    // a refused call altered it.
    int ro = pvx::CacheOpen("ro", 64, pvx::kCacheRead, kStore);
    struct Case {
        const char* name;
        std::function<int()> call;
        // CacheSeek, CacheSize and CacheTell answer 0 on failure, which is also a valid position
        // or size. Only the report tells the two apart.
        int result;
    } cases[] = {
        {"a write to a read-only slot", [&] { return pvx::CacheWrite(ro, "x", 1); }, -1},
        {"mode 1 of a missing file", [] { return pvx::CacheOpen("missing", 64, 1, kStore); }, -1},
        {"mode 0", [] { return pvx::CacheOpen("f", 64, 0, kStore); }, -1},
        {"mode 4", [] { return pvx::CacheOpen("f", 64, 4, kStore); }, -1},
        {"page size 0", [] { return pvx::CacheOpen("f", 0, 1, kStore); }, -1},
        {"no name", [] { return pvx::CacheOpen(nullptr, 64, 1, kStore); }, -1},
        {"a free slot read", [] { return pvx::CacheRead(5, nullptr, 0); }, -1},
        {"a slot out of range", [] { return pvx::CacheClose(18); }, -1},
        {"a negative slot", [] { return pvx::CacheWrite(-1, "x", 1); }, -1},
        {"no buffer", [&] { return pvx::CacheRead(ro, nullptr, 1); }, -1},
        {"a negative count", [&] { return pvx::CacheRead(ro, nullptr, -1); }, -1},
        {"seek past the size", [&] { return pvx::CacheSeek(ro, 10); }, 0},
        {"seek before the start", [&] { return pvx::CacheSeek(ro, -1); }, 0},
        {"size of a free slot", [] { return pvx::CacheSize(3); }, 0},
        {"tell of a free slot", [] { return pvx::CacheTell(3); }, 0},
        {"flush of a free slot", [] { return pvx::CachePageFlush(3); }, -1},
        {"load of a free slot", [] { return pvx::CachePageLoad(3, 0); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_reports.clear();
        EXPECT_EQ(c.call(), c.result);
        // A list of exactly one entry is expected, so a failure reported twice on its way out also
        // fails the test.
        EXPECT_EQ(g_reports, std::vector<int>{5});
    }
    EXPECT_EQ(store.files["ro"], "read only");
    EXPECT_EQ(pvx::CacheTell(ro), 0);
    // SOpen counts failed opens as well, so the missing file must not have left an open without a
    // matching close.
    EXPECT_EQ(store.closes, store.opens);
}

TEST_F(Cache, FailedTransfersCloseTheFileAndReport5) {
    struct Case {
        const char* name;
        int Store::*fault;
        // The number counts calls since the store was reset, CacheOpen's included. The
        // write-back's open is therefore the 2nd, after the one made at CacheOpen, and its seek is
        // the 3rd.
        int at;
        bool at_open;  // the fault hits CacheOpen (else the write-back at close)
    } cases[] = {
        {"open at CacheOpen", &Store::fail_open, 1, true},
        {"size seek", &Store::fail_seek, 1, true},
        {"first page read", &Store::fail_read, 1, true},
        {"close at CacheOpen", &Store::fail_close, 1, true},
        {"open for the write-back", &Store::fail_open, 2, false},
        {"seek for the write-back", &Store::fail_seek, 3, false},
        {"short write-back", &Store::fail_write, 1, false},
        {"close after the write-back", &Store::fail_close, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store fresh;
        // Resets files, counts and faults in place. g_store keeps pointing at the same object,
        // while the pool is not initialised again and carries over from the previous case.
        store = fresh;
        store.files["f"] = Pattern(100);
        // Sets the one fail_ field the case names through its member pointer; the others stay 0
        // and never trigger.
        store.*c.fault = c.at;
        g_reports.clear();
        int slot = pvx::CacheOpen("f", 64, pvx::kCacheUpdate, kStore);
        if (c.at_open) {
            EXPECT_EQ(slot, -1);
        } else {
            ASSERT_GE(slot, 0);
            // Changes the page, since closing an unchanged one writes nothing and would never
            // reach the fault.
            pvx::CacheWrite(slot, "x", 1);
            EXPECT_EQ(pvx::CacheClose(slot), -1);
        }
        EXPECT_EQ(g_reports, std::vector<int>{5});
        EXPECT_TRUE(store.open.empty());
        // Either way the slot is free again.
        int again = pvx::CacheOpen("f", 64, pvx::kCacheRead, kStore);
        // The count has already passed its fault number, so this open succeeds. Getting slot 0
        // shows that the failed slot was released.
        EXPECT_EQ(again, 0);
        pvx::CacheClose(again);
    }
}

TEST_F(Cache, ThePoolHasAFixedNumberOfSlots) {
    store.files["f"] = "x";
    for (int i = 0; i < 18; ++i)
        ASSERT_EQ(pvx::CacheOpen("f", 16, pvx::kCacheRead, kStore), i);
    // All 18 slots hold the same file, so sharing a name is no obstacle; the 19th open fails only
    // for lack of a slot.
    EXPECT_EQ(pvx::CacheOpen("f", 16, pvx::kCacheRead, kStore), -1);
    EXPECT_EQ(g_reports, std::vector<int>{5});
    pvx::CacheClose(4);
    // Slot 4 is the only free one, so the new open has to land there.
    EXPECT_EQ(pvx::CacheOpen("f", 16, pvx::kCacheRead, kStore), 4);
}

TEST_F(Cache, WithoutACallbackFailuresAreReturned) {
    // Replaces the fixture's pool, leaving two slots and no callback. From here on a failure can
    // be seen only in the return value.
    pvx::CacheInit(2, nullptr);
    store.files["f"] = "abc";
    int slot = pvx::CacheOpen("f", 16, pvx::kCacheRead, kStore);
    EXPECT_EQ(pvx::CacheWrite(slot, "x", 1), -1);
    EXPECT_EQ(pvx::CacheSeek(slot, 2), 2);
    EXPECT_EQ(pvx::CacheSeek(slot, 4), 0);
    // The refused seek to 4, past the size of 3, leaves the position set by the seek before it.
    EXPECT_EQ(pvx::CacheTell(slot), 2);
    // Slot 1 is within the pool of two but was never opened.
    EXPECT_EQ(pvx::CacheSize(1), 0);
    EXPECT_EQ(pvx::CacheOpen("missing", 16, pvx::kCacheRead, kStore), -1);
    EXPECT_EQ(pvx::CacheInit(-1, nullptr), -1);
    EXPECT_EQ(pvx::CacheInit(pvx::kCacheMaxSlots + 1, nullptr), -1);
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(Cache, CloseAllWritesBackAndForgetsThePool) {
    int a = pvx::CacheOpen("a", 16, pvx::kCacheCreate, kStore);
    int b = pvx::CacheOpen("b", 16, pvx::kCacheCreate, kStore);
    pvx::CacheWrite(a, "in a", 4);
    pvx::CacheWrite(b, "in b", 4);
    EXPECT_EQ(pvx::CacheCloseAll(), 0);
    EXPECT_EQ(store.files["a"], "in a");
    EXPECT_EQ(store.files["b"], "in b");
    // No slots and no callback are left.
    EXPECT_EQ(pvx::CacheOpen("a", 16, pvx::kCacheRead, kStore), -1);
    EXPECT_TRUE(g_reports.empty());
    // A second CacheInit replaces the pool; its open slots are forgotten unwritten.
    pvx::CacheInit(1, Report);
    int c = pvx::CacheOpen("c", 16, pvx::kCacheCreate, kStore);
    pvx::CacheWrite(c, "lost", 4);
    pvx::CacheInit(3, Report);
    EXPECT_EQ(store.files["c"], "");
    // Slot 0 is free although c was never closed, because the new pool knows nothing of the old
    // one's slots.
    EXPECT_EQ(pvx::CacheOpen("c", 16, pvx::kCacheRead, kStore), 0);
}

// Random seeks, reads, writes, flushes and page loads on several slots at once against a
// vector model; no file may stay open between calls.
TEST_F(Cache, Model) {
    // The fixed seed repeats the same sequence of operations on each run, so the step number in a
    // failure message leads back to the same state.
    std::mt19937 rng(97);
    // Yields 0 to n - 1, so n must be above 0. Callers add 1 where the upper bound itself is
    // allowed.
    auto below = [&](int64_t n) { return static_cast<int32_t>(rng() % static_cast<uint64_t>(n)); };
    // One page size for each of the four files. Size 1 moves the page for nearly every byte, and 7
    // never lines up with powers of two.
    const int32_t pages[] = {1, 7, 64, 512};
    struct Modelled {
        int slot;
        std::string name;
        std::vector<uint8_t> bytes;
        int32_t position = 0;
    };
    std::vector<Modelled> files;
    for (int i = 0; i < 4; ++i) {
        std::string name = "m" + std::to_string(i);
        // Even files start with up to 2999 letters and odd ones empty, so growth from nothing is
        // covered too.
        std::string initial = i % 2 == 0 ? Pattern(static_cast<size_t>(below(3000))) : "";
        store.files[name] = initial;
        int slot = pvx::CacheOpen(name.c_str(), pages[i], pvx::kCacheUpdate, kStore);
        ASSERT_GE(slot, 0);
        files.push_back({slot, name, std::vector<uint8_t>(initial.begin(), initial.end())});
    }
    for (int step = 0; step < 3000; ++step) {
        Modelled& m = files[static_cast<size_t>(below(4))];
        auto size = static_cast<int32_t>(m.bytes.size());
        int op = below(100);
        if (op < 25) {
            // Includes the size itself, which makes the next write an append and also works for an
            // empty file.
            m.position = below(size + 1);
            ASSERT_EQ(pvx::CacheSeek(m.slot, m.position), m.position);
        } else if (op < 55) {
            // A read past the size fails, so n is capped at what is left. With size 100 and
            // position 90 it is at most 10.
            int32_t n = below(std::min(size - m.position, 2000) + 1);
            // The extra element gives data() real storage to point at even when n is 0.
            std::vector<uint8_t> got(static_cast<size_t>(n) + 1);
            ASSERT_EQ(pvx::CacheRead(m.slot, got.data(), n), n) << "step " << step;
            ASSERT_TRUE(std::equal(got.begin(), got.begin() + n, m.bytes.begin() + m.position))
                << "step " << step;
            m.position += n;
        } else if (op < 90) {
            int32_t n = below(1200);
            std::vector<uint8_t> data(static_cast<size_t>(n));
            for (auto& b : data)
                b = static_cast<uint8_t>(below(256));
            ASSERT_EQ(pvx::CacheWrite(m.slot, data.data(), n), n) << "step " << step;
            // Only a write ending past the size grows the model: size 100, position 90 and n 30
            // give 120, while an overwrite inside keeps the size.
            if (m.bytes.size() < static_cast<size_t>(m.position) + static_cast<size_t>(n)) {
                m.bytes.resize(static_cast<size_t>(m.position) + static_cast<size_t>(n));
            }
            std::copy(data.begin(), data.end(), m.bytes.begin() + m.position);
            m.position += n;
        } else if (op < 95) {
            ASSERT_EQ(pvx::CachePageFlush(m.slot), 0);
        } else {
            // Positions up to 9 past the size are tried as well; there the load still has to
            // return 0.
            ASSERT_EQ(pvx::CachePageLoad(m.slot, below(size + 10)), 0);
        }
        // Checked after every operation, so a flush or page load that disturbs the size or
        // position is caught at that step.
        ASSERT_EQ(pvx::CacheSize(m.slot), static_cast<int32_t>(m.bytes.size()));
        ASSERT_EQ(pvx::CacheTell(m.slot), m.position);
        ASSERT_TRUE(store.open.empty()) << "a file stayed open after step " << step;
    }
    for (Modelled& m : files) {
        // Each slot must be closed before its file is compared, because the last changed page
        // reaches the store only then.
        ASSERT_EQ(pvx::CacheClose(m.slot), 0);
        EXPECT_EQ(store.files[m.name], std::string(m.bytes.begin(), m.bytes.end())) << m.name;
    }
    EXPECT_TRUE(g_reports.empty());
    EXPECT_EQ(store.opens, store.closes);
}

// The default callbacks: the file layer, inside a run, with no handle held between calls.
TEST(CacheOnFiles, TheFileLayerByDefault) {
    TempDir dir;
    WriteFile(dir.File("old.bin"), Pattern(5000));
    RunInside([&](int, char**) {
        EXPECT_EQ(pvx::CacheInit(18, nullptr), 0);
        int r = pvx::CacheOpen(dir.File("old.bin").c_str(), 1024, pvx::kCacheRead);
        int w = pvx::CacheOpen(dir.File("new.bin").c_str(), 2048, pvx::kCacheCreate);
        EXPECT_EQ(pvx::detail::OpenedHandleCount(), 0u);
        std::vector<char> buffer(700);
        // Steps of 700 do not line up with pages of 1024 or 2048, so transfers cross page ends.
        // The last step, at 4900, copies the remaining 100 bytes.
        for (int32_t at = 0; at < 5000; at += 700) {
            int32_t n = std::min<int32_t>(700, 5000 - at);
            pvx::CacheSeek(r, at);
            EXPECT_EQ(pvx::CacheRead(r, buffer.data(), n), n);
            // The writing slot needs no seek, since each write starts where the previous one
            // ended.
            EXPECT_EQ(pvx::CacheWrite(w, buffer.data(), n), n);
            EXPECT_EQ(pvx::detail::OpenedHandleCount(), 0u);
        }
        EXPECT_EQ(pvx::CacheOpen(dir.File("missing").c_str(), 64, pvx::kCacheRead), -1);
        // Writes the last changed page of new.bin, which the comparison after the run depends on.
        EXPECT_EQ(pvx::CacheCloseAll(), 0);
        return 0;
    });
    EXPECT_EQ(ReadFile(dir.File("new.bin")), Pattern(5000));
}

TEST(CacheOnFiles, ASlotLeftOpenByAnEndedRunIsHarmless) {
    TempDir dir;
    RunInside([&](int, char**) {
        pvx::CacheInit(2, nullptr);
        int w = pvx::CacheOpen(dir.File("left.bin").c_str(), 64, pvx::kCacheCreate);
        // The 13 bytes fit in the 64-byte page, so they stay in memory when the run ends.
        pvx::CacheWrite(w, "never written", 13);
        return 0;  // ends with the slot open and its page changed
    });
    RunInside([&](int, char**) {
        // Starts a new pool over the leftover one, so the open below gets slot 0 and CacheCloseAll
        // has only next.bin to deal with.
        EXPECT_EQ(pvx::CacheInit(2, nullptr), 0);
        EXPECT_EQ(pvx::CacheOpen(dir.File("next.bin").c_str(), 64, pvx::kCacheCreate), 0);
        EXPECT_EQ(pvx::CacheCloseAll(), 0);
        return 0;
    });
    // The second run's CacheCloseAll must not have written the first run's page into this file.
    EXPECT_EQ(ReadFile(dir.File("left.bin")), "");
}

}  // namespace
