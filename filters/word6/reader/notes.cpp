// Footnotes, endnotes and annotations, written where their reference mark stands: a note
// between FootnoteBegin and FootnoteEnd, an annotation's text inline.
#include <vector>

#include "le_bytes.h"
#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/run.h"
#include "pvx/stream.h"
#include "reader_state.h"
#include "records_out.h"
#include "structure.h"
#include "writers.h"

namespace word6::reader {
namespace codes = pvx::codes;
namespace {

enum NoteKind { kFootnote, kEndnote, kAnnotation, kNoteKinds };

// Each reference: a 32-bit position, then the kind's own record (a 2-byte footnote or endnote
// record, the 20-byte annotation record).
constexpr int kReferenceSize[kNoteKinds] = {6, 6, 24};

struct NoteTable {
    std::vector<int32_t> references;  // positions of the reference marks
    std::vector<int32_t> texts;       // the text table's positions
    size_t next = 0;
};

struct Notes {
    NoteTable kinds[kNoteKinds];
    bool any = false;
};
pvx::PerRun<Notes> g_notes;

std::vector<int32_t> Positions(const std::vector<uint8_t>& table, size_t count) {
    std::vector<int32_t> out;
    for (size_t i = 0; i < count && 4 * i + 4 <= table.size(); ++i)
        out.push_back(static_cast<int32_t>(U32(&table[4 * i])));
    return out;
}

void Load(NoteTable& t, int kind, uint32_t ref_at, uint32_t ref_length, uint32_t text_at,
          uint32_t text_length) {
    t = NoteTable{};
    if (ref_length < 4 || text_length == 0) return;
    size_t count = (ref_length - 4) / kReferenceSize[kind];
    if (count == 0) return;
    t.references = Positions(ReadTable(ref_at, ref_length), count);
    std::vector<uint8_t> texts = ReadTable(text_at, text_length);
    t.texts = Positions(texts, texts.size() / 4);
}

void WriteNote(int kind, size_t i, const SectionProperties& s, const ParagraphProperties& around,
               int32_t position) {
    const NoteTable& t = g_notes.Get().kinds[kind];
    if (i + 1 >= t.texts.size()) return;  // no text for this reference
    const int story = kind == kFootnote ? kFootnotes : kind == kEndnote ? kEndnotes : kAnnotations;
    const int64_t base = StoryStart(story), end = StoryStart(story + 1);
    // A note's own reference character opens its text, its paragraph mark closes it; an
    // annotation's text is taken from its first character.
    int64_t first = base + t.texts[i] + (kind == kAnnotation ? 0 : 1);
    int64_t limit = base + t.texts[i + 1] - 1;
    if (first < base || limit > end) first = limit = 0;
    ParagraphProperties p;
    CharacterProperties c;
    InitPap(p);
    InitChp(c);
    auto text = [&] {
        if (first < limit)
            ConvertWord6Range(static_cast<int32_t>(first), static_cast<int32_t>(limit), kNoteText,
                              s, p, c);
    };
    if (kind == kAnnotation) {
        // Given inline, in the middle of the paragraph around it.
        text();
        if (first < limit) ResumeParagraph(s, around, position);
        return;
    }
    const int n = static_cast<int>(i);
    pvx::CodeBegin(codes::FootnoteBegin);
    for (int v : {kind == kFootnote ? 0 : 2, n / 255, n % 255 + 1, 0, 0, 0, 0, 1, 255})
        pvx::ParamHexByteUs(v);
    pvx::ParamDecWord(Columns(s.dxaLeft.v));
    pvx::ParamDecWord(Columns(s.xaPage.v - s.dxaRight.v));
    pvx::ParamHexByteUs(141);
    pvx::CodeEnd();
    text();
    pvx::CodeBare(codes::FootnoteEnd);
}

}  // namespace

void LoadNoteTables() {
    Notes& n = g_notes.Get();
    n = Notes{};
    const Word6DocInfo& d = Doc();
    Load(n.kinds[kFootnote], kFootnote, d.fcPlcffndRef, d.lcbPlcffndRef, d.fcPlcffndTxt,
         d.lcbPlcffndTxt);
    Load(n.kinds[kEndnote], kEndnote, d.fcPlcfendRef, d.lcbPlcfendRef, d.fcPlcfendTxt,
         d.lcbPlcfendTxt);
    Load(n.kinds[kAnnotation], kAnnotation, d.fcPlcfandRef, d.lcbPlcfandRef, d.fcPlcfandTxt,
         d.lcbPlcfandTxt);
    for (const NoteTable& t : n.kinds)
        n.any = n.any || !t.references.empty();
}

void FreeNoteTables() {
    g_notes.Get() = Notes{};
}

bool HasNoteTables() {
    return g_notes.Get().any;
}

int ConvertNoteAt(int32_t position, const SectionProperties& s, const ParagraphProperties& p) {
    Notes& n = g_notes.Get();
    const int64_t fcMin = Doc().fcMin;
    for (int kind = kFootnote; kind < kNoteKinds; ++kind) {
        NoteTable& t = n.kinds[kind];
        const size_t count = t.references.size();
        if (count == 0) continue;
        // The walk moves forward: a search starts where the last one stopped, and over again
        // only for a position before the last reference.
        if (t.next >= count && position <= fcMin + t.references[count - 1]) t.next = 0;
        for (; t.next < count; ++t.next) {
            int64_t at = fcMin + t.references[t.next];
            if (at > position) break;
            if (at == position) {
                size_t i = t.next++;
                WriteNote(kind, i, s, p, position);
                return 1;
            }
        }
    }
    return 0;
}

}  // namespace word6::reader
