// The code handlers of the writer's dispatch table, by concern. Each is called with the packed
// code after its three letters were read and consumes its record.
#pragma once

#include <cstdint>

namespace pvx::wp6::writer {

// Characters, line ends, attributes and sizes.
void HandleLineEnd(int code);
void HandleHardReturn(int code);
void HandleCodePageCharacter(int code);
void HandleExtendedCharacter(int code);
void HandleControlCharacter(int code);
void HandleAttributeOn(int code);
void HandleAttributeOff(int code);
void HandleUnderlineMode(int code);
void HandleSizeToggle(int code);
void WriteUnderlineMode(int mode);

// Tab sets.
void HandleTabStopTable(int code);
void HandleTabStopScale(int code);

// Summary, dates, capitals, the source filter.
void HandleDocumentSummary(int code);
void HandleDateTime(int code);
void HandleAllCaps(int code);
void HandleSourceFilterId(int code);
// Records the reader writes around text that carry nothing here: consumed silently.
void HandleConsumed(int code);

// Boxes, pictures and objects.
void HandleFrameBegin(int code);
void HandleFrameEnd(int code);
void HandlePicture(int code);
void HandlePictureFile(int code);
void HandleEmbeddedObject(int code);
// Ends a frame the stream left open, at the end of the document.
void EndOpenFrames();

// Headers, footers and notes (their text diverted into a sub-document packet).
void HandleHeaderFooter(int code);
void HandleNoteCode(int code);
// The superscript number a note's text starts with; selector FootnoteBegin or, for an
// endnote, ParagraphNumberEnd.
void WriteNoteNumber(int selector, int32_t number, bool with_number);
// Closes what the stream left open at its end (wrappers, headers, notes, comments, style
// definitions, frames), each with what its end writes; warning 5 when anything was open.
void CloseOpenParts();

// Note numbers, numbering methods, page and line numbers, merge commands.
void HandleNoteNumberText(int code);
void HandleNumberSet(int code);
void HandleNumberingMethod(int code);
void HandlePageNumber(int code);
void HandleLineNumbering(int code);
void HandleMergeCode(int code);

// Page and paragraph settings.
void HandleHeaderFooterDistance(int code);
void HandleHeaderMargin(int code);
void HandleTopMargin(int code);
void HandleBottomMargin(int code);
void HandlePageNumberPosition(int code);
void HandleVerticalCentering(int code);
void HandleWidowOrphan(int code);
void HandlePageSize(int code);
void HandlePageSuppress(int code);
void HandleLineHeight(int code);
void HandleLineSpacing(int code);
void HandleJustification(int code);
void HandleHyphenation(int code);
void HandleParagraphSpacing(int code);
void HandleParagraphBorder(int code);
void HandleParagraphGroup19(int code);
void HandleParagraphGroup20(int code);
void HandleRightIndent(int code);
void HandleParagraphMarginAdjust(int code);
// kind 0 paragraph, 1 page, 3 column; other kinds write nothing.
void WriteBorderFunction(int kind, int word, int between);
void WriteRightIndent(int32_t twips);

// Margins, columns and tables.
void HandleLeftRightMargins(int code);
void HandleColumnDefinition(int code);
void HandleColumnCode(int code);
void HandleTableCode(int code);
// The margin functions of the two that differ from the state, which takes them.
void WriteMarginFunctions(int32_t left, int32_t right);

// Character group, language, tab group.
void HandleCharacterSetting(int code);
void HandleMacintoshImage(int code);
void HandleSingleByte144(int code);
void HandleTabGroup(int code);
void HandleAlignmentEnd(int code);

// Marks, references, includes, comments, deleted text, the bordered paragraph text.
void HandleMark(int code);
void HandleCrossReference(int code);
void HandleIncludeFile(int code);
void HandleSubdocumentInfo(int code);
void HandleHiddenText(int code);
void HandleDeletedText(int code);
void HandleParagraphGroup23(int code);

// Styles and generated lists.
void HandleStyleDefinition(int code);
void HandleStyleRange(int code);
void HandleGeneratedText(int code);

// Outline definition and paragraph numbers.
void HandleNumberingDefinition(int code);
void HandleParagraphNumber(int code);

}  // namespace pvx::wp6::writer
