/*
 * Works out a paragraph's number, bullet or literal text in PrepareNumber and holds it in
 * r.numbering until WritePendingNumber puts it out. Preparing advances the counters, so it must
 * happen once for a paragraph; writing clears the pending kind, so a second write does nothing.
 * Styles with a level count in the first style of that level, while styles without one share a
 * single counter.
 */
#include "reader/numbering.h"

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "reader/text_out.h"

namespace pvx::tarnly {

namespace {

// Marker characters after "<*" (the character minus 32) and the style value of
// NumberingDefinition each gives.
constexpr int kArabic = 26;
constexpr int kLowerLetters = 30;
// Indexed by the marker value minus kArabic: ":" is 58, less 32 is 26, which gives entry 0, and
// ">" gives entry 4.
constexpr int kDefinitionStyle[] = {0, 5, 4, 3, 2};  // arabic, I, i, A, a

bool Numbered(const TarnlyReader& r, int index) {
    const Style& s = r.styles[static_cast<size_t>(index)];
    // The footnote style counts as unnumbered even when it has a numbering text.
    return !s.numbering_text.empty() && index != r.footnote_style;
}

// The first style numbered at a level; -1 when none is.
int FirstStyleOfLevel(const TarnlyReader& r, int32_t level) {
    // Several styles at one level share the counter of the style found here, and so continue one
    // sequence.
    for (int i = 0; i < r.style_count; ++i) {
        if (r.styles[static_cast<size_t>(i)].numbering_level == level) return i;
    }
    return -1;
}

// The numbers of the higher levels, each followed by "."; deeper counters restart when a
// higher level comes back.
std::string LevelPrefix(TarnlyReader& r, int32_t level) {
    // Going from level 3 back to 1 clears the counters of levels 2 and deeper. The current level
    // is left alone, since its counter has already been advanced.
    if (level < r.numbering.last_level) {
        for (int i = 0; i < r.style_count; ++i) {
            Style& s = r.styles[static_cast<size_t>(i)];
            if (s.numbering_level > level) s.counter = 0;
        }
    }
    r.numbering.last_level = level;
    std::string prefix;
    // At level 3, with counters 2 and 4 above it, the prefix is "2.4."; a level without a style
    // contributes "0.".
    for (int32_t l = 1; l < level; ++l) {
        int first = FirstStyleOfLevel(r, l);
        int32_t counter = first >= 0 ? r.styles[static_cast<size_t>(first)].counter : 0;
        prefix += std::to_string(counter) + ".";
    }
    return prefix;
}

}  // namespace

std::string RomanNumber(int32_t value, bool upper) {
    if (value >= 4000 || value < 0) return std::to_string(value);
    static constexpr struct {
        int value;
        const char* upper;
        const char* lower;
    } kDigits[] = {{1000, "M", "m"}, {900, "CM", "cm"}, {500, "D", "d"}, {400, "CD", "cd"},
                   {100, "C", "c"},  {90, "XC", "xc"},  {50, "L", "l"},  {40, "XL", "xl"},
                   {10, "X", "x"},   {9, "IX", "ix"},   {5, "V", "v"},   {4, "IV", "iv"},
                   {1, "I", "i"}};
    std::string out;
    // The pairs such as CM stand in falling order among the single letters, so taking the largest
    // that fits is enough: 1994 gives M, CM, XC, IV. A value of 0 gives an empty text.
    for (const auto& d : kDigits) {
        while (value >= d.value) {
            out += upper ? d.upper : d.lower;
            value -= d.value;
        }
    }
    return out;
}

std::string LetterNumber(int32_t value, bool upper) {
    if (value <= 0) return std::to_string(value);
    std::string out;
    const char base = upper ? 'A' : 'a';
    // There is no zero digit, hence the v - 1: 26 is "Z", and 28 gives "B", then (28 - 1) / 26 = 1
    // gives "A" before it, making "AB".
    for (int64_t v = value; v > 0; v = (v - 1) / 26)
        out.insert(out.begin(), static_cast<char>(base + (v - 1) % 26));
    return out;
}

void PrepareNumber(TarnlyReader& r, int index) {
    NumberingState& n = r.numbering;
    if (!Numbered(r, index)) {
        // Forgetting the last style makes a list without a level start again at 1 after an
        // unnumbered paragraph. A literal text, below, leaves it set and does not break the run.
        n.last_style = -1;
        n.pending_kind = kNoNumber;
        return;
    }
    Style& s = r.styles[static_cast<size_t>(index)];
    const std::string& text = s.numbering_text;
    size_t marker = text.find('<');
    if (marker == std::string::npos) {
        n.pending_text = text;
        n.pending_kind = kLiteral;
        return;
    }
    int x = marker + 2 < text.size() && text[marker + 1] == '*'
                ? static_cast<unsigned char>(text[marker + 2]) - 32
                : -1;
    // A marker outside the five number kinds, or one too short to hold a kind, becomes a bullet
    // and ends the run.
    if (x < kArabic || x > kLowerLetters) {
        n.pending_kind = kBullet;
        n.last_style = -1;
        return;
    }
    int32_t* counter = &n.shared_counter;
    if (s.numbering_level == 0) {
        // This comparison needs the previous paragraph's style, so last_style is updated after it.
        if (n.last_style != index) n.shared_counter = 0;
    } else if (int first = FirstStyleOfLevel(r, s.numbering_level); first >= 0) {
        counter = &r.styles[static_cast<size_t>(first)].counter;
    }
    n.last_style = index;
    n.definition_style = kDefinitionStyle[x - kArabic];
    if (*counter < INT32_MAX) ++*counter;
    std::string number;
    switch (x) {
        case kArabic:
            number = LevelPrefix(r, s.numbering_level) + std::to_string(*counter);
            break;
        case kArabic + 1:
            number = RomanNumber(*counter, true);
            break;
        case kArabic + 2:
            number = RomanNumber(*counter, false);
            break;
        case kArabic + 3:
            number = LetterNumber(*counter, true);
            break;
        default:
            number = LetterNumber(*counter, false);
            break;
    }
    // Skips four characters from the "<" on: "<*:>)" at count 3 gives "3)". Text in front of the
    // marker is not used, and a tail with another "<" is left out.
    if (marker + 4 < text.size()) {
        std::string after = text.substr(marker + 4);
        if (after.find('<') == std::string::npos) number += after;
    }
    n.pending_text = number;
    // A style without a level is written as level 1.
    n.pending_level = s.numbering_level > 0 ? s.numbering_level : 1;
    n.pending_kind = kNumber;
}

void WritePendingNumber(TarnlyReader& r) {
    NumberingState& n = r.numbering;
    if (n.pending_kind == kNoNumber) return;
    const int style = r.state.style;
    // This looks at the style in force when the number is written, which may be negative for none;
    // the advance to the next stop follows only where that style indents its first line.
    const bool first_indent = style >= 0 && r.styles[static_cast<size_t>(style)].first_indent != 0;
    switch (n.pending_kind) {
        case kNumber:
            if (n.definition_style != -1) {
                // One level: its start number, the texts around the number (empty: the number
                // text carries them), its style.
                CodeBegin(codes::NumberingDefinition);
                ParamDecWord(1);
                ParamDecWord(1);
                ParamText("");
                ParamDecWord(n.definition_style);
                ParamDecWord(0);
                ParamText("");
                ParamDecWord(0);
                CodeEnd();
                // Cleared so that the definition is written once for a prepared number.
                n.definition_style = -1;
            }
            DecRecord(codes::ParagraphNumberBegin, {n.pending_level});
            for (char c : n.pending_text)
                ParamChar(static_cast<unsigned char>(c));
            CodeBare(codes::ParagraphNumberEnd);
            if (first_indent) CodeBare(codes::AdvanceToNextStop);
            break;
        case kBullet:
            WriteBullet();
            if (first_indent) CodeBare(codes::AdvanceToNextStop);
            break;
        case kLiteral:
            // Literal text goes out as plain characters, without number records or an advance to a
            // stop.
            for (char c : n.pending_text)
                ParamChar(static_cast<unsigned char>(c));
            break;
        default:
            break;
    }
    n.pending_kind = kNoNumber;
}

}  // namespace pvx::tarnly
