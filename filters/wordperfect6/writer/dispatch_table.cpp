/*
 * Turns a packed intermediate code into the function that converts its record. The rows are
 * written grouped by subject, and the first lookup copies them into an array sorted by code, which
 * later lookups search by halving. FindHandler gives the handler or null, and HandlesCode reduces
 * that answer to yes or no, so the dispatch and the catalogue cannot disagree about a code. No
 * writer state is touched here; the handlers do the reading and writing. A new code needs one row,
 * placed in whichever group suits it, and a handler that consumes its record.
 */
#include <algorithm>
#include <array>

#include "pvx/catalogue.h"
#include "writer/dispatch.h"
#include "writer/fonts.h"
#include "writer/handlers.h"

namespace pvx::wp6::writer {

namespace {

namespace c = codes;

// Pairs one code with one handler. Several rows may share a handler, which then tells its codes
// apart by its argument: HandleAllCaps, for instance, stands in two rows and compares the code
// with AllCapsOn to choose between on and off.
struct Row {
    // The search key, in the same packed form that the handler receives. It must be unique in the
    // table: std::sort keeps no order among equal elements, so with two rows for one code it would
    // be unspecified which handler is found.
    int code;
    // Must not be null, because FindHandler returns it unchanged and its callers read null as a
    // code without a row.
    CodeHandler handler;
};

// Every code the writer acts on, sorted by code once.
constexpr Row kRows[] = {
    {c::HardSpace, HandleLineEnd},
    {c::SoftHyphen, HandleLineEnd},
    {c::HardHyphen, HandleLineEnd},
    {c::SoftHyphenLineEnd, HandleLineEnd},
    {c::SoftHyphenPageEnd, HandleLineEnd},
    {c::HardHyphenLineEnd, HandleLineEnd},
    {c::HardHyphenPageEnd, HandleLineEnd},
    {c::HardPageBreak, HandleLineEnd},
    {c::SoftReturn, HandleLineEnd},
    {c::SoftReturnAlt, HandleLineEnd},
    {c::SoftPageBreak, HandleLineEnd},
    {c::HardReturn, HandleHardReturn},
    {c::CodePageCharacter, HandleCodePageCharacter},
    {c::ExtendedCharacter, HandleExtendedCharacter},
    {c::ControlCharacter, HandleControlCharacter},
    {c::SuperscriptOn, HandleAttributeOn},
    {c::SuperscriptOff, HandleAttributeOff},
    {c::SubscriptOn, HandleAttributeOn},
    {c::SubscriptOff, HandleAttributeOff},
    {c::OutlineOn, HandleAttributeOn},
    {c::OutlineOff, HandleAttributeOff},
    {c::ItalicOn, HandleAttributeOn},
    {c::ItalicOff, HandleAttributeOff},
    {c::ShadowOn, HandleAttributeOn},
    {c::ShadowOff, HandleAttributeOff},
    {c::RedlineOn, HandleAttributeOn},
    {c::RedlineOff, HandleAttributeOff},
    {c::DoubleUnderlineOn, HandleAttributeOn},
    {c::DoubleUnderlineOff, HandleAttributeOff},
    {c::BoldOn, HandleAttributeOn},
    {c::BoldOff, HandleAttributeOff},
    {c::StrikeoutOn, HandleAttributeOn},
    {c::StrikeoutOff, HandleAttributeOff},
    {c::UnderlineOn, HandleAttributeOn},
    {c::UnderlineOff, HandleAttributeOff},
    {c::SmallCapsOn, HandleAttributeOn},
    {c::SmallCapsOff, HandleAttributeOff},
    {c::BlinkOn, HandleAttributeOn},
    {c::BlinkOff, HandleAttributeOff},
    {c::UnderlineMode, HandleUnderlineMode},
    {c::SizeExtraLargeToggle, HandleSizeToggle},
    {c::SizeVeryLargeToggle, HandleSizeToggle},
    {c::SizeLargeToggle, HandleSizeToggle},
    {c::SizeSmallToggle, HandleSizeToggle},
    {c::SizeFineToggle, HandleSizeToggle},
    {c::FontChange, HandleFontChange},
    {c::FontTable, HandleFontTable},
    {c::TabStopTable, HandleTabStopTable},
    {c::TabStopScale, HandleTabStopScale},
    {c::DocumentSummary, HandleDocumentSummary},
    {c::DateTime, HandleDateTime},
    {c::AllCapsOn, HandleAllCaps},
    {c::AllCapsOff, HandleAllCaps},
    {c::SourceFilterId, HandleSourceFilterId},
    {c::FrameBegin, HandleFrameBegin},
    {c::FrameEnd, HandleFrameEnd},
    {c::PictureHeader, HandlePicture},
    {c::PictureData, HandlePicture},
    {c::PictureFile, HandlePictureFile},
    {c::EmbeddedObject, HandleEmbeddedObject},
    // Headers, footers and notes.
    {c::HeaderBegin, HandleHeaderFooter},
    {c::FooterBegin, HandleHeaderFooter},
    {c::HeaderFooterEnd, HandleHeaderFooter},
    {c::HeaderFooterDiscontinue, HandleHeaderFooter},
    {c::FootnoteBegin, HandleNoteCode},
    {c::FootnoteBeginAlt, HandleNoteCode},
    {c::FootnoteEnd, HandleNoteCode},
    {c::FootnoteEndAlt, HandleNoteCode},
    // Numbers and merge commands.
    {c::NoteNumberText, HandleNoteNumberText},
    {c::NoteNumberSet, HandleNumberSet},
    {c::FootnoteNumberSet, HandleNumberSet},
    {c::PageNumberStart, HandleNumberSet},
    {c::PageNumberStyle, HandleNumberingMethod},
    {c::NoteNumberingStyle, HandleNumberingMethod},
    {c::PageNumber, HandlePageNumber},
    {c::LineNumbering, HandleLineNumbering},
    {c::MergeCommand5, HandleMergeCode},
    {c::MergeCommand10, HandleMergeCode},
    {c::MergeCommand13, HandleMergeCode},
    {c::MergeCommand16, HandleMergeCode},
    {c::MergeCommand19, HandleMergeCode},
    {c::MergeCommand25, HandleMergeCode},
    {c::MergeCommand28, HandleMergeCode},
    {c::MergeCommandText48, HandleMergeCode},
    {c::MergeCommandText60, HandleMergeCode},
    {c::MergeCommandText62, HandleMergeCode},
    {c::MergeCommandText100, HandleMergeCode},
    {c::MergeCommandText122, HandleMergeCode},
    {c::MergeCommandText124, HandleMergeCode},
    {c::MergeCommandText142, HandleMergeCode},
    {c::MergeCommandUnusedA, HandleMergeCode},
    {c::MergeCommandUnusedB, HandleMergeCode},
    {c::MergeCommandUnusedC, HandleMergeCode},
    {c::ReferenceField, HandleMergeCode},
    // Page and paragraph settings.
    {c::HeaderDistance, HandleHeaderFooterDistance},
    {c::FooterDistance, HandleHeaderFooterDistance},
    {c::HeaderMargin, HandleHeaderMargin},
    {c::TopMargin, HandleTopMargin},
    {c::BottomMargin, HandleBottomMargin},
    {c::PageNumberPosition, HandlePageNumberPosition},
    {c::VerticalCentering, HandleVerticalCentering},
    {c::WidowOrphanOn, HandleWidowOrphan},
    {c::WidowOrphanOff, HandleWidowOrphan},
    {c::PageWidth, HandlePageSize},
    {c::PageOrientation, HandlePageSize},
    {c::PageLength, HandlePageSize},
    {c::PageSuppress, HandlePageSuppress},
    {c::LineHeight, HandleLineHeight},
    {c::LineSpacing, HandleLineSpacing},
    {c::JustifyLeft, HandleJustification},
    {c::JustifyFull, HandleJustification},
    {c::JustifyCenter, HandleJustification},
    {c::JustifyRight, HandleJustification},
    {c::HyphenationOn, HandleHyphenation},
    {c::HyphenationOff, HandleHyphenation},
    {c::SpaceAfter, HandleParagraphSpacing},
    {c::SpaceBefore, HandleParagraphSpacing},
    {c::ParagraphBorder, HandleParagraphBorder},
    {c::WpParagraphGroup19, HandleParagraphGroup19},
    {c::WpParagraphGroup20, HandleParagraphGroup20},
    {c::RightIndent, HandleRightIndent},
    {c::ParagraphMarginAdjust, HandleParagraphMarginAdjust},
    // Margins, columns and tables.
    {c::LeftRightMargins, HandleLeftRightMargins},
    {c::ColumnDefinition, HandleColumnDefinition},
    {c::ColumnsEnd, HandleColumnCode},
    {c::ColumnBreak, HandleColumnCode},
    {c::SoftColumnBreak, HandleColumnCode},
    {c::TableRowEnd, HandleColumnCode},
    {c::TableRow, HandleTableCode},
    {c::TableCell, HandleTableCode},
    // Character group, language and tab group.
    {c::WpCharacterGroup0, HandleCharacterSetting},
    {c::LetterSpacingOn, HandleCharacterSetting},
    {c::LetterSpacingOff, HandleCharacterSetting},
    {c::ColorOn, HandleCharacterSetting},
    {c::ColorOff, HandleCharacterSetting},
    {c::Language, HandleCharacterSetting},
    {c::BlockProtect, HandleCharacterSetting},
    {c::WpCharacterGroup40, HandleCharacterSetting},
    {c::HiddenAttrOn, HandleCharacterSetting},
    {c::HiddenAttrOff, HandleCharacterSetting},
    {c::Shading, HandleCharacterSetting},
    {c::MacintoshImage, HandleMacintoshImage},
    {c::WpSingleByte144, HandleSingleByte144},
    {c::Indent, HandleTabGroup},
    {c::MarginRelease, HandleTabGroup},
    {c::DoubleIndent, HandleTabGroup},
    {c::AdvanceToNextStop, HandleTabGroup},
    {c::CenterTabPrefix, HandleTabGroup},
    {c::DecimalTab, HandleTabGroup},
    {c::FlushRightBegin, HandleTabGroup},
    {c::CenterBegin, HandleTabGroup},
    {c::FlushRightEnd, HandleAlignmentEnd},
    {c::CenterEnd, HandleAlignmentEnd},
    // Marks, references, includes, comments, deleted text, bordered paragraph text.
    {c::MarkedTextBegin, HandleMark},
    {c::MarkedTextEnd, HandleMark},
    {c::CrossReference, HandleCrossReference},
    {c::IncludeFile, HandleIncludeFile},
    {c::SubdocumentInfo, HandleSubdocumentInfo},
    {c::HiddenText, HandleHiddenText},
    {c::DeletedText, HandleDeletedText},
    {c::WpParagraphGroup23, HandleParagraphGroup23},
    // Styles and generated lists.
    {c::NamedFormatDefinition, HandleStyleDefinition},
    {c::NamedFormatOffCodes, HandleStyleDefinition},
    {c::NamedFormatBegin, HandleStyleRange},
    {c::NamedFormatEnd, HandleStyleRange},
    {c::NamedFormatCodesEnd, HandleStyleRange},
    {c::GeneratedTextBegin, HandleGeneratedText},
    {c::GeneratedTextEnd, HandleGeneratedText},
    // Outline definition and paragraph numbers.
    {c::NumberingDefinition, HandleNumberingDefinition},
    {c::ParagraphNumberBegin, HandleParagraphNumber},
    {c::ParagraphNumberEnd, HandleParagraphNumber},
    // The reader writes these before non-ASCII characters and at column starts; here they
    // carry nothing.
    {c::WpCharacter, HandleConsumed},
    {c::ColumnsBegin, HandleConsumed},
    {c::FooterMargin, HandleConsumed},
};

// Counted from the table itself, so the sorted copy grows with it and a row can be added or
// removed without changing a number elsewhere.
constexpr size_t kRowCount = sizeof kRows / sizeof kRows[0];

// Builds the sorted copy on the first call and returns the same array from then on. The array has
// static storage, so the reference, and iterators into it, stay valid after the call returns.
const std::array<Row, kRowCount>& SortedRows() {
    // The lambda is called on the spot, which lets the array be filled and sorted while it is
    // built and still be const afterwards. The language runs the initialisation of a local static
    // once, even when several threads arrive together.
    static const std::array<Row, kRowCount> rows = [] {
        // The empty braces zero the rows first; the copy then overwrites them all, since both
        // arrays hold kRowCount rows, and no zero row is left to sort to the front.
        std::array<Row, kRowCount> r{};
        std::copy(std::begin(kRows), std::end(kRows), r.begin());
        // Sorts by the code's numeric value, ascending. FindHandler's comparison must follow the
        // same order: changing one without the other would make the binary search miss codes that
        // are in the table.
        std::sort(r.begin(), r.end(), [](const Row& a, const Row& b) { return a.code < b.code; });
        return r;
    }();
    return rows;
}

}  // namespace

// Finds the first row whose code is not below the one asked for, then checks that it is an exact
// match. With rows for 10, 20 and 30, asking for 20 stops at 20 and gives its handler, asking for
// 25 stops at 30 and gives null, and asking for 35 runs off the end and gives null.
CodeHandler FindHandler(int code) {
    const auto& rows = SortedRows();
    // The comparison takes a row and a plain number, so no dummy Row has to be made for the code
    // being looked up.
    auto it = std::lower_bound(rows.begin(), rows.end(), code,
                               [](const Row& r, int value) { return r.code < value; });
    // The end test has to come first, since a code above the largest in the table leaves no row to
    // read. The second test is needed because lower_bound stops at the next larger code when the
    // one asked for is absent.
    if (it == rows.end() || it->code != code) return nullptr;
    return it->handler;
}

// Says only that a row exists. Codes given to HandleConsumed, which skips the record and writes
// nothing, therefore count as handled too.
bool HandlesCode(int code) {
    return FindHandler(code) != nullptr;
}

}  // namespace pvx::wp6::writer
