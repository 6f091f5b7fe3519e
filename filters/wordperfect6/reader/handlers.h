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

}  // namespace pvx::wp6
