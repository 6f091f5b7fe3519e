// The piece table of a fast-saved document: where each stretch of text lies in the stream,
// and the property modifier each piece adds to the section, paragraph and character
// properties of its text.
#include <algorithm>
#include <vector>

#include "cfb_read.h"
#include "le_bytes.h"
#include "modifiers.h"
#include "pvx/warnings.h"
#include "reader_state.h"
#include "table_cache.h"
#include "tables.h"

namespace word6::reader {
namespace {

constexpr char kPiecesCut[] = "the piece table runs past the end of the document";

// A lookup cache for one property level. index is the piece found last, where the next search
// begins; the record kept beside it in Pieces serves positions from up to but not including to,
// and -1 means nothing is saved yet.
struct Saved {
    int index = 0;
    int32_t from = -1, to = -1;  // the text positions the saved record holds for
    // Every position from mark_from to mark_to, both included, has the same mark, because the scan
    // met none in between.
    int32_t mark_from = -1, mark_to = -1, mark = -1;
};

struct Pieces {
    // groups holds each modifier group as a 2-byte length and its bytes; boundaries holds one
    // 32-bit position more than there are pieces; descriptors holds 8 bytes a piece, and its size
    // alone gives the piece count.
    TableCache groups, boundaries, descriptors;
    bool loaded = false;
    // The piece CpToFc used last, whose text begins at stream offset fc. The empty range -1 to -1
    // makes the first call search.
    int32_t start = -1, end = -1;
    int index = 0;
    int64_t fc = 0;
    Saved chp, pap, sep;
    CharacterProperties chp_record;
    ParagraphProperties pap_record;
    SectionProperties sep_record;
    int32_t mark_from = -1, mark_to = -1;
    int64_t mark_fc = -1;
};
pvx::PerRun<Pieces> g_pieces;

int Count(const Pieces& t) {
    return t.descriptors.Size() / 8;
}

// Stored boundaries count from the start of the text but positions here start at fcMin, so a
// stored 50 with fcMin 768 gives 818. i may equal the piece count, which gives the end of the last
// piece.
int32_t Boundary(const Pieces& t, int i) {
    return static_cast<int32_t>(t.boundaries.Read32At(4 * i)) + Doc().fcMin;
}

// The piece holding p, searched from `from` towards p; the first or last piece when p lies
// outside them all; -1 for an empty list.
int FindPiece(const Pieces& t, int32_t p, int from, bool backwards) {
    // The search goes one way and does not turn round, so a caller that passes the wrong direction
    // gets an end piece instead of the right one.
    int n = Count(t);
    if (n == 0) return -1;
    if (backwards) {
        int i = (from < 0 || from >= n) ? n - 1 : from;
        for (; i > 0; --i)
            if (Boundary(t, i) <= p && p < Boundary(t, i + 1)) return i;
        return 0;
    }
    int i = (from < 0 || from >= n) ? 0 : from;
    for (; i < n - 1; ++i)
        if (Boundary(t, i) <= p && p < Boundary(t, i + 1)) return i;
    return n - 1;
}

int ByteAt(int32_t p) {
    return TextCharAt(p);
}

// The first position at or after p whose byte is one of the marks, or where the stream ends.
int32_t MarkAtOrAfter(Saved& s, int32_t p, bool section) {
    if (s.mark_from <= p && p <= s.mark_to && s.mark_from >= 0) return s.mark;
    int stream = DocStream();
    // Reading characters moves the document stream, so its place is kept here and put back after
    // the scan.
    int64_t kept = cfb::CfbReadTell(stream);
    int32_t q = p;
    for (;; ++q) {
        int c = ByteAt(q);
        // 12 ends a section; 13 ends a paragraph and 7 a table cell. A negative value is the end
        // of the stream.
        if (c < 0 || (section ? c == 12 : (c == 13 || c == 7))) break;
        if (q == INT32_MAX) break;
    }
    cfb::CfbReadSeek(stream, kept);
    s.mark_from = p;
    s.mark_to = q;
    s.mark = q;
    return q;
}

// Applies the modifier of the piece holding `searched` to the one record given.
bool ApplyPieceModifier(Pieces& t, Saved& s, int32_t searched, SectionProperties* sep,
                        ParagraphProperties* pap, CharacterProperties* chp,
                        const CharacterProperties* style) {
    if (Count(t) == 0) return false;
    int i = FindPiece(t, searched, s.index, s.from >= 0 && searched < s.from);
    s.index = i;
    uint8_t d[8] = {};
    t.descriptors.ReadAt(8 * i, d, 8);
    uint16_t word = U16(d + 6);
    bool applied = false;
    // With the low bit set, the rest of the word is a group number: 7 means group 3, reached by
    // stepping over groups 0 to 2 by their lengths. A number past the last group applies nothing
    // and the result is false.
    if (word & 1) {
        int wanted = word >> 1;
        int32_t at = 0;
        for (int g = 0; at + 2 <= t.groups.Size(); ++g) {
            uint8_t head[2] = {};
            t.groups.ReadAt(at, head, 2);
            int length = U16(head);
            if (g == wanted) {
                std::vector<uint8_t> bytes(static_cast<size_t>(length));
                int32_t got = t.groups.ReadAt(at + 2, bytes.data(), length);
                ApplyPropertyModifiers(bytes.data(), static_cast<size_t>(got), sep, pap, chp,
                                       style);
                applied = true;
                break;
            }
            at += 2 + length;
        }
    } else if (word != 0) {
        // With the low bit clear the word itself is the modifier; zero means the piece has none.
        ApplyPrmSprm(word, sep, pap, chp, style);
        applied = true;
    }
    return applied;
}

}  // namespace

// Walks the blocks from fcClx: each of kind 1 adds a modifier group, and the first of kind 2 holds
// the pieces and ends the walk. A stream that ends early gives a warning and leaves what was
// stored so far; if that includes no piece, no modifiers are applied and CpToFc aborts for a
// complex document.
void LoadPieceTable() {
    Pieces& t = g_pieces.Get();
    t.groups.Open(1024);
    t.boundaries.Open(1024);
    t.descriptors.Open(1024);
    t.loaded = true;
    const int64_t size = Doc().stream_size;
    int64_t at = Doc().fcClx;
    for (;;) {
        uint8_t kind = 0;
        if (ReadStreamAt(at, &kind, 1) != 1) {
            pvx::Warn(pvx::kExitWarningDamaged, kPiecesCut);
            return;
        }
        if (kind == 1) {
            uint8_t head[2] = {};
            if (ReadStreamAt(at + 1, head, 2) != 2) {
                pvx::Warn(pvx::kExitWarningDamaged, kPiecesCut);
                return;
            }
            uint16_t length = U16(head);
            std::vector<uint8_t> bytes(
                std::min<int64_t>(length, std::max<int64_t>(0, size - at - 3)));
            int64_t got = ReadStreamAt(at + 3, bytes.data(), static_cast<int64_t>(bytes.size()));
            if (got < length) {
                pvx::Warn(pvx::kExitWarningDamaged, kPiecesCut);
                return;
            }
            // The length goes in front of the bytes again because ApplyPieceModifier steps from
            // group to group by it.
            t.groups.Append16(length);
            t.groups.Append(bytes.data(), length);
            at += 3 + length;
        } else if (kind == 2) {
            uint8_t head[4] = {};
            if (ReadStreamAt(at + 1, head, 4) != 4) {
                pvx::Warn(pvx::kExitWarningDamaged, kPiecesCut);
                return;
            }
            // Any piece list the stream holds is taken; one that runs past it is cut.
            int64_t length = U32(head);
            int64_t held = std::min<int64_t>(length, std::max<int64_t>(0, size - at - 5));
            if (held < length) pvx::Warn(pvx::kExitWarningDamaged, kPiecesCut);
            // n pieces take n + 1 boundaries of 4 bytes and n descriptors of 8, so a length of 28
            // gives (28 - 4) / 12 = 2 pieces.
            int64_t n = (length - 4) / 12;
            // As many pieces as the stream holds: 4 (n + 1) + 8 n bytes at most `held`.
            n = std::min<int64_t>(n, held >= 4 ? (held - 4) / 12 : 0);
            if (n <= 0) return;
            std::vector<uint8_t> list(static_cast<size_t>(4 * (n + 1) + 8 * n));
            ReadStreamAt(at + 5, list.data(), static_cast<int64_t>(list.size()));
            t.boundaries.Append(list.data(), static_cast<int32_t>(4 * (n + 1)));
            // Descriptors of a long list are stored as they come, 8 bytes each.
            t.descriptors.Append(list.data() + 4 * (n + 1), static_cast<int32_t>(8 * n));
            return;
        } else {
            // The offset has not moved, so the loop depends on this call not returning.
            Word6Abort(pvx::kExitWrongFormat);
        }
    }
}

void ClosePieceTable() {
    Pieces& t = g_pieces.Get();
    t.groups.Close();
    t.boundaries.Close();
    t.descriptors.Close();
    t.loaded = false;
}

// Leaves the stream just after the bytes read. Wide text has the low byte first, so 0x41 then 0x26
// gives 0x2641; a missing second byte counts as the end and gives -1.
int TextCharAt(int32_t p) {
    int stream = DocStream();
    cfb::CfbReadSeek(stream, CpToFc(p));
    int low = cfb::CfbReadByte(stream);
    if (low < 0 || !Doc().wide_text) return low;
    int high = cfb::CfbReadByte(stream);
    return high < 0 ? -1 : low | high << 8;
}

int64_t CpToFc(int32_t p) {
    const int scale = Doc().wide_text ? 2 : 1;
    // Without pieces the text is one stretch: with fcMin 768, position 778 of wide text lies at
    // 768 + 10 * 2 = 788.
    if (!Doc().complex) return Doc().fcMin + static_cast<int64_t>(p - Doc().fcMin) * scale;
    Pieces& t = g_pieces.Get();
    if (t.start <= p && p < t.end) return static_cast<int64_t>(p - t.start) * scale + t.fc;
    int i = FindPiece(t, p, t.index, p < t.start);
    if (i < 0) Word6Abort(pvx::kExitWarningDamaged);
    t.index = i;
    t.start = Boundary(t, i);
    t.end = Boundary(t, i + 1);
    uint8_t d[8] = {};
    t.descriptors.ReadAt(8 * i, d, 8);
    // With start 1000 and fc 5000, position 1010 of wide text lies at 5020.
    t.fc = U32(d + 2);
    return (static_cast<int64_t>(p) - t.start) * scale + t.fc;
}

int64_t ParagraphMarkFc(int32_t p) {
    Pieces& t = g_pieces.Get();
    if (t.mark_from >= 0 && t.mark_from <= p && p <= t.mark_to) return t.mark_fc;
    int stream = DocStream();
    int64_t kept = cfb::CfbReadTell(stream);
    int32_t q = p;
    for (;; ++q) {
        int c = TextCharAt(q);
        if (c < 0 || c == 13 || c == 7 || q == INT32_MAX) break;
    }
    cfb::CfbReadSeek(stream, kept);
    t.mark_from = p;
    t.mark_to = q;
    // The mark can lie in a later piece than p, so its offset is looked up by itself, not counted
    // on from p.
    t.mark_fc = CpToFc(q);
    return t.mark_fc;
}

int ApplyPiecePrmToChp(int32_t p, CharacterProperties& c, const CharacterProperties* style) {
    if (!Doc().complex) return 0;
    Pieces& t = g_pieces.Get();
    bool applied = ApplyPieceModifier(t, t.chp, p, nullptr, nullptr, &c, style);
    if (Count(t) > 0) {
        t.chp.from = Boundary(t, t.chp.index);
        t.chp.to = Boundary(t, t.chp.index + 1);
    }
    // Kept even when no modifier was applied, since the range set above serves positions either
    // way.
    t.chp_record = c;
    return applied ? 1 : 0;
}

int ApplyPiecePrmToPap(int32_t p, ParagraphProperties& pap) {
    if (!Doc().complex) return 0;
    Pieces& t = g_pieces.Get();
    int32_t searched = MarkAtOrAfter(t.pap, p, false);
    bool applied = ApplyPieceModifier(t, t.pap, searched, nullptr, &pap, nullptr, nullptr);
    if (Count(t) > 0) {
        // The range starts at p, not at the start of a piece: an earlier position may reach a mark
        // that lies in another piece.
        t.pap.from = p;
        t.pap.to = Boundary(t, t.pap.index + 1);
    }
    t.pap_record = pap;
    return applied ? 1 : 0;
}

int ApplyPiecePrmToSep(int32_t p, SectionProperties& s) {
    if (!Doc().complex) return 0;
    Pieces& t = g_pieces.Get();
    // The modifier comes from the piece holding the section's closing mark, which may lie well
    // after p.
    int32_t searched = MarkAtOrAfter(t.sep, p, true);
    bool applied = ApplyPieceModifier(t, t.sep, searched, &s, nullptr, nullptr, nullptr);
    if (Count(t) > 0) {
        t.sep.from = p;
        t.sep.to = Boundary(t, t.sep.index + 1);
    }
    t.sep_record = s;
    return applied ? 1 : 0;
}

// A saved record serves a position only while both the property run and the piece are the
// ones it was made for; the callers check the run, these the piece.
bool InChpPieceRange(int32_t p) {
    if (!Doc().complex) return false;
    const Pieces& t = g_pieces.Get();
    return t.chp.from >= 0 && t.chp.from <= p && p < t.chp.to;
}

bool InPapPieceRange(int32_t p) {
    if (!Doc().complex) return false;
    const Pieces& t = g_pieces.Get();
    return t.pap.from >= 0 && t.pap.from <= p && p < t.pap.to;
}

bool InSepPieceRange(int32_t p) {
    if (!Doc().complex) return false;
    const Pieces& t = g_pieces.Get();
    return t.sep.from >= 0 && t.sep.from <= p && p < t.sep.to;
}

// Meant for a position InChpPieceRange has accepted; before the first save it copies a
// default-built record, without the values InitChp gives.
void CopyPieceChp(CharacterProperties& c) {
    c = g_pieces.Get().chp_record;
}

void CopyPiecePap(ParagraphProperties& p) {
    p = g_pieces.Get().pap_record;
}

void CopyPieceSep(SectionProperties& s) {
    s = g_pieces.Get().sep_record;
}

}  // namespace word6::reader
