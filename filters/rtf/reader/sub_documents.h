// Sub-documents: headers, footers and notes are written in place, between their begin and
// end records, while the main text's paragraph, tab, table and alignment state waits aside.
#pragma once

#include <cstddef>
#include <cstdint>

#include "reader/reader_state.h"

namespace pvx::rtf {

// Sub-documents nest this deep at most; a further header, footer or note inside them is
// passed over whole.
inline constexpr size_t kMaxSubDocuments = 16;

bool InHeaderFooter(const RtfReader& r);
bool InFootnote(const RtfReader& r);

// A paragraph or table row inside a header or footer: two half lines and a line's height.
void CountHeaderFooterLine(RtfReader& r);
void AddHeaderFooterHeight(RtfReader& r, int32_t twips);

// Whether one more sub-document may begin.
bool SubDocumentRoom(const RtfReader& r);

// Sets the main text's state aside for a sub-document whose group closes at the group depth
// `level`, and returns its record; the caller fills in the rest.
SubDocument& OpenSubDocument(RtfReader& r, SubDocumentKind kind, int32_t level);
// Brings the main text's state back and forgets the innermost sub-document.
void CloseSubDocument(RtfReader& r);

// At a closing brace, after the group depth went down: ends the innermost sub-document when
// the brace is its own. 1 when it did (the group's restore then brings the written size
// back too), else 0.
int EndSubDocumentAtBrace(RtfReader& r);
// At the end of the input: ends every sub-document still open, innermost first.
void CloseSubDocuments(RtfReader& r);

}  // namespace pvx::rtf
