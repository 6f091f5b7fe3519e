// A section's page set-up, written once for the first section and as differences at every
// section break, and its text columns.
#include <algorithm>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "records_out.h"
#include "structure.h"
#include "tables.h"
#include "writers.h"

namespace word6::reader {
namespace codes = pvx::codes;
namespace {

// Turns section properties into page set-up records: WriteSectionSetup writes the full set, and
// WriteSectionCodes writes records chiefly for what differs between the old section o and the new
// section n. Measures mostly go out twice, as rounded lines or columns and as exact twips. The
// small helpers do this rounding, so both writers agree on it. EndSectionColumns and
// WriteSectionCodes test the same column count, so columns are closed and opened on the same
// change.
int PageNumberFormat(int nfc) {
    switch (nfc) {
        case 1:
            return 5;
        case 2:
            return 4;
        case 3:
            return 3;
        case 4:
            return 2;
        default:
            return 0;
    }
}

// A top or bottom margin kept exact is negative: written by its magnitude.
int MarginLines(int32_t v) {
    // Negating before the division keeps the rounding equal for both signs: -1440 gives (120 +
    // 1440) / 240 = 6, as Lines(1440) does.
    return v < 0 ? (120 - v) / 240 : Lines(v);
}
int MarginTwips(int32_t v) {
    return v < 0 ? -v : v;
}

int TextHeight(const SectionProperties& s) {
    return s.yaPage.v - s.dyaTop.v - s.dyaBottom.v;
}

int LeftColumn(const SectionProperties& s) {
    return static_cast<int>(static_cast<uint32_t>(s.dxaLeft.v + 72) / 144);
}

int RightEdge(const SectionProperties& s) {
    // The records want the right margin as a position from the left page edge: a page of 12240
    // with a margin of 1800 gives 10440, which is column 73.
    return s.xaPage.v - s.dxaRight.v;
}

void PageLength(const SectionProperties& o, const SectionProperties& n) {
    // The old page and text heights come first, in lines only; the new ones follow in lines and
    // again in twips.
    Dec(codes::PageLength, {Lines(o.yaPage.v), Lines(TextHeight(o)), Lines(n.yaPage.v),
                            Lines(TextHeight(n)), n.yaPage.v, TextHeight(n)});
}

void SectionColumns(const SectionProperties& s) {
    // Word lays out at most 45 columns.
    int n = std::clamp(s.ccolM1.v, 1, 44) + 1;
    // Equal columns share what the margins and gaps leave: (12240 - 1800 - 1800 - 1 * 720) / 2 =
    // 3960 twips each.
    int32_t even = (s.xaPage.v - s.dxaLeft.v - s.dxaRight.v - s.ccolM1.v * s.dxaColumns.v) / n;
    auto width = [&](int j) {
        // Uneven columns keep their width at 4 * j and the gap behind it at 4 * j + 2; the index
        // is capped so that a high column cannot read past the array.
        return s.fEvenlySpaced.v ? even : s.column_values[std::min(4 * j, kMaxColumnValues - 1)];
    };
    auto gap = [&](int j) {
        return s.fEvenlySpaced.v ? s.dxaColumns.v
                                 : s.column_values[std::min(4 * j + 2, kMaxColumnValues - 1)];
    };
    pvx::CodeBegin(codes::ColumnDefinition);
    pvx::ParamHexByteUs(s.fLBetween.v == 1 ? 0x10 : 0x00);
    pvx::ParamDecWord(n);
    int32_t x = s.dxaLeft.v;
    int previous = -1;
    // Column edges must rise strictly, though rounding can make two of them equal. With no gap, a
    // first column ending at 6120 and a second starting there both round to 43, so the second
    // start becomes 44. The calls share previous and must therefore run from left to right.
    auto raised = [&](int column) {
        if (column <= previous) column = previous + 1;
        previous = column;
        return column;
    };
    for (int j = 0; j < n; ++j) {
        pvx::ParamDecWord(raised(Columns(x)));
        pvx::ParamDecWord(raised(Columns(x + width(j))));
        pvx::ParamDecWord(0);
        x += width(j) + gap(j);
    }
    // The second pass starts again at the left margin and gives the same edges in exact twips,
    // without the raising.
    x = s.dxaLeft.v;
    for (int j = 0; j < n; ++j) {
        pvx::ParamDecWord(x);
        pvx::ParamDecWord(x + width(j));
        pvx::ParamDecWord(0);
        x += width(j) + gap(j);
    }
    pvx::CodeEnd();
    pvx::CodeBare(codes::ColumnsBegin);
}

// MarkedTextBegin carries an empty entry text behind the level; MarkedTextEnd only the level.
void HeadingMark(int code) {
    // A level of -1 means there is no heading to mark, so nothing is written.
    int level = CurrentHeadingLevel();
    if (level == -1) return;
    pvx::CodeBegin(code);
    pvx::ParamHexByteUs(level);
    if (code == codes::MarkedTextBegin) pvx::OutByte(pvx::kUs);
    pvx::CodeEnd();
}

}  // namespace

void WriteSectionSetup(const SectionProperties& s, int32_t position) {
    Dec(codes::PageOrientation, {s.dmOrientPage.v == 1 ? 0 : 1});
    Dec(codes::PageWidth, {Columns(s.xaPage.v), s.xaPage.v});
    // No section comes before this one, so the slots that hold the old values in WriteSectionCodes
    // are 0 here and in the margin and page number records.
    Dec(codes::PageLength,
        {0, 0, Lines(s.yaPage.v), Lines(TextHeight(s)), s.yaPage.v, TextHeight(s)});
    Dec(codes::TopMargin, {0, MarginLines(s.dyaTop.v), MarginTwips(s.dyaTop.v)});
    Dec(codes::BottomMargin, {MarginLines(s.dyaBottom.v), MarginTwips(s.dyaBottom.v)});
    Dec(codes::LeftRightMargins,
        {0, 0, LeftColumn(s), Columns(RightEdge(s)), s.dxaLeft.v, RightEdge(s)});
    Dec(codes::HeaderMargin, {Lines(s.dyaHdrTop.v), s.dyaHdrTop.v});
    Dec(codes::FooterMargin, {Lines(s.dyaHdrBottom.v), s.dyaHdrBottom.v});
    // The start number is split into its high and low byte: 300 is written as 1 and 44.
    Dec(codes::PageNumberStart,
        {0, 0, (s.pgnStart.v >> 8) & 0xFF, s.pgnStart.v & 0xFF, PageNumberFormat(s.nfcPgn.v)});
    // Headers and footers are written only where a section really begins, which SectionStartsAfter
    // also answers with yes at fcMin.
    if (s.grpfIhdt.v != 0 && SectionStartsAfter(position))
        WriteSectionHeadersFooters(s.grpfIhdt.v, s);
    if (s.ccolM1.set && s.ccolM1.v != 0) SectionColumns(s);
}

void WriteSectionCodes(const SectionProperties& o, const SectionProperties& n, int32_t position) {
    // An open heading mark is closed before the set-up records and opened again after them, so
    // that they stay outside the marked text.
    HeadingMark(codes::MarkedTextEnd);
    if (o.dmOrientPage.v != n.dmOrientPage.v)
        Dec(codes::PageOrientation, {n.dmOrientPage.v == 1 ? 0 : 1});
    if (o.xaPage.v != n.xaPage.v) Dec(codes::PageWidth, {Columns(n.xaPage.v), n.xaPage.v});
    if (o.yaPage.v != n.yaPage.v) PageLength(o, n);
    if (o.dyaTop.v != n.dyaTop.v)
        Dec(codes::TopMargin,
            {MarginLines(o.dyaTop.v), MarginLines(n.dyaTop.v), MarginTwips(n.dyaTop.v)});
    if (o.dyaBottom.v != n.dyaBottom.v)
        Dec(codes::BottomMargin, {MarginLines(n.dyaBottom.v), MarginTwips(n.dyaBottom.v)});
    // Both margins share one record, so a change in either writes both.
    if (o.dxaLeft.v != n.dxaLeft.v || o.dxaRight.v != n.dxaRight.v)
        Dec(codes::LeftRightMargins, {LeftColumn(o), Columns(RightEdge(o)), LeftColumn(n),
                                      Columns(RightEdge(n)), n.dxaLeft.v, RightEdge(n)});
    if (o.dyaHdrTop.v != n.dyaHdrTop.v)
        Dec(codes::HeaderMargin, {Lines(n.dyaHdrTop.v), n.dyaHdrTop.v});
    if (o.dyaHdrBottom.v != n.dyaHdrBottom.v)
        Dec(codes::FooterMargin, {Lines(n.dyaHdrBottom.v), n.dyaHdrBottom.v});
    if (o.fPgnRestart.v != n.fPgnRestart.v || o.nfcPgn.v != n.nfcPgn.v ||
        o.pgnStart.v != n.pgnStart.v)
        Dec(codes::PageNumberStart,
            {(o.pgnStart.v >> 8) & 0xFF, o.pgnStart.v & 0xFF, (n.pgnStart.v >> 8) & 0xFF,
             n.pgnStart.v & 0xFF, PageNumberFormat(n.nfcPgn.v)});
    // This is no comparison with the old section: the new section's own flags decide.
    if (n.grpfIhdt.v != 0 && SectionStartsAfter(position))
        WriteSectionHeadersFooters(n.grpfIhdt.v, n);
    if (n.ccolM1.v != o.ccolM1.v && n.ccolM1.v != 0) SectionColumns(n);
    HeadingMark(codes::MarkedTextBegin);
}

void EndSectionColumns(const SectionProperties& o, const SectionProperties& n) {
    // Going from two columns to one ends the old set here, and WriteSectionCodes then opens no new
    // one.
    if (o.ccolM1.v != 0 && o.ccolM1.v != n.ccolM1.v) pvx::CodeBare(codes::ColumnsEnd);
}

}  // namespace word6::reader
