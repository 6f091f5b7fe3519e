// The handlers of the dispatch table. Each is called once the record's code has been read,
// reads its own parameters, normally leaves the input behind the record's RS, and returns the
// handler status (0, or -1 when a parameter was missing).
#pragma once

#include "writer/writer_state.h"

namespace pvx::tarnly::writer {

using Handler = int (*)(TarnlyWriter& w);

// Line and paragraph ends, breaks and the small line-level codes.
int HandleHardReturn(TarnlyWriter& w);
int HandleSoftReturn(TarnlyWriter& w);  // also SoftHyphen
int HandleLineBreak(TarnlyWriter& w);
int HandleHardSpace(TarnlyWriter& w);
int HandlePageNumber(TarnlyWriter& w);
int HandleHardPageBreak(TarnlyWriter& w);

// Indents.
int HandleIndent(TarnlyWriter& w);  // Indent, MarginRelease, DoubleIndent, RightIndent,
                                    // FirstLineIndent

// Fonts and colours.
int HandleFontTable(TarnlyWriter& w);
int HandleFontChange(TarnlyWriter& w);
int HandleColorOn(TarnlyWriter& w);
int HandleColorOff(TarnlyWriter& w);

// Characters and character formatting.
int HandleExtendedCharacter(TarnlyWriter& w);
int HandleCodePageCharacter(TarnlyWriter& w);
int HandleControlCharacter(TarnlyWriter& w);
int HandleHardHyphen(TarnlyWriter& w);
int HandleDateTime(TarnlyWriter& w);
int HandleColumnBreak(TarnlyWriter& w);
int HandleUnderlineMode(TarnlyWriter& w);
int HandleStrikeoutOn(TarnlyWriter& w);
int HandleStrikeoutOff(TarnlyWriter& w);
int HandleRedlineOn(TarnlyWriter& w);
int HandleRedlineOff(TarnlyWriter& w);
int HandleDeletedText(TarnlyWriter& w);
int HandleCenterBegin(TarnlyWriter& w);
int HandleCenterEnd(TarnlyWriter& w);
int HandleJustifyLeft(TarnlyWriter& w);

// Styles, spacing and tabs.
int HandleNamedFormatDefinition(TarnlyWriter& w);
int HandleNamedFormatBegin(TarnlyWriter& w);
int HandleNamedFormatEnd(TarnlyWriter& w);
int HandleNamedFormatCodesEnd(TarnlyWriter& w);
int HandleLineSpacing(TarnlyWriter& w);
int HandleLineHeight(TarnlyWriter& w);
int HandleTabStopScale(TarnlyWriter& w);
int HandleTabStopTable(TarnlyWriter& w);
int HandleTab(TarnlyWriter& w);  // AdvanceToNextStop, DecimalTab
int HandleFlushRightBegin(TarnlyWriter& w);

// Notes, headers and footers, marks, the summary and the line numbering.
int HandleFootnoteBegin(TarnlyWriter& w);
int HandleFootnoteEnd(TarnlyWriter& w);
int HandleHiddenText(TarnlyWriter& w);
int HandleHeaderFooterBegin(TarnlyWriter& w);
int HandleHeaderFooterEnd(TarnlyWriter& w);
int HandleMarkedTextBegin(TarnlyWriter& w);
int HandleMarkedTextEnd(TarnlyWriter& w);
int HandleCrossReference(TarnlyWriter& w);
int HandleDocumentSummary(TarnlyWriter& w);
int HandleLineNumbering(TarnlyWriter& w);
int HandleGeneratedTextBegin(TarnlyWriter& w);
int HandleGeneratedTextEnd(TarnlyWriter& w);

// Frames, tables, text columns, page set-up and pictures, which this writer does not convert:
// their records are passed over, and the text inside them goes on in the body.
int HandleSkippedLayout(TarnlyWriter& w);
int HandleLeftRightMargins(TarnlyWriter& w);
int HandleColumnDefinition(TarnlyWriter& w);
int HandleColumnsEnd(TarnlyWriter& w);
int HandleFrameBegin(TarnlyWriter& w);
int HandleFrameEnd(TarnlyWriter& w);
int HandleColumnsBegin(TarnlyWriter& w);
int HandleTableRow(TarnlyWriter& w);
int HandleTableCell(TarnlyWriter& w);
int HandlePictureHeader(TarnlyWriter& w);
int HandlePictureData(TarnlyWriter& w);
int HandlePictureFile(TarnlyWriter& w);
int HandleEmbeddedObject(TarnlyWriter& w);
int HandlePageLength(TarnlyWriter& w);
int HandlePageWidth(TarnlyWriter& w);
int HandlePageOrientation(TarnlyWriter& w);
int HandleTopMargin(TarnlyWriter& w);
int HandleBottomMargin(TarnlyWriter& w);

}  // namespace pvx::tarnly::writer
