// The paragraph look-ahead of the "to" sides.
//
// A target that wants a paragraph's left, first-line and right indents at its start reads on
// in the intermediate input to the end of the paragraph's first line, adds up what the indent
// records there say, and gives every byte back, so that the input reads on exactly where it
// was. Only two things go for good: a tab the stream marks as covered by a hanging indent,
// and the blanks that stand for such an indent at the start of the text.
//
// The caller has read a record's code but not its parameters and passes the code (0: none);
// the scan reads the parameters, gives them back with the rest, and the caller reads them
// again afterwards.
#pragma once

#include <cstdint>

namespace pvx {

// Stop mode of ScanParagraphFormatUntil: the records a style carries are not counted.
inline constexpr int kScanSkipStyleCodes = 2;

// Column values as they stand. 0; -1 (and the outputs 0, the input untouched) when no
// look-ahead queue can be had.
int ScanParagraphFormat(int32_t left_edge, int32_t* first, int32_t* left, int32_t* right, int code);
// Column values in twips (times 144), replaced by the records' twips values where present.
int ScanParagraphFormatExact(int32_t left_edge, int32_t* first, int32_t* left, int32_t* right,
                             int code);
// As Exact, leaving hanging-indent blanks and covered tabs in the input.
int ScanParagraphFormatNoTabs(int32_t left_edge, int32_t* first, int32_t* left, int32_t* right,
                              int code);
// As Exact, with a stop mode.
int ScanParagraphFormatUntil(int32_t left_edge, int32_t* first, int32_t* left, int32_t* right,
                             int code, int stop_mode);

// The next decimal parameter, every byte read put into the queue; -1 when it is missing or
// a last parameter of 0. An RS (or an ESC) that ends it is given back to the input.
int ParamDecReadQueued(int queue);

}  // namespace pvx
