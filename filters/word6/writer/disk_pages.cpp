#include "writer/disk_pages.h"

#include <cstring>

#include "pvx/byte_order.h"
#include "writer/characters.h"
#include "writer/document_stream.h"
#include "writer/paragraphs.h"
#include "writer/pictures.h"
#include "writer/table_caches.h"
#include "writer/writer_state.h"

namespace word6::writer {
namespace {

constexpr int32_t kRunPage = 20480;
constexpr int32_t kBinPage = 2048;
constexpr int kPage = 512;
constexpr int kFreeOnEmptyPage = 507;  // less the first position and the run count
constexpr int kMostRunsOnPage = 100;

// The tables of one kind of page.
struct PageTables {
    TableCache& runs;
    TableCache& props;
    TableCache& bin_positions;
    TableCache& bin_pages;
    bool paragraphs;
};

PageTables CharacterTables() {
    WriterState& w = W();
    return {w.char_runs, w.char_props, w.char_bin_positions, w.char_bin_pages, false};
}

PageTables ParagraphTables() {
    WriterState& w = W();
    return {w.para_runs, w.para_props, w.para_bin_positions, w.para_bin_pages, true};
}

void OpenTables(const PageTables& t) {
    OpenTableCache(t.runs, kRunPage);
    OpenTableCache(t.props, kRunPage);
    OpenTableCache(t.bin_positions, kBinPage);
    OpenTableCache(t.bin_pages, kBinPage);
}

void CloseTables(const PageTables& t) {
    CloseTableCache(t.bin_pages);
    CloseTableCache(t.bin_positions);
    CloseTableCache(t.props);
    CloseTableCache(t.runs);
}

// The first run of a kind starts at the text.
void StartTables(const PageTables& t) {
    if (CacheBytes(t.runs) != 0) return;
    CacheAppend32(t.runs, kTextStart);
    CacheAppend32(t.bin_positions, kTextStart);
}

// One run as it goes onto a page: the bytes placed at the top and what it costs in all.
struct PlacedRun {
    uint8_t data[kPage] = {};
    int length = 0;  // bytes placed
    int cost = 0;    // free space taken, the alignment byte aside
    int needs = 0;   // free space it must find
};

// The length of a sprm of the character lists the writer makes.
int CharacterSprmLength(int sprm) {
    switch (sprm) {
        case 68:  // sprmCPicLocation
            return 6;
        case 74:  // sprmCSymbol
            return 5;
        case 93:
        case 99:
        case 96:
        case 101:
        case 97:
        case 80:
            return 3;
        default:
            return 2;
    }
}

// A picture's run carries its number until the blocks are placed: the block's offset now.
void FixPictureLocation(uint8_t* list, int n) {
    for (int at = 0; at < n;) {
        const int length = CharacterSprmLength(list[at]);
        if (list[at] == 68 && at + length <= n) {
            const int32_t offset = PictureDataPosition(pvx::GetInt32(list + at + 2, 0));
            if (offset >= 0) pvx::PutInt32(offset, list + at + 2, 0);
        }
        at += length;
    }
}

// The next run's properties as they go onto the page; false when the caches hold no whole run.
bool ReadRun(const PageTables& t, PlacedRun& run) {
    if (t.paragraphs) {
        int32_t l0 = 0;
        if (!CacheTake16(t.props, l0) || l0 > kParaListMax) return false;
        // A word count, the list and one zero byte, so that the words cover an odd list.
        const int l = l0 + 1;
        run.data[0] = static_cast<uint8_t>(l / 2);
        if (!CacheTake(t.props, run.data + 1, l0)) return false;
        run.data[1 + l0] = 0;
        run.length = l + 1;
        run.cost = l + 12;
        run.needs = l + 13;
    } else {
        uint8_t n = 0;
        if (!CacheTake(t.props, &n, 1)) return false;
        run.data[0] = n;
        if (!CacheTake(t.props, run.data + 1, n)) return false;
        FixPictureLocation(run.data + 1, n);
        run.length = n + 1;
        run.cost = n + 6;
        run.needs = n + 7;
    }
    return true;
}

void WritePages(const PageTables& t, int32_t& first_page) {
    first_page = StreamTell() / kPage;
    const int32_t run_bytes = CacheBytes(t.runs);
    if (run_bytes < 8) return;
    CacheMoveTo(t.runs, 0);
    CacheMoveTo(t.props, 0);
    const int entry_size = t.paragraphs ? 7 : 1;
    int32_t first = 0;
    CacheTake32(t.runs, first);
    PlacedRun run;
    while (CachePosition(t.runs) < run_bytes) {
        uint8_t page[kPage] = {};
        uint8_t entries[kMostRunsOnPage] = {};
        pvx::PutInt32(first, page, 0);
        int free = kFreeOnEmptyPage;
        int n = 0;
        int top = kPage - 1;
        int32_t last = first;
        while (CachePosition(t.runs) < run_bytes && n < kMostRunsOnPage) {
            const int32_t runs_at = CachePosition(t.runs);
            const int32_t props_at = CachePosition(t.props);
            int32_t end = 0;
            bool whole = CacheTake32(t.runs, end) && ReadRun(t, run);
            if (whole && run.needs > free && n > 0) {
                CacheMoveTo(t.runs, runs_at);
                CacheMoveTo(t.props, props_at);
                break;
            }
            // A run that no empty page holds, or a cut record (neither is ever written), is
            // passed over rather than looped on.
            if (!whole || run.needs > free) {
                if (!whole) CacheMoveTo(t.runs, run_bytes);
                continue;
            }
            free -= run.cost;
            int offset = top - run.length;
            if (offset % 2 != 0) {
                --offset;
                --free;
            }
            std::memcpy(page + offset, run.data, static_cast<size_t>(run.length));
            top = offset;
            entries[n] = static_cast<uint8_t>(offset / 2);
            pvx::PutInt32(end, page + 4 * (n + 1), 0);
            last = end;
            ++n;
        }
        if (n == 0) break;
        page[kPage - 1] = static_cast<uint8_t>(n);
        for (int i = 0; i < n; ++i)
            page[4 * (n + 1) + entry_size * i] = entries[i];
        CacheAppend32(t.bin_positions, last);
        CacheAppend16(t.bin_pages, StreamTell() / kPage);
        StreamWrite(page, kPage);
        first = last;  // the next page starts where this one ends
    }
}

void WriteBinTable(const PageTables& t, int32_t& fc, int32_t& lcb, int32_t& pages) {
    fc = StreamTell();
    int32_t written = 0;
    int32_t position_bytes = 0;
    for (TableCache* cache : {&t.bin_positions, &t.bin_pages}) {
        const int32_t size = CacheBytes(*cache);
        CacheMoveTo(*cache, 0);
        uint8_t block[kBinPage];
        for (int32_t done = 0; done < size;) {
            int32_t n = size - done < kBinPage ? size - done : kBinPage;
            if (!CacheTake(*cache, block, n)) break;
            StreamWrite(block, n);
            done += n;
        }
        written += size;
        if (cache == &t.bin_positions) position_bytes = size;
    }
    lcb = written;
    pages = position_bytes >= 4 ? (position_bytes - 4) / 4 : 0;
}

}  // namespace

void OpenCharacterCaches() {
    OpenTables(CharacterTables());
}

void OpenParagraphCaches() {
    OpenTables(ParagraphTables());
}

void CloseCharacterCaches() {
    CloseTables(CharacterTables());
}

void CloseParagraphCaches() {
    CloseTables(ParagraphTables());
}

void FlushPapx(const ParagraphProperties& pending, int32_t end) {
    PageTables t = ParagraphTables();
    StartTables(t);
    uint8_t record[2 + kParaListMax];
    const int n = EncodeParagraphSprms(record + 2, pending);
    pvx::PutInt16(n, record, 0);
    CacheAppend32(t.runs, end);
    CacheAppend(t.props, record, n + 2);
}

void FlushChpx(const CharacterProperties& current, int32_t end) {
    PageTables t = CharacterTables();
    StartTables(t);
    WriterState& w = W();
    // An empty run (the first, or one ended where the last one did) is not recorded.
    if (end == kTextStart || end <= w.last_run_end) return;
    w.last_run_end = end;
    uint8_t record[1 + kCharListMax];
    const int n = EncodeCharacterSprms(record + 1, current);
    record[0] = static_cast<uint8_t>(n);
    CacheAppend32(t.runs, end);
    CacheAppend(t.props, record, n + 1);
}

void WriteCharacterPages() {
    WritePages(CharacterTables(), W().fib.pn_chp_first);
}

void WriteParagraphPages() {
    WritePages(ParagraphTables(), W().fib.pn_pap_first);
}

void WriteCharacterBinTable() {
    FibRecord& f = W().fib;
    WriteBinTable(CharacterTables(), f.fc_bte_chpx, f.lcb_bte_chpx, f.cpn_bte_chp);
}

void WriteParagraphBinTable() {
    FibRecord& f = W().fib;
    WriteBinTable(ParagraphTables(), f.fc_bte_papx, f.lcb_bte_papx, f.cpn_bte_pap);
}

}  // namespace word6::writer
