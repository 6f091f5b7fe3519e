// The paragraph look-ahead: reads on to the end of the paragraph's first line, collects the
// properties RTF wants in front of the paragraph, and gives every byte back to the input.
#pragma once

#include <cstdint>

namespace pvx {

// Mode 1 when text already stands on the current line (a note's text); 0 or 2 otherwise (2 at
// the start of the document); kLookAheadAfterBreak at a page break inside a paragraph's
// start. Returns 0.
int ParagraphLookAhead(int mode);
// The look-ahead ends at a page break: each break reads ahead only to the next one, so that a
// run of breaks costs no more than its length. From a break at a line start the look-ahead
// goes on with the properties the one before it collected.
inline constexpr int kLookAheadAfterBreak = 3;
// Frees the queue the look-ahead keeps for the run; returns 0.
int FreeLookAheadQueue();

// Twips and column arithmetic on values from the stream is done in 64 bits and brought back
// into this range, far beyond any page, so that no sum or product can overflow.
inline constexpr int64_t kTwipsLimit = int64_t{1} << 30;
inline int32_t ClampTwips(int64_t value) {
    if (value > kTwipsLimit) return static_cast<int32_t>(kTwipsLimit);
    if (value < -kTwipsLimit) return static_cast<int32_t>(-kTwipsLimit);
    return static_cast<int32_t>(value);
}

}  // namespace pvx
