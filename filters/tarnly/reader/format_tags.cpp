// The tags that change formatting: fonts, tab stops, indents, spacing, overstrike, revision
// marks and page breaks.
#include <algorithm>
#include <string>

#include "pvx/catalogue.h"
#include "pvx/exit_code.h"
#include "pvx/records.h"
#include "pvx/tabs.h"
#include "pvx/warnings.h"
#include "reader/body.h"
#include "reader/fonts.h"
#include "reader/input.h"
#include "reader/lines.h"
#include "reader/styles.h"
#include "reader/tab_stops.h"
#include "reader/tags.h"
#include "reader/text_out.h"
#include "shared/tarnly_tables.h"

namespace pvx::tarnly {

namespace {

constexpr char kTooManyStops[] = "tab stops beyond the 256 a tab table holds were left out";

// The style whose font and colour the font tag falls back on.
const Style* StyleInForce(const TarnlyReader& r) {
    // The state's own style goes first, and a negative one falls back on r.current_style. An index
    // outside the list gives null, which callers must test for.
    int index = r.state.style >= 0 ? r.state.style : r.current_style;
    if (index < 0 || index >= static_cast<int>(r.styles.size())) return nullptr;
    return &r.styles[static_cast<size_t>(index)];
}

int StyleComponent(int32_t color, int shift) {
    // Any nonzero byte counts as full intensity: 0x000080 with shift 0 gives 255.
    return ((color >> shift) & 0xFF) != 0 ? 255 : 0;
}

}  // namespace

// Without parameters the tag returns to the font and colour of the style in force, or does nothing
// when there is none. With parameters, the values are taken one after another from the same text,
// so the order of the reads below is the order of the fields.
void FontTag(TarnlyReader& r) {
    ReadTagParams(r);
    const Style* style = StyleInForce(r);
    if (r.tag.params.empty()) {
        if (style == nullptr) return;
        FontChange(r, style->font, style->size, false);
        SetColor(r, StyleComponent(style->color, 0), StyleComponent(style->color, 8),
                 StyleComponent(style->color, 16));
        return;
    }
    int32_t size = ClampTwips(TagParamNumber(r));
    TagParamChar(r);  // the separator
    std::string face = TagParamText(r);
    int32_t red = TagParamNumber(r);
    int32_t green = TagParamNumber(r);
    int32_t blue = TagParamNumber(r);
    // A size of 0 or an empty face means "not given": the style's value is used, or the state's
    // when no style is in force. An empty face never reaches FontAdd, so it takes no place in the
    // font list.
    if (size == 0) size = style != nullptr ? style->size : r.state.font_size;
    int font = face.empty() ? (style != nullptr ? style->font : r.state.font) : FontAdd(r, face);
    // A tag that repeats the font, size and colour already in force writes nothing.
    if (font != r.state.font || size != r.state.font_size) FontChange(r, font, size, false);
    if (r.last_color != std::array<int32_t, 3>{red, green, blue}) SetColor(r, red, green, blue);
}

void TabsTag(TarnlyReader& r) {
    ReadTagParams(r);
    TabTable& t = Tabs();
    if (r.tag.params.empty()) {
        const PageLayout& layout = r.layouts[static_cast<size_t>(r.layout_in_force)];
        // The left margin is set first because WriteTabs is given it below.
        r.state.left = layout.left_margin;
        LoadLayoutTabs(r);
        WriteTabs(r.state.left);
        r.state.right = layout.page_width - layout.right_margin;
        return;
    }
    // Cleared even when no table follows, so WriteTabs does not meet kinds or leaders left from
    // the table before.
    std::fill(std::begin(t.kinds), std::end(t.kinds), 0);
    std::fill(std::begin(t.leaders), std::end(t.leaders), 0);
    if (TagParamNumber(r) == 1) {
        int32_t given = TagParamNumber(r);
        if (given > kTabStopsMax) Warn(kExitWarningPartial, kTooManyStops);
        int32_t count = std::clamp<int32_t>(given, 0, kTabStopsMax);
        std::vector<TabPair> pairs;
        // A negative count was clamped to 0 and reads no pairs. The loop also ends with the
        // parameters, so a count larger than the text supports does not produce stops out of
        // nothing.
        for (int32_t i = 0; i < count && r.tag.at < r.tag.params.size(); ++i) {
            TabPair pair;
            pair.word = TagParamNumber(r);
            pair.position = ClampTwips(TagParamNumber(r));
            pairs.push_back(pair);
        }
        LoadTabs(pairs.data(), static_cast<int>(pairs.size()));
    }
    WriteTabs(r.state.left);
}

void IndentTag(TarnlyReader& r) {
    ReadTagParams(r);
    const int32_t base = ClampTwips(TagParamNumber(r));
    const int32_t first = ClampTwips(TagParamNumber(r));
    const int32_t following = ClampTwips(TagParamNumber(r));
    const int32_t right = ClampTwips(TagParamNumber(r));
    const int32_t left = r.state.left;
    // Both line starts are absolute: with left 1440, base 720, first 360 and following 0 they are
    // 2520 and 2160. When both equal the left margin and right is 0, no indent is written.
    const int32_t first_line = left + base + first;
    const int32_t next_lines = left + base + following;
    if (first_line != left || next_lines != left || right != 0)
        WriteIndents(r, first_line, next_lines, right);
}

void SpacingTag(TarnlyReader& r) {
    // 240 stands for every form not handled below, including a tag without '+'. After '+', "-2"
    // gives 360 and "-3" gives 480, while a plain number is the spacing itself.
    int32_t spacing = 240;
    if (TagChar(r) == '+') {
        int c = Get(r);
        if (c == '-') {
            int32_t n = TagNumber(r);
            spacing = n == 2 ? 360 : n == 3 ? 480 : 240;
        } else {
            // This character is already part of the number; unless it is put back, 300 would be
            // read as 00.
            Unget(r, c);
            spacing = ClampTwips(TagNumber(r));
        }
    }
    SetLineSpacing(r, spacing, false);
}

void OverstrikeTag(TarnlyReader& r) {
    const bool on = r.state.attributes & kBitStrikeout;
    if (TagChar(r) == '+') {
        int c = TagChar(r);
        // A second "on" closes the running strikeout before opening one with the new character;
        // the attribute bit simply stays set.
        if (on) CodeBare(codes::StrikeoutOff);
        CodeBegin(codes::StrikeoutOn);
        if (c >= 0) ParamChar(c);
        OutByte(kUs);
        CodeEnd();
        r.state.attributes |= kBitStrikeout;
    } else if (on) {
        CodeBare(codes::StrikeoutOff);
        r.state.attributes &= ~kBitStrikeout;
    }
}

// An 'S' starts and any other first character ends; '-' in second place selects deleted text,
// otherwise redline. Deleted text is an open record tracked by OpenRecordFor and CloseRecord,
// whereas redline is a pair of bare codes, with redline_on keeping either from being written twice
// in a row.
void RevisionTag(TarnlyReader& r) {
    const int a = TagChar(r);
    const int b = r.tag.ended ? -1 : TagChar(r);
    if (a == 'S' && b == '-') {
        if (!IsOpenHere(r, codes::DeletedText) && OpenRecordFor(r, codes::DeletedText))
            CodeBegin(codes::DeletedText);
    } else if (a == 'S') {
        if (!r.redline_on) CodeBare(codes::RedlineOn);
        r.redline_on = true;
    } else if (b == '-') {
        CloseRecord(r, codes::DeletedText);
    } else {
        if (r.redline_on) CodeBare(codes::RedlineOff);
        r.redline_on = false;
    }
}

void PageBreakTag(TarnlyReader& r) {
    const int c = TagChar(r);
    CodeBare(codes::HardPageBreak);
    // The high bit of the first character announces a layout number. It is kept in pending_layout,
    // with a negative number taken as 0.
    if (c >= 0 && (c & 0x80) != 0 && !r.tag.ended) {
        int32_t n = TagNumber(r);
        r.pending_layout = n >= 0 ? n : 0;
    }
}

}  // namespace pvx::tarnly
