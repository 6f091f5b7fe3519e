// Automatic paragraph numbering: numbered and bulleted lists, a section's outline numbering
// and the numbering of the heading styles, each as a numbering definition (written when the
// kind of numbering changes) and the paragraph's number with the text around it.
#include <algorithm>
#include <iterator>
#include <vector>

#include "pvx/catalogue.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/run.h"
#include "pvx/stream.h"
#include "records_out.h"
#include "structure.h"
#include "tables.h"
#include "word6_shared.h"
#include "writers.h"

namespace word6::reader {
namespace codes = pvx::codes;
namespace {

// Counts list, outline and heading paragraphs and writes their numbers. The three kinds share one
// NumberingState: a numbering definition is written when the previous number was of another kind,
// then the caller's queue is copied out, then the number follows between its begin and end
// records. Each kind has its own counters, and flags in the state make a list or outline start
// over after a reset or after certain other kinds. Level gives paragraph descriptions and section
// outlines one common form.
enum Kind { kNone = 0, kList = 1, kOutline = 2, kHeading = 3 };

// The field written holds the kind whose definition is in force. Counters hold the last number
// given, so they stand one below the start value before the first paragraph. The -1 in list_start
// and list_format stands for no list seen yet.
struct NumberingState {
    int written = kNone;
    int32_t list_start = -1, list_format = -1, list_counter = 0;
    bool restart = false;
    int32_t outline[kNumberingLevels] = {};
    bool outline_start = false;
    int32_t heading[kNumberingLevels] = {};
};
pvx::PerRun<NumberingState> g_numbering;

// One level's format and texts, from a paragraph's numbering description or a section's
// outline list.
struct Level {
    int nfc = 0;
    bool previous = false;
    int32_t start = 1;
    std::vector<char> before, after;
};

// The text after the number directly follows the text before it in one array: lengths 2 and 1 take
// characters 0 to 1 and character 2. Both lengths are cut to the array size, the second to what
// the first leaves.
Level FromDescription(const NumberingDescription& d) {
    Level l;
    l.nfc = d.nfc;
    l.previous = d.previous != 0;
    l.start = d.start_at;
    size_t before = std::min<size_t>(d.text_before, sizeof d.text);
    size_t after = std::min<size_t>(d.text_after, sizeof d.text - before);
    l.before.assign(d.text, d.text + before);
    l.after.assign(d.text + before, d.text + before + after);
    return l;
}

// The levels' texts lie end to end in one shared area, so a level's text is found only by passing
// over those of the levels before it. Cutting each length to the rest keeps the position from
// exceeding the area, and the subtraction from wrapping.
std::vector<Level> OutlineLevels(const SectionProperties& s) {
    std::vector<Level> levels(kNumberingLevels);
    size_t at = 0;
    const size_t area = sizeof s.outline_text;
    for (int i = 0; i < kNumberingLevels; ++i) {
        const NumberingLevel& o = s.outline[i];
        Level& l = levels[i];
        l.nfc = o.nfc;
        l.previous = o.previous != 0;
        l.start = o.start_at;
        size_t before = std::min<size_t>(o.text_before, area - at);
        l.before.assign(s.outline_text + at, s.outline_text + at + before);
        at += before;
        size_t after = std::min<size_t>(o.text_after, area - at);
        l.after.assign(s.outline_text + at, s.outline_text + at + after);
        at += after;
    }
    return levels;
}

// Heading level i takes its format and texts from the numbering description of style number i.
std::vector<Level> HeadingLevels() {
    std::vector<Level> levels;
    for (int i = 1; i <= kNumberingLevels; ++i) {
        ParagraphProperties style;
        GetStylePap(i, style);
        levels.push_back(FromDescription(style.anld));
    }
    return levels;
}

void Parameter(const std::vector<char>& text, bool symbol) {
    WriteIrTextCounted(text.data(), text.size(), symbol);
}

// A text as document text: written as a parameter and its US taken back.
void DocumentText(const std::vector<char>& text, bool symbol) {
    Parameter(text, symbol);
    pvx::OutUnbyte();
}

void CopyQueueOut(int queue) {
    // A negative queue number means there is no queue to copy.
    if (queue < 0) return;
    for (int c; (c = pvx::QueueGet(queue)) >= 0;)
        pvx::OutByte(c);
}

void NineLevelDefinition(const std::vector<Level>& levels, const int32_t* counters, int level,
                         bool plus_one_everywhere) {
    pvx::CodeBegin(codes::NumberingDefinition);
    pvx::ParamDecWord(kNumberingLevels);
    for (int i = 0; i < kNumberingLevels; ++i) {
        const Level& l = levels[i];
        // The paragraph's own level has already been counted up and is written as it stands; the
        // other levels are written as the number they would give next. With counters 2, 0 and
        // level 1, the definition carries 2 and 1. When the paragraph was not counted, its own
        // level gets the extra one too.
        bool own = i + 1 == level && !plus_one_everywhere;
        pvx::ParamDecWord(own ? counters[i] : counters[i] + 1);
        Parameter(l.before, false);
        pvx::ParamDecWord(NumberStyleOf(l.nfc));
        pvx::ParamDecWord(0);
        Parameter(l.after, false);
        pvx::ParamDecWord(l.previous ? 1 : 0);
    }
    pvx::CodeEnd();
}

// ParagraphNumberBegin, the number of the level (with the levels above it when it includes
// them) and the closing records.
void LevelNumber(const std::vector<Level>& levels, const int32_t* counters, int level,
                 int32_t add) {
    Dec(codes::ParagraphNumberBegin, {level});
    // Only the flag of the paragraph's own level decides: at level 3 it brings in levels 1 and 2,
    // each with its own format and surrounding texts. The level must already be checked, since it
    // is used as an index.
    int from = levels[level - 1].previous ? 1 : level;
    for (int i = from; i <= level; ++i) {
        DocumentText(levels[i - 1].before, false);
        WriteNumberText(counters[i - 1] + add, levels[i - 1].nfc);
        DocumentText(levels[i - 1].after, false);
    }
    pvx::CodeBare(codes::AdvanceToNextStop);
    pvx::CodeBare(codes::ParagraphNumberEnd);
}

// The attributes of the paragraph mark that ends the paragraph at position.
CharacterProperties MarkProperties(int32_t position) {
    CharacterProperties none, mark;
    InitChp(none);
    GetChpAt(FindParagraphEnd(position + 1), mark, none);
    return mark;
}

// The values follow the order of kOrder; the two must change together.
struct NumberLook {
    int value[7] = {};
};
constexpr NumberAttribute kOrder[7] = {NumberAttribute::kBold,      NumberAttribute::kItalic,
                                       NumberAttribute::kSmallCaps, NumberAttribute::kAllCaps,
                                       NumberAttribute::kStrike,    NumberAttribute::kUnderline,
                                       NumberAttribute::kColour};

// What the number itself shows: the description's own attributes, else the paragraph mark's.
NumberLook LookOf(const NumberingDescription& d, int32_t position) {
    CharacterProperties mark = MarkProperties(position);
    auto on = [](bool set, int value, const Given<uint8_t>& m) {
        return (set && value) || (m.set && m.v) ? 1 : 0;
    };
    NumberLook n;
    n.value[0] = on(d.set_bold, d.bold, mark.fBold);
    n.value[1] = on(d.set_italic, d.italic, mark.fItalic);
    n.value[2] = on(d.set_small_caps, d.small_caps, mark.fSmallCaps);
    n.value[3] = on(d.set_caps, d.caps, mark.fCaps);
    n.value[4] = on(d.set_strike, d.strike, mark.fStrike);
    // An underline given by the description counts even when it is 0 and hides the mark's. A
    // colour of 0 counts as not given, so the mark's colour is used.
    n.value[5] = d.set_underline ? d.underline : (mark.kul.set ? mark.kul.v : 0);
    n.value[6] = d.colour != 0 ? d.colour : (mark.ico.set ? mark.ico.v : 0);
    return n;
}

}  // namespace

// Only sets flags; the counters are reloaded when the next list or outline number is written.
// Heading counters are not affected.
void ResetListNumbering(bool in_table) {
    if (in_table) return;
    NumberingState& n = g_numbering.Get();
    n.restart = true;
    n.outline_start = true;
}

// Kind 12 gets no number, only the queue. Kind 11 is numbered 1 and leaves the counter alone,
// while kind 10 counts on from one paragraph to the next.
void WriteListNumber(const NumberingDescription& d, int kind, int queue, int32_t position) {
    NumberingState& n = g_numbering.Get();
    if (kind == 12) {
        CopyQueueOut(queue);
        return;
    }
    if (kind == 10) {
        // A new start value or format means another list. The counter is set one below the start
        // because the increment follows: a start of 3 stores 2, this paragraph gets 3 and the next
        // one 4.
        if (d.start_at != n.list_start || d.nfc != n.list_format || n.restart) {
            n.list_start = d.start_at;
            n.list_format = d.nfc;
            n.restart = false;
            n.list_counter = d.start_at - 1;
        }
        // Stops at the largest value, since going beyond it would overflow a signed integer.
        if (n.list_counter < INT32_MAX) ++n.list_counter;
    }
    const int32_t number = kind == 11 ? 1 : n.list_counter;
    const Level l = FromDescription(d);
    if (n.written != kList) {
        pvx::CodeBegin(codes::NumberingDefinition);
        pvx::ParamDecWord(1);
        pvx::ParamDecWord(number);
        Parameter(l.before, true);
        pvx::ParamDecWord(NumberStyleOf(d.nfc));
        pvx::ParamDecWord(0);
        Parameter(l.after, true);
        pvx::CodeEnd();
    }
    CopyQueueOut(queue);
    // The text's own attributes are turned off around the number, and on again behind it.
    int was[7];
    // The values themselves are saved, not just whether they were on, so the same underline or
    // colour can be written back afterwards.
    for (int i = 0; i < 7; ++i) {
        was[i] = AttributeInForce(kOrder[i]);
        if (was[i]) WriteAttribute(kOrder[i], 0);
    }
    Dec(codes::ParagraphNumberBegin, {1});
    NumberLook look = LookOf(d, position);
    for (int i = 0; i < 7; ++i)
        if (look.value[i]) WriteAttribute(kOrder[i], look.value[i]);
    DocumentText(l.before, true);
    WriteNumberText(number, d.nfc);
    DocumentText(l.after, true);
    // Turned off in reverse order, so that the attributes close in the opposite order to their
    // opening.
    for (int i = 6; i >= 0; --i)
        if (look.value[i]) WriteAttribute(kOrder[i], 0);
    pvx::CodeBare(codes::AdvanceToNextStop);
    pvx::CodeBare(codes::ParagraphNumberEnd);
    for (int i = 6; i >= 0; --i)
        if (was[i]) WriteAttribute(kOrder[i], was[i]);
    n.written = kList;
}

void WriteOutlineNumber(const SectionProperties& s, int level, int queue) {
    if (level < 1 || level > kNumberingLevels) {
        CopyQueueOut(queue);
        return;
    }
    NumberingState& n = g_numbering.Get();
    const std::vector<Level> levels = OutlineLevels(s);
    // A list that follows an outline paragraph starts again from its own start value.
    n.restart = true;
    if (n.outline_start) {
        for (int i = 0; i < kNumberingLevels; ++i)
            n.outline[i] = levels[i].start - 1;
        n.outline_start = false;
    }
    // Deeper levels start over below each number: after 1.1 and 1.2, the next first-level
    // paragraph is 2 and the one below it 2.1, given start values of 1.
    for (int i = level; i < kNumberingLevels; ++i)
        n.outline[i] = levels[i].start - 1;
    if (n.outline[level - 1] < INT32_MAX) ++n.outline[level - 1];
    if (n.written != kOutline) NineLevelDefinition(levels, n.outline, level, false);
    CopyQueueOut(queue);
    LevelNumber(levels, n.outline, level, 0);
    n.written = kOutline;
}

void WriteHeadingNumber(int level, int queue) {
    if (level < 1 || level > kNumberingLevels) {
        CopyQueueOut(queue);
        return;
    }
    NumberingState& n = g_numbering.Get();
    n.restart = true;
    n.outline_start = true;
    const std::vector<Level> levels = HeadingLevels();
    // A queue of -1 means the heading is shown without being counted. With a counter of 2 it shows
    // 3 and the counter stays 2, so the next counted heading at that level also gets 3 unless a
    // higher level comes between.
    const bool numbering = queue != -1;
    if (numbering && n.heading[level - 1] < INT32_MAX) ++n.heading[level - 1];
    for (int i = level; i < kNumberingLevels; ++i)
        n.heading[i] = levels[i].start - 1;
    if (n.written != kHeading || !numbering)
        NineLevelDefinition(levels, n.heading, level, !numbering);
    CopyQueueOut(queue);
    LevelNumber(levels, n.heading, level, numbering ? 0 : 1);
    // After an uncounted heading no definition is regarded as in force, so the next number of
    // whichever kind writes its own.
    n.written = numbering ? kHeading : kNone;
}

}  // namespace word6::reader
