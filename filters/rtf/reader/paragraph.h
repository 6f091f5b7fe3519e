// Handlers of the paragraph keywords: paragraph ends, page margins, alignment, \pard,
// indents, spacing and the annotation markers. They change the paragraph state and mark it
// pending; only the paragraph end, \margl and \margr write at once.
#pragma once

#include "reader/reader_state.h"

namespace pvx::rtf {

int EndParagraph(RtfReader& r, int id, int code);  // \par, \line
int SetPageMargin(RtfReader& r, int id, int code);
int AlignLeft(RtfReader& r, int id, int code);
int AlignCenter(RtfReader& r, int id, int code);
int AlignRight(RtfReader& r, int id, int code);
int AlignJustify(RtfReader& r, int id, int code);
int ResetParagraph(RtfReader& r, int id, int code);
// A list item's number text ({\pntext ...}, {\listtext ...}) begins: the \pard that writers put
// at its start resets nothing, for its group ends before the paragraph's own text.
void BeginNumberText(RtfReader& r);
int SetRightIndent(RtfReader& r, int id, int code);
int SetLeftIndent(RtfReader& r, int id, int code);
int SetFirstIndent(RtfReader& r, int id, int code);
int SetLineSpacing(RtfReader& r, int id, int code);
int SetParaSpacing(RtfReader& r, int id, int code);
int KeepParagraph(RtfReader& r, int id, int code);  // \keep, \keepn
int SetShading(RtfReader& r, int id, int code);
int BeginAnnotation(RtfReader& r, int id, int code);
int BeginAnnotationTag(RtfReader& r, int id, int code);

}  // namespace pvx::rtf
