/*
 * Binds control word ids to the functions that act on them. kRows is kept by hand; while
 * compiling, it is checked together with kWithoutRow against the whole id range and then turned
 * into kRowOfId, an array from id to row position. At run time FindDispatchRow goes from id to
 * array slot to row, and the row carries the handler to call with the id and code. The tables are
 * constants, so a lookup needs no set-up call. A new keyword has to go into exactly one of the two
 * lists, with that list's asserted count raised, or the build stops.
 */
#include "reader/dispatch.h"

#include <array>

#include "pvx/catalogue.h"
#include "reader/attributes.h"
#include "reader/characters.h"
#include "reader/fields.h"
#include "reader/font_table.h"
#include "reader/footnotes.h"
#include "reader/frames.h"
#include "reader/gutter.h"
#include "reader/headers_footers.h"
#include "reader/information.h"
#include "reader/marked_entries.h"
#include "reader/objects.h"
#include "reader/page_numbering.h"
#include "reader/page_setup.h"
#include "reader/paragraph.h"
#include "reader/pictures.h"
#include "reader/sections.h"
#include "reader/style_sheet.h"
#include "reader/styles.h"
#include "reader/tab_stops.h"
#include "reader/tables.h"
#include "reader/tokenizer.h"
#include "reader/unconverted.h"
#include "shared/rtf_keywords.h"

namespace pvx::rtf {
namespace {

using namespace kw;
namespace c = codes;

// \rtf: the version number and a blank behind it are dropped.
int IgnoreKeyword(RtfReader&, int, int) {
    // The number is still in the input when a handler is called, so even a handler with nothing to
    // do has to consume it. Left unread, the 1 of \rtf1 would be the next byte the reader meets.
    DropKeywordParameter();
    return 0;
}

// clang-format off
constexpr RtfDispatchRow kRows[] = {
    // Paragraphs, margins, alignment, indents, spacing.
    {kPar, c::HardReturn, EndParagraph},
    {kLine, c::LineBreak, EndParagraph},
    {kMargl, c::LeftRightMargins, SetPageMargin},
    {kMargr, c::LeftRightMargins, SetPageMargin},
    {kQl, c::JustifyLeft, AlignLeft},
    {kQc, c::CenterBegin, AlignCenter},
    {kQr, c::FlushRightBegin, AlignRight},
    {kQj, c::JustifyFull, AlignJustify},
    {kPard, c::CenterEnd, ResetParagraph},
    {kRi, c::RightIndent, SetRightIndent},
    {kLi, c::Indent, SetLeftIndent},
    {kFi, c::FirstLineIndent, SetFirstIndent},
    {kTab, c::AdvanceToNextStop, TabCharacter},
    {kTqr, 0, SetTabKind},
    {kTqc, 0, SetTabKind},
    {kTqdec, 0, SetTabKind},
    {kTldot, 0, SetTabLeader},
    {kTlhyph, 0, SetTabLeader},
    {kTlul, 0, SetTabLeader},
    {kTlth, 0, SetTabLeader},
    {kTx, c::TabStopTable, AddTabPosition},
    {kDeftab, 0, SetDefaultTab},
    {kSl, c::LineSpacing, SetLineSpacing},
    {kSa, c::SpaceAfter, SetParaSpacing},
    {kSb, c::SpaceBefore, SetParaSpacing},

    // Tables.
    {kCell, c::HardReturn, TableKeyword},
    {kCellx, 0, TableKeyword},
    {kTrgaph, 0, TableKeyword},
    {kTrleft, 0, TableKeyword},
    {kClbrdrb, 0, TableKeyword},
    {kBrdrb, 0, TableKeyword},
    {kClbrdrt, 0, TableKeyword},
    {kBrdrt, 0, TableKeyword},
    {kClbrdrl, 0, TableKeyword},
    {kBrdrl, 0, TableKeyword},
    {kClbrdrr, 0, TableKeyword},
    {kBrdrr, 0, TableKeyword},
    {kRow, 0, TableKeyword},
    {kTrowd, 0, TableKeyword},
    {kTrql, 0, TableKeyword},
    {kTrqr, 0, TableKeyword},
    {kTrqc, 0, TableKeyword},
    {kTrrh, 0, TableKeyword},
    {kClmgf, 0, TableKeyword},
    {kClmrg, 0, TableKeyword},
    {kIntbl, 0, TableKeyword},
    {kBrdrs, 0, TableKeyword},
    {kBrdrth, 0, TableKeyword},
    {kBrdrsh, 0, TableKeyword},
    {kBrdrdb, 0, TableKeyword},
    {kBrdrdot, 0, TableKeyword},
    {kBrdrhair, 0, TableKeyword},
    {kBox, 0, TableKeyword},

    // Frames.
    {kPosx, c::FrameBegin, FrameKeyword},
    {kPosxc, c::FrameBegin, FrameKeyword},
    {kPosxi, c::FrameBegin, FrameKeyword},
    {kPosxl, c::FrameBegin, FrameKeyword},
    {kPosxo, c::FrameBegin, FrameKeyword},
    {kPosxr, c::FrameBegin, FrameKeyword},
    {kPosy, c::FrameBegin, FrameKeyword},
    {kPosyil, c::FrameBegin, FrameKeyword},
    {kPosyt, c::FrameBegin, FrameKeyword},
    {kPosyc, c::FrameBegin, FrameKeyword},
    {kPosyb, c::FrameBegin, FrameKeyword},
    {kAbsw, c::FrameBegin, FrameKeyword},
    {kAbsh, c::FrameBegin, FrameKeyword},
    {kDxfrtext, c::FrameBegin, FrameKeyword},
    {kPvmrg, c::FrameBegin, FrameKeyword},
    {kPvpg, c::FrameBegin, FrameKeyword},
    {kPhmrg, c::FrameBegin, FrameKeyword},
    {kPhpg, c::FrameBegin, FrameKeyword},
    {kPhcol, c::FrameBegin, FrameKeyword},
    {kKeep, c::KeepTogether, KeepParagraph},
    {kKeepn, c::KeepWithNext, KeepParagraph},
    {kShading, c::Shading, SetShading},

    // Fonts, styles, page set-up, annotations.
    {kFonttbl, 0, ReadFontTable},
    {kStylesheet, 0, ReadStyleSheet},
    {kS, 0, SelectStyle},
    {kPntxtb, 0, SkipNumberingText},
    {kPntxta, 0, SkipNumberingText},
    {kPage, c::HardPageBreak, PageBreak},
    {kPagebb, c::HardPageBreak, PageBreak},
    {kPaperh, c::PageLength, SetPageLength},
    {kMargt, c::TopMargin, SetPageLength},
    {kMargb, c::BottomMargin, SetPageLength},
    {kAnnotation, 0, BeginAnnotation},
    {kAtnid, 0, BeginAnnotationTag},
    {kAtnauthor, 0, BeginAnnotationTag},

    // Fields and bookmarks.
    {kChpgn, c::PageNumber, PageNumberCharacter},
    {kChdate, c::DateTime, DateTimeCharacter},
    {kChtime, c::DateTime, DateTimeCharacter},
    {kRtf, 0, IgnoreKeyword},
    {kField, 0, ReadField},
    {kBkmkstart, 0, ReadBookmark},
    {kBkmkend, 0, ReadBookmark},
    {kBkmkpub, 0, SetPublicBookmark},

    // Character attributes and colours.
    {kB, c::BoldOn, SwitchAttribute},
    {kUl, c::UnderlineOn, SwitchAttribute},
    {kUld, c::UnderlineOn, SwitchAttribute},
    {kUlw, c::UnderlineOn, SwitchAttribute},
    {kUlnone, c::UnderlineOff, UnderlineNone},
    {kI, c::ItalicOn, SwitchAttribute},
    {kStrike, c::StrikeoutOn, SwitchAttribute},
    {kRevised, c::RedlineOn, SwitchAttribute},
    {kShad, c::ShadowOn, SwitchAttribute},
    {kScaps, c::SmallCapsOn, SwitchAttribute},
    {kCaps, c::AllCapsOn, SwitchAttribute},
    {kUldb, c::DoubleUnderlineOn, SwitchAttribute},
    {kV, c::HiddenText, SwitchAttribute},
    {kDeleted, c::DeletedText, SwitchAttribute},
    {kUp, c::SuperscriptOn, SetSuperscript},
    {kSuper, c::SuperscriptOn, SetSuperscript},
    {kDn, c::SubscriptOn, SetSubscript},
    {kSub, c::SubscriptOn, SetSubscript},
    {kF, c::FontChange, SetFontOrSize},
    {kFs, c::FontChange, SetFontOrSize},
    {kOutl, c::OutlineOn, SwitchAttribute},
    {kPlain, c::BoldOff, PlainCharacters},
    {kDeff, 0, SetDefaultFont},
    {kColortbl, 0, ReadColorTable},
    {kCf, 0, SetTextColor},
    {kCb, 0, SetBackgroundColor},

    // Information, headers, footers and notes.
    {kFtncn, 0, PassDestination},
    {kRevtbl, 0, PassDestination},
    {kFtnsep, 0, PassDestination},
    {kFtnsepc, 0, PassDestination},
    {kFiletbl, 0, PassDestination},
    {kInfo, c::DocumentSummary, ReadInformationGroup},
    {kTitlepg, c::FooterBegin, SetTitlePage},
    {kHeader, c::HeaderBegin, StartHeaderFooter},
    {kHeaderf, c::HeaderBegin, StartHeaderFooter},
    {kHeaderl, c::HeaderBegin, StartHeaderFooter},
    {kHeaderr, c::HeaderBegin, StartHeaderFooter},
    {kFooter, c::FooterBegin, StartHeaderFooter},
    {kFooterf, c::FooterBegin, StartHeaderFooter},
    {kFooterl, c::FooterBegin, StartHeaderFooter},
    {kFooterr, c::FooterBegin, StartHeaderFooter},
    {kFootnote, c::FootnoteBeginAlt, StartFootnote},
    {kChftn, c::FootnoteReferenceMark, SetReferenceMark},
    {kFtnstart, 0, SetFootnoteStart},
    {kFtnbj, 0, SetNoteKind},
    {kFtntj, 0, SetNoteKind},
    {kEndnotes, 0, SetNoteKind},
    {kEnddoc, 0, SetNoteKind},

    // Characters, sections, columns, index entries.
    {kAnsi, 0, SetCharacterSet},
    {kPc, 0, SetCharacterSet},
    {kPca, 0, SetCharacterSet},
    {kMac, 0, SetCharacterSet},
    {kLquote, 0, SpecialCharacter},
    {kLquote, 0, SpecialCharacter},
    {kRquote, 0, SpecialCharacter},
    {kLdblquote, 0, SpecialCharacter},
    {kRdblquote, 0, SpecialCharacter},
    {kBullet, 0, SpecialCharacter},
    {kEmdash, 0, SpecialCharacter},
    {kEndash, 0, SpecialCharacter},
    {kSectd, 0, SectionDefaults},
    {kSect, 0, SectionBreak},
    {kSbknone, 0, SetBreakKind},
    {kSbkpage, 0, SetBreakKind},
    {kSbkcol, 0, SetBreakKind},
    {kSbkeven, 0, SetBreakKind},
    {kSbkodd, 0, SetBreakKind},
    {kPaperw, c::PageLength, SetPaperWidth},
    {kPgwsxn, 0, SetSectionPageSize},
    {kPghsxn, 0, SetSectionPageSize},
    {kPgnstarts, c::PageNumberStart, SetPageNumberStart},
    {kPgnstart, c::PageNumberStart, SetPageNumberStart},
    {kPgndec, c::PageNumberStyle, SetPageNumberStyle},
    {kPgnucrm, c::PageNumberStyle, SetPageNumberStyle},
    {kPgnlcrm, c::PageNumberStyle, SetPageNumberStyle},
    {kPgnlcltr, c::PageNumberStyle, SetPageNumberStyle},
    {kPgnucltr, c::PageNumberStyle, SetPageNumberStyle},
    {kHeadery, c::HeaderDistance, SetHeaderFooterDistance},
    {kFootery, c::FooterDistance, SetHeaderFooterDistance},
    {kLinemod, c::LineNumbering, LineNumberingKeyword},
    {kLinex, c::LineNumbering, LineNumberingKeyword},
    {kLinestarts, c::LineNumbering, LineNumberingKeyword},
    {kLinestart, c::LineNumbering, LineNumberingKeyword},
    {kLinerestart, c::LineNumbering, LineNumberingKeyword},
    {kLineppage, c::LineNumbering, LineNumberingKeyword},
    {kLinecont, c::LineNumbering, LineNumberingKeyword},
    {kVertalc, c::VerticalCentering, VerticalCentering},
    {kCols, c::ColumnsBegin, ColumnKeyword},
    {kColsx, c::ColumnsBegin, ColumnKeyword},
    {kLinebetcol, c::ColumnsBegin, ColumnKeyword},
    {kColno, c::ColumnsBegin, ColumnKeyword},
    {kColsr, c::ColumnsBegin, ColumnKeyword},
    {kColw, c::ColumnsBegin, ColumnKeyword},
    {kColumn, c::ColumnBreak, BreakColumn},
    {kXe, c::MarkedTextBegin, ReadMarkedEntry},
    {kTc, c::MarkedTextBegin, ReadMarkedEntry},
    {kLandscape, c::PageOrientation, SetOrientation},
    {kLndscpsxn, c::PageOrientation, SetOrientation},

    // Pictures and objects.
    {kPict, 0, ReadPicture},
    {kObjdata, 0, ReadObject},
    {kObjtopic, 0, ReadObject},
    {kObjitem, 0, ReadObject},
    {kObjname, 0, ReadObject},
    {kObjsect, 0, ReadObject},
    {kObjalias, 0, ReadObject},
    {kObjh, 0, ReadObject},
    {kObjw, 0, ReadObject},
    {kObjscalex, 0, ReadObject},
    {kObjscaley, 0, ReadObject},
    {kObjclass, 0, ReadObject},
    {kBin, 0, SkipBinary},
    {kGutter, 0, SetGutter},
    {kLang, c::Language, SetLanguage},
    {kNeXTGraphic, c::PictureFile, ReadExternalGraphic},
};
// clang-format on

// The 209 rows of the table and \enddoc, which the RTF writer gives for endnotes.
static_assert(std::size(kRows) == 210);

// The keywords that have no row: read by the destination readers that own them, or of no
// effect.
constexpr int kWithoutRow[] = {
    kTilde,      kUnderscore, kHyphen,   kVertalt,  kFacingp,  kWidowctrl, kPgnx,      kPgny,
    kPgnrestart, kFldinst,    kTemplate, kSubject,  kAuthor,   kOperator,  kKeywords,  kDoccomm,
    kSbasedon,   kSnext,      kFldrslt,  kTcl,      kTcf,      kRed,       kGreen,     kBlue,
    kWmetafile,  kPicw,       kPich,     kPicwGoal, kPichGoal, kPicscaled, kPicscalex, kPicscaley,
    kWpeqn,      kPiccropt,   kPiccropl, kPiccropr, kPiccropb, kTitle,     kMacpict,   kObjicemb,
    kMarglsxn,   kMargrsxn,   kMargtsxn, kMargbsxn, kFacpsxn,  kBinfsxn,   kKeycode,   kVersion,
    kNofpages,   kNofwords,   kNofchars, kEdmins,   kExpnd,    kNowrap,    kFtnalt,    kAenddoc,
    kFet,        kAftnstart,  kPnseclvl, kHeight,   kWidth,    kPntext,    kPnindent,  kPnhang,
    kPn,
};
// The count catches what RowsCoverTheTable cannot: a name entered twice in this list leaves the
// coverage result unchanged but makes the size 66. Adding or removing a keyword here means
// changing this number as well.
static_assert(std::size(kWithoutRow) == 65);

// Scans the rows and stops at the first match, so an id with two rows, such as kLquote, simply
// counts as present. The linear cost falls on the compiler alone, since only the check below calls
// this.
constexpr bool HasRow(int id) {
    for (const RtfDispatchRow& row : kRows) {
        if (row.id == id) return true;
    }
    return false;
}

// Tests that kRows and kWithoutRow share out the ids with no gap and no overlap. It walks the ids
// and not the lists, so an entry outside the range goes unnoticed here.
constexpr bool RowsCoverTheTable() {
    // Ids begin at 1 and kRtfKeywordCount is itself a valid id, hence the <=; FindDispatchRow
    // accepts the same range.
    for (int id = 1; id <= kRtfKeywordCount; ++id) {
        bool without = false;
        for (int w : kWithoutRow)
            without = without || w == id;
        // Exactly one of the two answers must be true. kPar gives true and false, kTilde gives
        // false and true, and both pass. A newly added keyword that is in neither list gives false
        // and false, and one in both lists gives true and true; these equal pairs fail the check.
        if (HasRow(id) == without) return false;
    }
    return true;
}
static_assert(RowsCoverTheTable(), "every keyword has a row unless it is listed without one");

// Row index by keyword id, for a lookup without the linear scan.
constexpr auto kRowOfId = [] {
    // One slot more than there are keywords lets the id serve directly as the index; slot 0
    // belongs to no keyword. The element type has to hold positions up to 209 as well as a
    // negative mark, which a signed byte could not.
    std::array<int16_t, kRtfKeywordCount + 1> index{};
    // Zero cannot mean "no row", because position 0 is the row of kPar. Without this fill, the
    // zeros from the initializer would send every keyword of kWithoutRow to EndParagraph.
    index.fill(-1);
    // Running backwards makes the earliest row of an id the last one written, and so the one that
    // stays. For kLquote, with rows at n and n + 1, the slot first gets n + 1 and is then
    // overwritten with n. The size is cast to int because an unsigned counter would never fall
    // below zero and the loop would not end.
    for (int i = static_cast<int>(std::size(kRows)) - 1; i >= 0; --i) {
        // As this is evaluated while compiling, a row id below 0 or above kRtfKeywordCount is an
        // out-of-range index and stops the build instead of writing past the array.
        index[kRows[i].id] = static_cast<int16_t>(i);
    }
    return index;
}();

}  // namespace

// The span looks at the constant table itself, so it stays valid for the whole run and the caller
// frees nothing. Rows come in table order, not id order, and repeated ids are included; a caller
// that searches it must take the first match to agree with FindDispatchRow.
std::span<const RtfDispatchRow> RtfKeywordDispatch() {
    return kRows;
}

// Gets its answer in constant time from two array reads. The pointer leads into kRows, so it never
// expires and must not be freed; callers have to test for null, which is the normal result for the
// keywords in kWithoutRow.
const RtfDispatchRow* FindDispatchRow(int id) {
    // The array access below does no bounds check of its own, so an id such as -1 has to be turned
    // away first.
    if (id < 1 || id > kRtfKeywordCount) return nullptr;
    int row = kRowOfId[id];
    // The -1 mark has to be tested before it is used as a position, since it would point in front
    // of the table.
    return row < 0 ? nullptr : &kRows[row];
}

}  // namespace pvx::rtf
