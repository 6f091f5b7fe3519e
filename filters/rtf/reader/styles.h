// Styles in the text: \s selects a style of the style sheet for the following paragraphs,
// and the flush brackets each styled paragraph with NamedFormatBegin and NamedFormatEnd, the
// style's own codes standing between each of them and NamedFormatCodesEnd.
#pragma once

#include <cstdint>

#include "reader/reader_state.h"
#include "reader/tab_list.h"

namespace pvx::rtf {

// The 100 records of the run's style table: 0, or 8 when memory is short.
int AllocStyleTable(RtfReader& r);
void FreeStyleTable(RtfReader& r);

// Handler of \s.
int SelectStyle(RtfReader& r, int id, int code);

bool StyleInForce(const RtfReader& r);
// The paragraph flags of the style in force; 0 when none is.
int32_t StyleParagraphFlags(const RtfReader& r);
// Ends the style that stands open in the output: NamedFormatEnd, the codes that undo the
// style's own, NamedFormatCodesEnd. The style in force is not changed.
void EndStyle(RtfReader& r);
// A style that \pard left waiting is ended once no style is in force.
void EndWaitingStyle(RtfReader& r);
// The flush step of a style start: NamedFormatBegin and the style's own codes.
void WriteStyleStart(RtfReader& r);
// The style phase of the tab stops: the stops of the style in force, when it has any.
void WriteStyleTabs(RtfReader& r);
// The style in force already carries the paragraph's indents.
bool StyleIndentsMatch(const RtfReader& r);
// \pard: the style in force is left waiting to be ended, unless it carries alignment or
// indents (the paragraph end ends those).
void ResetParagraphStyle(RtfReader& r);

// A style's tab stops as a list of left stops.
TabList StyleTabStops(const RtfStyle& style);
// The counted style with a \s number, or -1.
int FindStyleNumber(const RtfReader& r, int32_t number);
// NamedFormatBegin, NamedFormatEnd, NamedFormatBasedOn: the style's name and position.
void WriteStyleReference(RtfReader& r, int code, int index);

}  // namespace pvx::rtf
