// In-text tags <:X ... >: the tag letter read and its handler run.
#pragma once

#include <cstdint>
#include <string>

#include "reader/reader_state.h"

namespace pvx::tarnly {

// Reads the tag letter and handles the tag; what the handler leaves of it is skipped.
void ReadTag(TarnlyReader& r);

// Parameter readers. TagChar: the next character with the four-byte escapes decoded, -1 at
// the end of the input (a tag error); a ">" it returns ends the tag.
int TagChar(TarnlyReader& r);
// Decimal digits (the first other byte given back): their value, 0 without digits, -1 at the
// end of the input. Digits beyond 31 are dropped and the value saturates.
int32_t TagNumber(TarnlyReader& r);
// The parameters read as a whole, up to the ">" that closes the tag (not kept), into
// r.tag.params: at most 299 characters.
void ReadTagParams(TarnlyReader& r);
int TagParamChar(TarnlyReader& r);          // 0 at the end
int32_t TagParamNumber(TarnlyReader& r);    // "-" and digits; the next character consumed
std::string TagParamText(TarnlyReader& r);  // up to 59 characters up to "," (consumed)

// The handlers of the tags that carry text, and of the formatting and marking tags.
void FootnoteTag(TarnlyReader& r);
void HeaderFooterTag(TarnlyReader& r, bool header);
void AnnotationTag(TarnlyReader& r);
void IndexTag(TarnlyReader& r);
void BookmarkTag(TarnlyReader& r);
void FontTag(TarnlyReader& r);
void TabsTag(TarnlyReader& r);
void IndentTag(TarnlyReader& r);
void SpacingTag(TarnlyReader& r);
void OverstrikeTag(TarnlyReader& r);
void RevisionTag(TarnlyReader& r);
void PageBreakTag(TarnlyReader& r);
void DateTag(TarnlyReader& r);
void WriteDatePicture(const char* picture);

}  // namespace pvx::tarnly
