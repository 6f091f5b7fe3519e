// RtfRecordDispatch: the writer's vocabulary, one row per record code it acts on.
//
// The search is linear and no code has two rows, so the order only groups the rows by the
// handler that takes them.
#include "pvx/catalogue.h"
#include "shared/rtf_keywords.h"
#include "writer/dispatch.h"
#include "writer/handlers.h"

namespace pvx {

namespace {

using namespace codes;
// The value is 127, and the dispatcher hands it over like any other parameter, so the handler of
// such a row must not write it as a keyword. The reverse does not hold either: a keyword in a row
// is no proof that its handler uses it. DateTimeField, for one, ignores both of its arguments.
constexpr int kNone = kNoParameter;

// Each row gives the parameter, the record code and the handler, in that order. Codes may share a
// handler, which then tells them apart by the code it is passed: LetterSpacingOn and
// LetterSpacingOff both reach SetLetterSpacing with kNone. A keyword does not identify a row,
// since kUp stands in the rows of SuperscriptOn, SuperscriptOff and HalfLineUp. The parameter need
// not be a keyword at all; SpaceMark passes a blank. To ignore a record on purpose, give it a
// SkipRecord row instead of leaving it out, because a code without a row is noted in the exception
// list.
constexpr RtfDispatchRow kRows[] = {
    // Line and paragraph ends.
    {kw::kPar, HardReturn, ParagraphEnd},
    {kNone, SoftReturn, SoftLineEnd},
    {kNone, SoftReturnAlt, SoftLineEnd},
    // Attributes.
    {kw::kB, BoldOn, AttributeOn},
    {kw::kUl, UnderlineOn, AttributeOn},
    {kw::kI, ItalicOn, AttributeOn},
    {kw::kScaps, SmallCapsOn, AttributeOn},
    {kw::kCaps, AllCapsOn, AttributeOn},
    {kw::kStrike, StrikeoutOn, AttributeOn},
    {kw::kShad, ShadowOn, AttributeOn},
    {kw::kRevised, RedlineOn, AttributeOn},
    {kw::kUldb, DoubleUnderlineOn, AttributeOn},
    {kw::kOutl, OutlineOn, AttributeOn},
    {kw::kB, BoldOff, AttributeOff},
    {kw::kUl, UnderlineOff, AttributeOff},
    {kw::kI, ItalicOff, AttributeOff},
    {kw::kScaps, SmallCapsOff, AttributeOff},
    {kw::kCaps, AllCapsOff, AttributeOff},
    {kw::kStrike, StrikeoutOff, AttributeOff},
    {kw::kShad, ShadowOff, AttributeOff},
    {kw::kRevised, RedlineOff, AttributeOff},
    {kw::kUldb, DoubleUnderlineOff, AttributeOff},
    {kw::kUp, SuperscriptOff, AttributeOff},
    {kw::kDn, SubscriptOff, AttributeOff},
    {kNone, ColorOff, AttributeOff},
    {kw::kOutl, OutlineOff, AttributeOff},
    {kw::kUp, SuperscriptOn, ScriptOn},
    {kw::kDn, SubscriptOn, ScriptOn},
    {kw::kV, HiddenText, HiddenTextWrapper},
    {kw::kDeleted, DeletedText, DeletedTextWrapper},
    {' ', SpaceMark, SkipRecordWithChar},
    {kNone, IndentReset, SkipRecordWithChar},
    {kNone, FirstLineIndent, SkipRecordWithChar},
    {kNone, InvisibleMark, SkipRecordWithChar},
    {kw::kUnderscore, HardHyphenLineEnd, HyphenAtLineEnd},
    {kw::kHyphen, SoftHyphen, HyphenAtLineEnd},
    {kw::kHyphen, SoftHyphenLineEnd, HyphenAtLineEnd},
    {kw::kHyphen, SoftHyphenPageEnd, HyphenAtLineEnd},
    {kw::kLine, LineBreak, ForcedLineBreak},
    {kw::kTab, AdvanceToNextStop, WriteTabCharacter},
    {kw::kQl, FlushRightBegin, FlushRightStart},
    {kNone, FlushRightEnd, FlushRightStop},
    {kw::kTqdec, DecimalTab, DecimalTabCharacter},
    {kw::kTx, TabStopTableAlt, SkipRecord},
    {kw::kTx, TabStopTable, SkipRecord},
    // The start-up look-ahead has read the font table; the record itself carries nothing
    // more, and it is no unhandled record.
    {kNone, FontTable, SkipRecord},
    {kw::kWidowctrl, WidowOrphanOff, WriteKeywordAndSkip},
    {kw::kUp, HalfLineUp, HalfLineShift},
    {kw::kDn, HalfLineDown, HalfLineShift},
    {kNone, UnderlineMode, SetUnderlineMode},
    {kNone, UnconvertedGroup, CopyUnconvertedGroup},
    {kNone, ColorOn, SelectTextColor},
    {kw::kOutl, OutlineToggle, ToggleOutline},
    {kNone, LetterSpacingOn, SetLetterSpacing},
    {kNone, LetterSpacingOff, SetLetterSpacing},
    // Centre, justification and indents.
    {kw::kQc, CenterBegin, CenterStart},
    {kNone, CenterEnd, CenterStop},
    {kw::kQl, JustifyFull, JustifyFullOn},
    {kNone, JustifyLeft, JustifyLeftOn},
    {kNone, JustifyCenter, JustifyCenterOn},
    {kNone, JustifyRight, JustifyRightOn},
    {kNone, RightIndent, RightIndentTaken},
    {kw::kLi, Indent, IndentTab},
    {kNone, DoubleIndent, IndentTab},
    {kNone, MarginRelease, MarginReleaseTab},
    // Page, sections, columns, tables and frames.
    {kw::kPage, HardPageBreak, WritePageBreak},
    {kNone, SoftPageBreak, SoftPageEnd},
    {kw::kChpgn, PageNumber, WritePageNumberField},
    {kw::kSl, LineSpacing, TakeLineSpacing},
    {kw::kSl, LineHeight, TakeLineHeight},
    {kw::kSl, LinesPerInch, TakeLinesPerInch},
    {kw::kPaperh, PageLength, TakePageLength},
    {kw::kMargt, TopMargin, SetTopMargin},
    {kw::kMargb, BottomMargin, SetBottomMargin},
    {kw::kMargl, LeftRightMargins, SetLeftRightMargins},
    {kw::kPgnstart, PageNumberStart, SetPageNumberStart},
    // The RTF reader states the page-number style of \pgnlcrm and its kin in this record.
    {kNone, PageNumberStyle, SetPageNumberStyle},
    {kw::kHeadery, HeaderDistance, SetHeaderDistance},
    {kw::kFootery, FooterDistance, SetFooterDistance},
    {kw::kHeadery, HeaderMargin, SetHeaderMargin},
    {kw::kFootery, FooterMargin, SetFooterMargin},
    {kw::kColsx, ColumnDefinition, DefineColumns},
    {kw::kCols, ColumnsBegin, BeginColumns},
    {kNone, ColumnsEnd, EndColumns},
    {kNone, ColumnsEndAlt, EndColumns},
    {kNone, ColumnBreak, ColumnOrCellBreak},
    {kNone, TableRowEnd, ColumnOrCellBreak},
    {kNone, SoftColumnBreak, ColumnOrCellBreak},
    {kNone, TableRow, BeginTableRow},
    {kNone, TableCell, BeginTableCell},
    {kw::kLinestarts, LineNumbering, SetLineNumbering},
    {kw::kSb, SpaceBefore, SkipSpacingRecord},
    {kw::kSa, SpaceAfter, SkipSpacingRecord},
    {kNone, Gutter, WriteGutter},
    {kw::kPaperw, PageWidth, TakePageWidth},
    {kNone, FrameBegin, BeginFrame},
    {kNone, FrameEnd, EndFrame},
    {kNone, PageCount, WritePageCountField},
    // Information, styles, headers, footers and notes.
    {kw::kFooter, FooterBegin, HeaderFooterStart},
    {kw::kHeader, HeaderBegin, HeaderFooterStart},
    {kNone, HeaderFooterEnd, HeaderFooterStop},
    {kw::kEndnotes, FootnoteBegin, NoteOpen},
    {kw::kEndnotes, FootnoteBeginAlt, NoteOpenPlain},
    {kNone, FootnoteEnd, NoteClose},
    {kNone, FootnoteEndAlt, NoteClose},
    {kw::kPgnx, PageNumberPosition, PageNumberHeaderFooter},
    {kNone, DocumentSummary, WriteDocumentInfo},
    {kNone, NamedFormatBegin, StyleRangeStart},
    {kNone, NamedFormatDefinition, WriteRtfStyleSheet},
    {kNone, NamedFormatCodesEnd, SkipRecord},
    {kNone, NamedFormatEnd, StyleRangeStop},
    // Fields, dates and references.
    {kw::kChdate, DateTime, DateTimeField},
    {kw::kXe, IndexEntry, IndexEntryField},
    {kw::kTc, MarkedTextBegin, MarkedTextStart},
    {kNone, MarkedTextEnd, MarkedTextStop},
    {kNone, DataTableRow, DataRowStart},
    {kNone, DataTableCell, DataCellEnd},
    {kNone, DataTableRowEnd, DataRowEnd},
    {kNone, ReferenceField, ReferenceFieldStart},
    {kNone, IncludeFile, IncludeField},
    {kNone, CrossReference, CrossReferenceField},
    {kNone, TableCalculation, TableFormula},
    // Characters, fonts, pictures and objects.
    {kw::kTilde, HardSpace, ControlSymbol},
    {kw::kUnderscore, HardHyphen, ControlSymbol},
    {kNone, ExtendedCharacter, ExtendedCharWriter},
    {kNone, ControlCharacter, ExtendedCharWriter},
    {kNone, CodePageCharacter, CodePageCharWriter},
    {kw::kFs, FontChange, SelectFont},
    {kw::kKeep, BlockProtect, KeepBlockTogether},
    {kNone, SizeFineToggle, SizeToggle},
    {kNone, SizeSmallToggle, SizeToggle},
    {kNone, SizeLargeToggle, SizeToggle},
    {kNone, SizeVeryLargeToggle, SizeToggle},
    {kNone, SizeExtraLargeToggle, SizeToggle},
    {kNone, PageOrientation, SetOrientation},
    {kw::kPict, MacintoshImage, MacPictureWriter},
    {kw::kPict, PictureHeader, PictureWriter},
    {kw::kPict, PictureData, PictureWriter},
    {kw::kPict, PictureParameters, SkipPictureParameters},
    {kw::kLang, Language, SelectLanguage},
    {kNone, PictureFile, PictureFileImport},
    {kNone, PictureFileData, PictureDataImport},
    {kNone, EmbeddedObject, EmbeddedObjectWriter},
};

}  // namespace

// The array converts to a span that takes its length from the table, so a new row needs no count
// changed elsewhere. The span only refers to kRows, which is constant and lives as long as the
// program, so callers may keep it but cannot alter rows through it.
std::span<const RtfDispatchRow> RtfRecordDispatch() {
    return kRows;
}

// RtfDispatchCode calls this once for each record it is about to hand out, after its depth check.
// At the depth limit a record is skipped without a lookup, so its row has no effect there. The
// cost is one comparison for each row up to the match, and a code without a row is compared with
// the whole table.
const RtfDispatchRow* FindDispatchRow(int code) {
    for (const RtfDispatchRow& row : kRows) {
        // The first match wins, so a second row for the same code would never be reached. The
        // pointer leads into the constant table and not to a copy; it therefore stays valid while
        // the handler runs, even if that handler dispatches nested records and comes back here for
        // other codes.
        if (row.code == code) return &row;
    }
    // Null is an ordinary result and not a failure. RtfDispatchCode then passes the three code
    // letters to ExceptionListNote and still returns 0, so its own caller cannot tell a record
    // without a row from one that a handler took.
    return nullptr;
}

}  // namespace pvx
