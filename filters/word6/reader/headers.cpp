// Headers and footers: the header story table, and each section's headers and footers
// written where the section begins, a section without a story of a kind repeating the one
// it inherits.
#include <vector>

#include "le_bytes.h"
#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/run.h"
#include "pvx/stream.h"
#include "reader_state.h"
#include "records_out.h"
#include "structure.h"

namespace word6::reader {
namespace codes = pvx::codes;
namespace {

// Kinds in the order of a section's header flags.
enum HeaderKind { kEvenHeader, kOddHeader, kEvenFooter, kOddFooter, kFirstHeader, kFirstFooter };

struct HeaderState {
    std::vector<int32_t> stories;  // the table's positions, from the header story's start
    int used = 0;                  // stories used so far
    int inherited[6] = {-1, -1, -1, -1, -1, -1};
};
pvx::PerRun<HeaderState> g_headers;

int LastValidStory() {
    return static_cast<int>(g_headers.Get().stories.size()) - 2;
}

void WriteStory(bool header, int story, int selection, int page, const SectionProperties& s) {
    HeaderState& h = g_headers.Get();
    if (story > LastValidStory()) return;
    pvx::CodeBegin(header ? codes::HeaderBegin : codes::FooterBegin);
    pvx::ParamHexByteUs(0);
    pvx::ParamDecWord(2);
    pvx::ParamDecWord(Columns(s.dxaLeft.v));
    pvx::ParamDecWord(Columns(s.xaPage.v - s.dxaRight.v));
    pvx::ParamDecWord(1);
    pvx::ParamDecWord(0);
    pvx::CodeEnd();
    if (story >= 0) {
        const int32_t base = StoryStart(kHeaders);
        const int32_t end = StoryStart(kMacros);
        int64_t first = static_cast<int64_t>(base) + h.stories[story];
        int64_t limit = static_cast<int64_t>(base) + h.stories[story + 1] - 1;
        // A story outside the header text is left empty.
        if (first >= base && limit <= end && first < limit) {
            ParagraphProperties p;
            CharacterProperties c;
            InitPap(p);
            InitChp(c);
            ConvertWord6Range(static_cast<int32_t>(first), static_cast<int32_t>(limit), kHeaderText,
                              s, p, c);
        }
    }
    pvx::CodeBegin(codes::HeaderFooterEnd);
    pvx::ParamDecWord(2);
    pvx::ParamHexByteUs(selection);
    pvx::ParamDecWord(0);
    pvx::ParamDecWord(page);
    pvx::CodeEnd();
}

}  // namespace

int CountBits(int value, int n) {
    int count = 0;
    for (int i = 0; i <= n && i < 31; ++i)
        count += (value >> i) & 1;
    return count;
}

void LoadHeaderTable() {
    HeaderState& h = g_headers.Get();
    h = HeaderState{};
    const Word6DocInfo& d = Doc();
    if (d.lcbPlcfhdd == 0) return;
    std::vector<uint8_t> table = ReadTable(d.fcPlcfhdd, d.lcbPlcfhdd);
    for (size_t at = 0; at + 4 <= table.size(); at += 4)
        h.stories.push_back(static_cast<int32_t>(U32(&table[at])));
    h.used = CountBits(d.grpfIhdt, 7);
}

void FreeHeaderTable() {
    g_headers.Get() = HeaderState{};
}

void WriteSectionHeadersFooters(int flags, const SectionProperties& s) {
    HeaderState& h = g_headers.Get();
    // Headers stand in the main text only: a section mark inside a note or header is none.
    if (RangeDepth() > 0 || h.stories.size() < 3 || h.used >= LastValidStory()) return;
    auto own = [&](int kind) { return h.used + CountBits(flags, kind) - 1; };
    auto story = [&](int kind) { return (flags >> kind) & 1 ? own(kind) : h.inherited[kind]; };
    const bool facing = Doc().facing_pages;
    const bool title = s.fTitlePage.v != 0;
    if (!facing && !title) {
        WriteStory(true, story(kOddHeader), 4, 3, s);
        WriteStory(false, story(kOddFooter), 6, 3, s);
    } else if (!facing) {
        WriteStory(true, story(kFirstHeader), 8, 1, s);
        WriteStory(false, story(kFirstFooter), 10, 1, s);
        WriteStory(true, story(kOddHeader), 4, 2, s);
        WriteStory(false, story(kOddFooter), 6, 2, s);
    } else if (!title) {
        WriteStory(true, story(kOddHeader), 8, 3, s);
        WriteStory(false, story(kOddFooter), 10, 3, s);
        WriteStory(true, story(kEvenHeader), 17, 3, s);
        WriteStory(false, story(kEvenFooter), 19, 3, s);
    } else {
        WriteStory(true, story(kFirstHeader), 8, 1, s);
        WriteStory(false, story(kFirstFooter), 10, 1, s);
        WriteStory(true, story(kEvenHeader), 17, 2, s);
        WriteStory(false, story(kEvenFooter), 19, 2, s);
        WriteStory(true, story(kOddHeader), 8, 2, s);
        WriteStory(false, story(kOddFooter), 10, 2, s);
    }
    for (int kind = kEvenHeader; kind <= kFirstFooter; ++kind)
        if ((flags >> kind) & 1) h.inherited[kind] = own(kind);
    h.used += CountBits(flags, 5);
}

}  // namespace word6::reader
