/*
 * Trims a text from both ends by the class table and reports which marks touched the word, end
 * first so that the scan for the start has a limit.
 */
#include "engine/word_bounds.h"

#include "charset/classes.h"

namespace spell {

int FindWordBounds(const uint8_t* text, int length, int* start_out, int* end_out, int* marks_out,
                   const uint32_t* classes) {
    int marks = 0;
    int end = length - 1;
    int start = 0;
    auto punctuation = [&](int i) { return (classes[text[i]] & kClassNonWord) != 0; };
    while (end > 0 && punctuation(end)) {
        if (!(classes[text[end]] & (kClassSentenceEnd | kClassClosing)))
            marks |= kMarkOtherPunctuation;
        --end;
    }
    if (end < length - 1) {
        const uint8_t after = text[end + 1];
        // Only the character directly after the word counts: "cat.)" sets the period mark, while a
        // double hyphen sets no hyphen mark.
        if (after == '.')
            marks |= kMarkTrailingPeriod;
        else if (after == '\'')
            marks |= kMarkTrailingApostrophe;
        else if (after == '-' && !(end + 2 < length && text[end + 2] == '-'))
            marks |= kMarkTrailingHyphen;
    }
    *marks_out = marks;
    *start_out = start;
    *end_out = end < 0 ? 0 : end;
    // The outputs are already written, so a caller that ignores the 8 still has bounds inside a
    // non-empty text.
    if (end <= 0) return 8;
    while (start <= end && punctuation(start)) {
        // An opening mark, or a period directly before a digit, is skipped without counting as
        // other punctuation.
        if (!(classes[text[start]] & kClassOpening) &&
            !(text[start] == '.' && start + 1 <= end && (classes[text[start + 1]] & kClassDigit)))
            marks |= kMarkOtherPunctuation;
        ++start;
    }
    if (start > 0) {
        const uint8_t before = text[start - 1];
        if (before == '\'')
            marks |= kMarkLeadingApostrophe;
        else if (before == '-' && !(start >= 2 && text[start - 2] == '-'))
            marks |= kMarkLeadingHyphen;
    }
    *marks_out = marks;
    *start_out = start > end ? end : start;
    *end_out = end;
    return start >= end ? 8 : 0;
}

}  // namespace spell
