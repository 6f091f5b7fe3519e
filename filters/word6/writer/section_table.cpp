// Section lists and the section table.
#include "pvx/byte_order.h"
#include "writer/document_stream.h"
#include "writer/sections.h"
#include "writer/sprm_list.h"
#include "writer/table_caches.h"
#include "writer/writer_state.h"

namespace word6::writer {
namespace {

constexpr int32_t kSectionCachePage = 2048;
// Nine levels of 16 bytes, 4 bytes after them and 64 bytes of text: 144 + 4 + 64 = 212. It is
// written as the operand's length, so it must change with EncodeAnlv, EncodeOlst or either array
// size.
constexpr int kOlstSize = 212;

// Writes exactly 16 bytes: six single bytes and five words.
void EncodeAnlv(SprmList& list, const OutlineLevel& level) {
    list.Byte(level.format);
    list.Byte(level.before_length);
    list.Byte(level.after_length);
    // Alignment takes bits 0-1 and follows_previous bit 2; alignment 2 with the flag set gives 6.
    list.Byte((level.alignment & 3) | (level.follows_previous & 1) << 2);
    list.Byte(0);
    list.Byte(0);
    list.Word(level.font);
    list.Word(level.size);
    list.Word(level.start);
    list.Word(level.indent);
    list.Word(level.space);
}

void EncodeOlst(SprmList& list, const SectionProperties& sep) {
    for (const OutlineLevel& level : sep.outline)
        EncodeAnlv(list, level);
    list.Long(0);  // no restart after a heading, and three spare bytes
    list.Bytes(sep.outline_text, kOutlineText);
}

}  // namespace

// The longest list fills kSectionListMax exactly: 8 byte sprms (16), 10 word sprms (30), 45 widths
// and 44 spacings at 4 bytes each (356) and the outline (214) make 616. A new property here needs
// a larger limit, or SprmList drops the tail.
int EncodeSectionSprms(uint8_t* out, const SectionProperties& sep) {
    SprmList list(out, kSectionListMax);
    auto flag = [&](int sprm, const Prop<uint8_t>& p) {
        if (p.present != 0) list.SprmByte(sprm, p.value);
    };
    auto word = [&](int sprm, const Prop<int32_t>& p) {
        if (p.present != 0) list.SprmWord(sprm, p.value);
    };
    flag(142, sep.break_kind);
    flag(143, sep.title_page);
    word(144, sep.columns_minus_one);
    flag(153, sep.header_set);
    flag(147, sep.page_number_format);
    flag(150, sep.restart_page_numbers);
    word(161, sep.page_number_start);
    word(156, sep.header_distance);
    word(157, sep.footer_distance);
    flag(158, sep.line_between);
    flag(162, sep.orientation);
    word(164, sep.page_width);
    word(165, sep.page_height);
    word(166, sep.left_margin);
    word(167, sep.right_margin);
    word(168, sep.top_margin);
    word(169, sep.bottom_margin);
    flag(138, sep.evenly_spaced);
    if (sep.columns_present != 0) {
        // The count is forced into 0-44 because it indexes the arrays below, whatever value the
        // record holds.
        const int m = sep.columns_minus_one.value < 0 ? 0
                                                      : (sep.columns_minus_one.value >= kMaxColumns
                                                             ? kMaxColumns - 1
                                                             : sep.columns_minus_one.value);
        for (int i = 0; i <= m; ++i) {
            list.Byte(136);  // sprmSDxaColWidth
            list.Byte(i);
            list.Word(sep.column_widths[i]);
            // A spacing lies between two columns, so the last has none and its array is one
            // shorter. Two columns give width 0, spacing 0, width 1.
            if (i < m) {
                list.Byte(137);  // sprmSDxaColSpacing
                list.Byte(i);
                list.Word(sep.column_spacings[i]);
            }
        }
    }
    if (sep.outline_present != 0) {
        list.Byte(133);  // sprmSOlstAnm
        list.Byte(kOlstSize);
        EncodeOlst(list, sep);
    }
    return list.Size();
}

// The three caches carry sections to the end of the writing: FlushSection fills positions and
// properties, WriteSectionProperties turns the properties into stream offsets, and
// WriteSectionTable joins positions and offsets.
void OpenSectionCaches() {
    WriterState& w = W();
    OpenTableCache(w.section_positions, kSectionCachePage);
    OpenTableCache(w.section_props, kSectionCachePage);
    OpenTableCache(w.section_offsets, kSectionCachePage);
}

void CloseSectionCaches() {
    WriterState& w = W();
    CloseTableCache(w.section_offsets);
    CloseTableCache(w.section_props);
    CloseTableCache(w.section_positions);
}

void FlushSection(const SectionProperties& written, int32_t end) {
    WriterState& w = W();
    // The first section also records the start of the text, so n sections leave n + 1 positions.
    if (CacheBytes(w.section_positions) == 0) CacheAppend32(w.section_positions, 0);
    uint8_t record[2 + kSectionListMax];
    const int n = EncodeSectionSprms(record + 2, written);
    // The length goes in front of the list so that WriteSectionProperties can split the cache into
    // records again.
    pvx::PutInt16(n, record, 0);
    // Stream positions become text positions, counted from the start of the text.
    CacheAppend32(w.section_positions, end - kTextStart);
    CacheAppend(w.section_props, record, n + 2);
}

// Must run before WriteSectionTable, which takes its offsets from the cache filled here.
void WriteSectionProperties() {
    WriterState& w = W();
    const int32_t size = CacheBytes(w.section_props);
    CacheMoveTo(w.section_props, 0);
    uint8_t list[kSectionListMax];
    while (CachePosition(w.section_props) < size) {
        int32_t n = 0;
        // A failed read or a length larger than the buffer ends the loop before anything is
        // copied.
        if (!CacheTake16(w.section_props, n) || n > kSectionListMax) break;
        if (!CacheTake(w.section_props, list, n)) break;
        PadStreamTo512();
        // Taken after the padding and before the length word, so the offset points at that word.
        CacheAppend32(w.section_offsets, StreamTell());
        StreamWrite16(n);
        StreamWrite(list, n);
    }
}

// Writes all the text positions, then one 12-byte entry for each list offset, and notes start and
// length in the header record. Two sections take 3 * 4 + 2 * 12 = 36 bytes.
void WriteSectionTable() {
    WriterState& w = W();
    w.fib.fc_plcfsed = StreamTell();
    int32_t written = 0;
    const int32_t positions = CacheBytes(w.section_positions);
    CacheMoveTo(w.section_positions, 0);
    for (int32_t done = 0; done + 4 <= positions; done += 4) {
        int32_t cp = 0;
        CacheTake32(w.section_positions, cp);
        StreamWrite32(cp);
        written += 4;
    }
    const int32_t offsets = CacheBytes(w.section_offsets);
    CacheMoveTo(w.section_offsets, 0);
    for (int32_t done = 0; done + 4 <= offsets; done += 4) {
        int32_t offset = 0;
        CacheTake32(w.section_offsets, offset);
        // The entry's 12 bytes are a zero word, the list's offset, another zero word and a long of
        // -1.
        StreamWrite16(0);
        StreamWrite32(offset);
        StreamWrite16(0);
        StreamWrite32(-1);  // no property modifiers
        written += 12;
    }
    w.fib.lcb_plcfsed = written;
}

}  // namespace word6::writer
