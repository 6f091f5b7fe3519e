// Fields: page numbers, page counts, dates, cross-references, included files and pictures,
// table sums, and contents and index entries, written into the text as Word 6 fields (begin
// mark 19, instructions, separator 20, result, end mark 21) whose marks are recorded for the
// field table of the text they stand in.
#pragma once

#include <cstdint>
#include <string>

namespace word6::writer {

// One field code, its code read; the rest of the record is the dispatcher's to skip.
void HandleFieldCode(int code);
// The field tables of the four texts.
void WriteFieldTables();

// Cross-reference and bookmark names as Word keeps them: letters, and digits and "_" after
// the first character, anything else "X"; at most 40 characters; never empty.
std::string WordBookmarkName(const char* name);

}  // namespace word6::writer
