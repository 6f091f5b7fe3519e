// The function handlers of the reader, by group. Each reads the rest of its function from the
// input (the dispatcher has consumed the code and, for the variable-length groups, the
// subgroup) and returns 0.
#pragma once

#include "reader/reader_state.h"

namespace pvx::wp6 {

// Single-byte functions.
int HandleNothing(Wp6Reader& r);
int HandleSoftSpace(Wp6Reader& r);
int HandleHardSpace(Wp6Reader& r);
int HandleSoftHyphen(Wp6Reader& r);
int HandleSoftHyphenLineEnd(Wp6Reader& r);
int HandleHyphenCharacter(Wp6Reader& r);
int HandleHardReturnByte(Wp6Reader& r);
int HandleAlignmentEnd(Wp6Reader& r);
int HandleDotFlushRightEnd(Wp6Reader& r);
int HandleSingleByte144(Wp6Reader& r);
int HandleHardPageByte(Wp6Reader& r);
int HandleColumnBreakByte(Wp6Reader& r);
int HandleSoftReturnByte(Wp6Reader& r);

// Fixed-length functions.
int HandleExtendedCharacter(Wp6Reader& r);
int HandleUndo(Wp6Reader& r);
int HandleAttributeOn(Wp6Reader& r);
int HandleAttributeOff(Wp6Reader& r);

// End-of-line group (0xD0).
int HandleSoftLineEnd(Wp6Reader& r);
int HandleSoftColumnPageEnd(Wp6Reader& r);
int HandleHardReturn(Wp6Reader& r);
int HandleColumnBreak(Wp6Reader& r);
int HandleHardPageBreak(Wp6Reader& r);

// Page group (0xD1).
int HandleTopMargin(Wp6Reader& r);
int HandleBottomMargin(Wp6Reader& r);
int HandleWidowOrphan(Wp6Reader& r);
int HandlePageSize(Wp6Reader& r);

// Column group (0xD2) and the paragraph indents.
int HandleLeftMargin(Wp6Reader& r);
int HandleRightMargin(Wp6Reader& r);
int HandleLeftIndent(Wp6Reader& r);
int HandleRightIndent(Wp6Reader& r);
int HandleColumnDefinition(Wp6Reader& r);

// Paragraph group (0xD3).
int HandleLineHeight(Wp6Reader& r);
int HandleLineSpacing(Wp6Reader& r);
int HandleTabSet(Wp6Reader& r);
int HandleJustification(Wp6Reader& r);
int HandleParagraphSpacing(Wp6Reader& r);
int HandleFirstLineIndent(Wp6Reader& r);

// Character group (0xD4).
int HandleUnderlineMode(Wp6Reader& r);
int HandleColour(Wp6Reader& r);
int HandleShading(Wp6Reader& r);
int HandleFontChange(Wp6Reader& r);
int HandleFontSize(Wp6Reader& r);
int HandleLanguage(Wp6Reader& r);
int HandleTabLeader(Wp6Reader& r);

// Tab group (0xE0).
int HandleTabGroup(Wp6Reader& r);

// Page and line functions, initial characters and boxes.
int HandleHeaderFooterDistance(Wp6Reader& r);
int HandlePageSuppression(Wp6Reader& r);
int HandleMarginAdjust(Wp6Reader& r);
int HandleLineNumbering(Wp6Reader& r);
int HandleInitialCharacters(Wp6Reader& r);
int HandleBoxFunction(Wp6Reader& r);

// Headers, footers, notes, styles in use and numbering.
int HandleHeaderFooter(Wp6Reader& r);
int HandleNote(Wp6Reader& r);
int HandleStyleMark(Wp6Reader& r);
int HandlePageNumberPosition(Wp6Reader& r);
int HandleSetNumber(Wp6Reader& r);
int HandleNumberingMethod(Wp6Reader& r);
int HandlePageNumberDisplay(Wp6Reader& r);
int HandleNumberStep(Wp6Reader& r);
int HandleOutlineDefinition(Wp6Reader& r);
int HandleParagraphNumber(Wp6Reader& r);
int HandleDateText(Wp6Reader& r);
int HandleDateFormat(Wp6Reader& r);

// Tables; the single-byte table ends share the end's handler.
int HandleTableDefinition(Wp6Reader& r);
int HandleTableColumn(Wp6Reader& r);
int HandleTableOn(Wp6Reader& r);
int HandleTableRow(Wp6Reader& r);
int HandleTableCell(Wp6Reader& r);
int HandleTableEnd(Wp6Reader& r);

// References, marks, generated text, sub-documents, merge commands, comments, hidden text.
int HandleCrossReferenceBegin(Wp6Reader& r);
int HandleCrossReferenceEnd(Wp6Reader& r);
int HandleReferenceTarget(Wp6Reader& r);
int HandleReferenceOpenClose(Wp6Reader& r);
int HandleBookmark(Wp6Reader& r);
int HandleIndexMark(Wp6Reader& r);
int HandleAuthorityMark(Wp6Reader& r);
int HandleContentsMark(Wp6Reader& r);
int HandleListMark(Wp6Reader& r);
int HandleGeneratedText(Wp6Reader& r);
int HandleSubdocument(Wp6Reader& r);
int HandleMergeCommand(Wp6Reader& r);
int HandleComment(Wp6Reader& r);
int HandleHiddenAttribute(Wp6Reader& r);

// Borders and fills, and small functions.
int HandleBorderFill(Wp6Reader& r);
int HandleHyphenation(Wp6Reader& r);
int HandleParagraphFunction19(Wp6Reader& r);
int HandleParagraphFunction20(Wp6Reader& r);
int HandleVerticalCentring(Wp6Reader& r);
int HandleCharacterFunction0(Wp6Reader& r);
int HandleCharacterFunction40(Wp6Reader& r);
int HandleLetterSpacing(Wp6Reader& r);
int HandleBlockProtect(Wp6Reader& r);

}  // namespace pvx::wp6
