#include "reader/dispatch.h"

#include <array>

#include "pvx/catalogue.h"
#include "reader/attributes.h"
#include "reader/characters.h"
#include "reader/font_table.h"
#include "reader/later_handlers.h"
#include "reader/paragraph.h"
#include "reader/tab_stops.h"
#include "shared/rtf_keywords.h"

namespace pvx::rtf {
namespace {

using namespace kw;
namespace c = codes;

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
    {kPosx, c::FrameBegin, IgnoreKeyword},
    {kPosxc, c::FrameBegin, IgnoreKeyword},
    {kPosxi, c::FrameBegin, IgnoreKeyword},
    {kPosxl, c::FrameBegin, IgnoreKeyword},
    {kPosxo, c::FrameBegin, IgnoreKeyword},
    {kPosxr, c::FrameBegin, IgnoreKeyword},
    {kPosy, c::FrameBegin, IgnoreKeyword},
    {kPosyil, c::FrameBegin, IgnoreKeyword},
    {kPosyt, c::FrameBegin, IgnoreKeyword},
    {kPosyc, c::FrameBegin, IgnoreKeyword},
    {kPosyb, c::FrameBegin, IgnoreKeyword},
    {kAbsw, c::FrameBegin, IgnoreKeyword},
    {kAbsh, c::FrameBegin, IgnoreKeyword},
    {kDxfrtext, c::FrameBegin, IgnoreKeyword},
    {kPvmrg, c::FrameBegin, IgnoreKeyword},
    {kPvpg, c::FrameBegin, IgnoreKeyword},
    {kPhmrg, c::FrameBegin, IgnoreKeyword},
    {kPhpg, c::FrameBegin, IgnoreKeyword},
    {kPhcol, c::FrameBegin, IgnoreKeyword},
    {kKeep, c::KeepTogether, KeepParagraph},
    {kKeepn, c::KeepWithNext, KeepParagraph},
    {kShading, c::Shading, SetShading},

    // Fonts, styles, page set-up, annotations.
    {kFonttbl, 0, ReadFontTable},
    {kStylesheet, 0, SkipDestinationGroup},
    {kS, 0, IgnoreKeyword},
    {kPntxtb, 0, SkipNumberingText},
    {kPntxta, 0, SkipNumberingText},
    {kPage, c::HardPageBreak, PageBreak},
    {kPagebb, c::HardPageBreak, PageBreak},
    {kPaperh, c::PageLength, IgnoreKeyword},
    {kMargt, c::TopMargin, IgnoreKeyword},
    {kMargb, c::BottomMargin, IgnoreKeyword},
    {kAnnotation, 0, BeginAnnotation},
    {kAtnid, 0, BeginAnnotationTag},
    {kAtnauthor, 0, BeginAnnotationTag},

    // Fields and bookmarks.
    {kChpgn, c::PageNumber, PageNumberCharacter},
    {kChdate, c::DateTime, DateTimeCharacter},
    {kChtime, c::DateTime, DateTimeCharacter},
    {kRtf, 0, IgnoreKeyword},
    {kField, 0, ReadField},
    {kBkmkstart, 0, SkipDestinationGroup},
    {kBkmkend, 0, SkipDestinationGroup},
    {kBkmkpub, 0, IgnoreKeyword},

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
    {kFtncn, 0, SkipDestinationGroup},
    {kRevtbl, 0, SkipDestinationGroup},
    {kFtnsep, 0, SkipDestinationGroup},
    {kFtnsepc, 0, SkipDestinationGroup},
    {kFiletbl, 0, SkipDestinationGroup},
    {kInfo, c::DocumentSummary, SkipDestinationGroup},
    {kTitlepg, c::FooterBegin, IgnoreKeyword},
    {kHeader, c::HeaderBegin, SkipDestinationGroup},
    {kHeaderf, c::HeaderBegin, SkipDestinationGroup},
    {kHeaderl, c::HeaderBegin, SkipDestinationGroup},
    {kHeaderr, c::HeaderBegin, SkipDestinationGroup},
    {kFooter, c::FooterBegin, SkipDestinationGroup},
    {kFooterf, c::FooterBegin, SkipDestinationGroup},
    {kFooterl, c::FooterBegin, SkipDestinationGroup},
    {kFooterr, c::FooterBegin, SkipDestinationGroup},
    {kFootnote, c::FootnoteBeginAlt, SkipDestinationGroup},
    {kChftn, c::FootnoteReferenceMark, IgnoreKeyword},
    {kFtnstart, 0, IgnoreKeyword},
    {kFtnbj, 0, IgnoreKeyword},
    {kFtntj, 0, IgnoreKeyword},
    {kEndnotes, 0, IgnoreKeyword},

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
    {kSectd, 0, IgnoreKeyword},
    {kSect, 0, IgnoreKeyword},
    {kSbknone, 0, IgnoreKeyword},
    {kSbkpage, 0, IgnoreKeyword},
    {kSbkcol, 0, IgnoreKeyword},
    {kSbkeven, 0, IgnoreKeyword},
    {kSbkodd, 0, IgnoreKeyword},
    {kPaperw, c::PageLength, IgnoreKeyword},
    {kPgwsxn, 0, IgnoreKeyword},
    {kPghsxn, 0, IgnoreKeyword},
    {kPgnstarts, c::PageNumberStart, IgnoreKeyword},
    {kPgnstart, c::PageNumberStart, IgnoreKeyword},
    {kPgndec, c::PageNumberStyle, IgnoreKeyword},
    {kPgnucrm, c::PageNumberStyle, IgnoreKeyword},
    {kPgnlcrm, c::PageNumberStyle, IgnoreKeyword},
    {kPgnlcltr, c::PageNumberStyle, IgnoreKeyword},
    {kPgnucltr, c::PageNumberStyle, IgnoreKeyword},
    {kHeadery, c::HeaderDistance, IgnoreKeyword},
    {kFootery, c::FooterDistance, IgnoreKeyword},
    {kLinemod, c::LineNumbering, IgnoreKeyword},
    {kLinex, c::LineNumbering, IgnoreKeyword},
    {kLinestarts, c::LineNumbering, IgnoreKeyword},
    {kLinestart, c::LineNumbering, IgnoreKeyword},
    {kLinerestart, c::LineNumbering, IgnoreKeyword},
    {kLineppage, c::LineNumbering, IgnoreKeyword},
    {kLinecont, c::LineNumbering, IgnoreKeyword},
    {kVertalc, c::VerticalCentering, IgnoreKeyword},
    {kCols, c::ColumnsBegin, IgnoreKeyword},
    {kColsx, c::ColumnsBegin, IgnoreKeyword},
    {kLinebetcol, c::ColumnsBegin, IgnoreKeyword},
    {kColno, c::ColumnsBegin, IgnoreKeyword},
    {kColsr, c::ColumnsBegin, IgnoreKeyword},
    {kColw, c::ColumnsBegin, IgnoreKeyword},
    {kColumn, c::ColumnBreak, IgnoreKeyword},
    {kXe, c::MarkedTextBegin, IgnoreKeyword},
    {kTc, c::MarkedTextBegin, IgnoreKeyword},
    {kLandscape, c::PageOrientation, IgnoreKeyword},
    {kLndscpsxn, c::PageOrientation, IgnoreKeyword},

    // Pictures and objects.
    {kPict, 0, SkipDestinationGroup},
    {kObjdata, 0, SkipDestinationGroup},
    {kObjtopic, 0, SkipDestinationGroup},
    {kObjitem, 0, SkipDestinationGroup},
    {kObjname, 0, SkipDestinationGroup},
    {kObjsect, 0, SkipDestinationGroup},
    {kObjalias, 0, SkipDestinationGroup},
    {kObjh, 0, IgnoreKeyword},
    {kObjw, 0, IgnoreKeyword},
    {kObjscalex, 0, IgnoreKeyword},
    {kObjscaley, 0, IgnoreKeyword},
    {kObjclass, 0, SkipDestinationGroup},
    {kBin, 0, SkipBinary},
    {kGutter, 0, IgnoreKeyword},
    {kLang, c::Language, SetLanguage},
    {kNeXTGraphic, c::PictureFile, SkipDestinationGroup},
};
// clang-format on

static_assert(std::size(kRows) == 209);

// The keywords that have no row: read by the destination readers that own them, or of no
// effect.
constexpr int kWithoutRow[] = {
    kTilde,      kUnderscore, kHyphen,    kVertalt,  kFacingp,  kWidowctrl, kPgnx,      kPgny,
    kPgnrestart, kFldinst,    kTemplate,  kSubject,  kAuthor,   kOperator,  kKeywords,  kDoccomm,
    kSbasedon,   kSnext,      kFldrslt,   kTcl,      kTcf,      kRed,       kGreen,     kBlue,
    kWmetafile,  kPicw,       kPich,      kPicwGoal, kPichGoal, kPicscaled, kPicscalex, kPicscaley,
    kWpeqn,      kEnddoc,     kPiccropt,  kPiccropl, kPiccropr, kPiccropb,  kTitle,     kMacpict,
    kObjicemb,   kMarglsxn,   kMargrsxn,  kMargtsxn, kMargbsxn, kFacpsxn,   kBinfsxn,   kKeycode,
    kVersion,    kNofpages,   kNofwords,  kNofchars, kEdmins,   kExpnd,     kNowrap,    kFtnalt,
    kAenddoc,    kFet,        kAftnstart, kPnseclvl, kHeight,   kWidth,     kPntext,    kPnindent,
    kPnhang,     kPn,
};
static_assert(std::size(kWithoutRow) == 66);

constexpr bool HasRow(int id) {
    for (const RtfDispatchRow& row : kRows) {
        if (row.id == id) return true;
    }
    return false;
}

constexpr bool RowsCoverTheTable() {
    for (int id = 1; id <= kRtfKeywordCount; ++id) {
        bool without = false;
        for (int w : kWithoutRow)
            without = without || w == id;
        if (HasRow(id) == without) return false;
    }
    return true;
}
static_assert(RowsCoverTheTable(), "every keyword has a row unless it is listed without one");

// Row index by keyword id, for a lookup without the linear scan.
constexpr auto kRowOfId = [] {
    std::array<int16_t, kRtfKeywordCount + 1> index{};
    index.fill(-1);
    for (int i = static_cast<int>(std::size(kRows)) - 1; i >= 0; --i) {
        index[kRows[i].id] = static_cast<int16_t>(i);
    }
    return index;
}();

}  // namespace

std::span<const RtfDispatchRow> RtfKeywordDispatch() {
    return kRows;
}

const RtfDispatchRow* FindDispatchRow(int id) {
    if (id < 1 || id > kRtfKeywordCount) return nullptr;
    int row = kRowOfId[id];
    return row < 0 ? nullptr : &kRows[row];
}

}  // namespace pvx::rtf
