// "[tag]" sections: one paragraph style each, in documents and in style sheets.
#include <string>

#include "pvx/exit_code.h"
#include "pvx/warnings.h"
#include "reader/fonts.h"
#include "reader/input.h"
#include "reader/lines.h"
#include "reader/styles.h"

namespace pvx::tarnly {

namespace {

constexpr size_t kNameLine = 33;
constexpr size_t kFaceLine = 31;
constexpr size_t kNumberingLine = 31;
constexpr size_t kAnyLine = 64;

constexpr char kTooManyStops[] = "tab stops beyond the 25 a style may hold were left out";

// Fields are taken purely by their position in the section. The bracketed heading lines in between
// are read but not checked, except "[nfmt]" and "[tag]", so one read more or less would shift all
// the fields after it.
void ReadStyleBody(TarnlyReader& r, Style& s) {
    std::string line;
    ReadNumber(r);                // not used
    ReadLine(r, line, kAnyLine);  // "[fnt]"
    ReadLine(r, line, kFaceLine);
    s.font = FontAdd(r, line);
    s.size = ReadTwips(r);
    // A size of 0 means 240 twips, which is 12 points; a line spacing of 0 below becomes 288, a
    // fifth more.
    if (s.size == 0) s.size = 240;
    s.color = ReadLong(r);
    s.attributes = ReadLong(r);
    ReadLine(r, line, kAnyLine);  // "[algn]"
    s.alignment = ReadNumber(r);
    ReadNumber(r);
    s.base_indent = ReadTwips(r);
    s.first_indent = ReadTwips(r);
    s.following_indent = ReadTwips(r);
    ReadLine(r, line, kAnyLine);  // "[spc]"
    ReadNumber(r);
    s.line_spacing = ReadTwips(r);
    if (s.line_spacing == 0) s.line_spacing = 288;
    ReadNumber(r);
    s.space_before = ReadTwips(r);
    s.space_after = ReadTwips(r);
    SkipLines(r, 2);
    ReadLine(r, line, kAnyLine);  // "[brk]"
    s.break_flags = ReadNumber(r);
    ReadLine(r, line, kAnyLine);  // "[line]"
    s.rule_flags = ReadNumber(r);
    SkipLines(r, 9);
    ReadLine(r, line, kAnyLine);  // "[spec]"
    ReadNumber(r);
    s.numbering_level = ReadNumber(r);
    ReadLine(r, s.numbering_text, kNumberingLine);
    SkipLines(r, 7);
    // "[nfmt]" with its six lines is optional. Any other line found here is used up all the same.
    ReadLine(r, line, kAnyLine);
    if (line == "[nfmt]") SkipLines(r, 6);
    if (r.run_error != 0) return;

    // This line is either the next style's header or a line to drop, with the tab count on the
    // line after it. In the first case the style keeps no tab stops and a right indent of 0.
    ReadLine(r, line, kNameLine);
    if (r.run_error != 0) return;
    if (line == "[tag]") {
        // The next style begins here: the section loop reads its header again.
        UngetText(r, "[tag]\n");
        return;
    }
    int32_t count = ReadNumber(r);
    // Stops past the 25th are still read, since the right indent comes after the last of them. A
    // count of 30 stores 25 with a warning, and a negative count reads none and is stored as 0.
    for (int32_t i = 0; i < count && r.run_error == 0; ++i) {
        TabPair pair;
        pair.word = ReadNumber(r);
        pair.position = ReadTwips(r);
        if (i < kMaxStyleStops) s.tabs[static_cast<size_t>(i)] = pair;
    }
    if (count > kMaxStyleStops) Warn(kExitWarningPartial, kTooManyStops);
    s.tab_count = count < 0 ? 0 : count > kMaxStyleStops ? kMaxStyleStops : count;
    s.right_indent = ReadTwips(r);
}

}  // namespace

// Fills the slot after the last counted style but leaves style_count alone; the caller decides
// whether the style counts.
void DefaultStyle(TarnlyReader& r) {
    Style s;
    s.font = FontAdd(r, kDefaultFace);
    s.attributes = 0xC000;
    size_t index = static_cast<size_t>(r.style_count);
    if (r.styles.size() <= index) r.styles.resize(index + 1);
    r.styles[index] = s;
}

void ReadStyle(TarnlyReader& r) {
    std::string name;
    // At the limit the section's lines stay unread, and the search for the next section passes
    // over them.
    if (r.style_count >= kMaxStyles) return;
    if (!ReadLine(r, name, kNameLine)) return;
    int index = -1;
    bool redefined = false;
    // Only styles that came from a style sheet are replaced by name. A name repeated among the
    // document's own styles gets a second entry, and StyleFind then returns the first.
    for (int i = 0; i < r.sheet_styles && i < r.style_count; ++i) {
        if (r.styles[static_cast<size_t>(i)].name == name) {
            index = i;
            redefined = true;
            break;
        }
    }
    if (index < 0) index = r.style_count;
    if (r.styles.size() <= static_cast<size_t>(index))
        r.styles.resize(static_cast<size_t>(index) + 1);
    // This reference would dangle if r.styles were resized, so nothing called from ReadStyleBody
    // may add a style.
    Style& s = r.styles[static_cast<size_t>(index)];
    s = Style{};
    s.name = name;
    s.attributes = 0;
    s.alignment = 0;
    s.line_spacing = 0;
    s.break_flags = 0;
    // The last style read under one of these names takes the role.
    if (name == "Body Text") {
        r.default_style = index;
        r.body_text_read = true;
    } else if (name == "Table Text") {
        r.table_text_style = index;
    } else if (name == "Footnote") {
        r.footnote_style = index;
    }
    ReadStyleBody(r, s);
    // A replaced style keeps its index, so counting it would leave a slot at the end that no
    // section filled.
    if (!redefined) ++r.style_count;
}

void FinishStyles(TarnlyReader& r) {
    if (r.style_count == 0) {
        r.style_count = 1;  // the default style, set up before the first section
        r.default_style = 0;
        return;
    }
    if (!r.body_text_read) {
        // DefaultStyle writes at style_count, so the count goes up only afterwards. With styles 0
        // to 2 read, the default becomes index 3 and the count 4.
        DefaultStyle(r);
        r.default_style = r.style_count;
        ++r.style_count;
    }
}

}  // namespace pvx::tarnly
