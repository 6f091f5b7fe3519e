// The parameters of in-text tags.
#include <string>

#include "pvx/exit_code.h"
#include "pvx/warnings.h"
#include "reader/input.h"
#include "reader/lines.h"
#include "reader/tags.h"

namespace pvx::tarnly {

namespace {

constexpr size_t kParamsMax = 300;
constexpr size_t kParamTextMax = 59;
constexpr int kDigitsKept = 31;
constexpr char kLongNumber[] = "digits beyond the 31 a number in a tag may have were dropped";

}  // namespace

int TagChar(TarnlyReader& r) {
    int c = Get(r);
    if (c < 0) {
        r.tag.error = true;
        return -1;
    }
    // Only a bare ">" ends the tag. One that comes out of an escape is returned as a plain
    // character and leaves ended unset.
    if (c == '>') {
        r.tag.ended = true;
        return c;
    }
    if (c != '<') return c;
    int selector = Get(r);
    int x = Get(r);
    int closing = Get(r);
    if (selector < 0 || x < 0 || closing < 0) {
        r.tag.error = true;
        return -1;
    }
    // With x as 'A' (65) the three selectors give 33, 129 and 193. Another selector stands for
    // itself, and the closing byte is consumed whatever it is.
    switch (selector) {
        case '*':
            return (x - 32) & 0xFF;
        case '/':
            return (x + 64) & 0xFF;
        case '\\':
            return (x + 128) & 0xFF;
        default:
            return selector;
    }
}

int32_t TagNumber(TarnlyReader& r) {
    int32_t value = 0;
    int digits = 0;
    int c = Get(r);
    if (c < 0) return -1;
    for (; c >= '0' && c <= '9'; c = Get(r)) {
        if (digits++ < kDigitsKept) value = AddDigit(value, c - '0', false);
    }
    if (digits > kDigitsKept) Warn(kExitWarningPartial, kLongNumber);
    // The byte that stopped the digits may be the closing ">", which ReadTag still has to find
    // when it skips the rest.
    Unget(r, c);
    return value;
}

void ReadTagParams(TarnlyReader& r) {
    TagState& t = r.tag;
    t.params.clear();
    t.at = 0;
    int depth = 0;
    for (;;) {
        int c = TagChar(r);
        if (c < 0) break;
        t.params.push_back(static_cast<char>(c));
        // A "<" gets here only out of an escape, since TagChar takes a bare one as the start of an
        // escape.
        if (c == '<') {
            ++depth;
        } else if (c == '>') {
            if (depth == 0) break;
            --depth;
            t.ended = false;  // a nested level closed, not the tag
        }
        if (t.params.size() >= kParamsMax) {
            // No ">" by the 300th: one more is dropped, the rest is text again.
            TagChar(r);
            t.ended = false;
            break;
        }
    }
    if (!t.params.empty()) t.params.pop_back();
    // Tells ReadTag not to skip: the parameters are consumed, and after a cut at the limit the
    // rest must stay in the input as text.
    r.tag.handled = true;
}

int TagParamChar(TarnlyReader& r) {
    TagState& t = r.tag;
    return t.at < t.params.size() ? static_cast<unsigned char>(t.params[t.at++]) : 0;
}

int32_t TagParamNumber(TarnlyReader& r) {
    TagState& t = r.tag;
    std::string number;
    // From "12,-5" the first call returns 12 and eats the comma, and the second returns -5.
    while (t.at < t.params.size()) {
        char c = t.params[t.at++];
        if (c != '-' && (c < '0' || c > '9')) break;
        if (number.size() < kDigitsKept)
            number.push_back(c);
        else
            Warn(kExitWarningPartial, kLongNumber);
    }
    return ParseNumber(number);
}

std::string TagParamText(TarnlyReader& r) {
    TagState& t = r.tag;
    std::string text;
    while (t.at < t.params.size()) {
        char c = t.params[t.at++];
        if (c == ',') break;
        // Characters past the limit are still consumed, so the next parameter starts after the
        // comma.
        if (text.size() < kParamTextMax) text.push_back(c);
    }
    return text;
}

}  // namespace pvx::tarnly
