// The tab group (0xE0): margin releases, tabs, indents, centring and flush-right blocks.
#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "reader/emitters.h"
#include "reader/function_record.h"
#include "reader/handlers.h"

namespace pvx::wp6 {
namespace {

// A function shorter than this carries no position of its own.
constexpr int kExplicitSize = 12;
// In twips, standing for both the start and the end of the leader when no position is known. At
// 144 twips a column it is column 50.
constexpr int32_t kDefaultDotLeader = 7200;
// Five columns of 144 twips, the step an indent takes when no tab stop is found.
constexpr int32_t kIndentStep = 720;

enum class TabCase {
    MarginRelease,
    Tab,
    Indent,
    DoubleIndent,
    Centre,
    CentreTab,
    FlushRight,
    DotFlushRight,
    DecimalTab,
    None,
};

// The low three bits of the subgroup do not choose the case: 0x30 to 0x37 all shift down to 0x06
// and give Indent. Values in the gaps, such as 0x28 (0x05), give None and write nothing.
TabCase CaseOf(int subgroup) {
    if (subgroup >= 0xD8) return TabCase::None;
    switch (subgroup >> 3) {
        case 0x00:
            return TabCase::MarginRelease;
        case 0x01:
        case 0x02:
        case 0x03:
        case 0x04:
            return TabCase::Tab;
        case 0x06:
            return TabCase::Indent;
        case 0x07:
            return TabCase::DoubleIndent;
        case 0x08:
        case 0x09:
            return TabCase::Centre;
        case 0x0A:
            return TabCase::CentreTab;
        case 0x10:
            return TabCase::FlushRight;
        case 0x12:
            return TabCase::DotFlushRight;
        case 0x1A:
            return TabCase::DecimalTab;
        default:
            return TabCase::None;
    }
}

void MarginRelease(Wp6Reader& r, std::optional<int32_t> target) {
    const DocumentState& s = r.state;
    const int32_t c = r.left_position;
    int32_t b = 0;
    if (target) {
        b = *target;
    } else {
        b = FindTabStop(r, c, s.tabs_relative != 0 ? 1 : 2, 1, 2);
        // No stop to the left: there is nothing to release to.
        if (b == -1) return;
    }
    // The distance goes out in columns, rounded to the nearest by the added 72, and then in twips:
    // from 1440 back to 720 gives 5 and 720.
    DecRecord(codes::MarginRelease, {(c - b + 72) / 144, c - b});
    r.left_position = b;
}

void Indent(Wp6Reader& r, std::optional<int32_t> target) {
    DocumentState& s = r.state;
    const int32_t c = r.left_position;
    int32_t b = 0;
    if (target) {
        b = *target;
    } else {
        b = FindTabStop(r, c, 2, 2, 2);
        if (b == -1) b = c + kIndentStep;
    }
    // The indent runs from where the line stood to the new left position.
    if (b != c) DecRecord(codes::Indent, {(c + 72) / 144, (b + 72) / 144, c, b});
    // The position is set even when no record was written, since later tab functions measure from
    // it.
    r.left_position = b;
    // BeginLineText writes a first-line indent or margin release only while this field is nonzero,
    // so an indent at the paragraph's start replaces both.
    if (s.paragraph_start != 0) s.first_line_indent = 0;
}

// With a target, c is that target and b the stop found from it. If no stop is found the target is
// dropped as well, and the pair falls back to 720 and 1440, five columns apart.
void DoubleIndent(Wp6Reader& r, std::optional<int32_t> target) {
    int32_t b = 720;
    int32_t c = 1440;
    if (target) {
        c = *target;
        b = FindTabStop(r, c, 2, 1, 2);
        if (b == -1) {
            b = 720;
            c = 1440;
        }
    }
    // Each end is rounded before subtracting, so the count agrees with the rounded columns: 70 and
    // 220 become columns 0 and 2 and give 2, though 150 twips alone would round to 1.
    DecRecord(codes::DoubleIndent, {0, (c + 72) / 144 - (b + 72) / 144, c - b});
    r.left_position = c;
}

void DotFlushRight(Wp6Reader& r, std::optional<int32_t> target) {
    int32_t b = kDefaultDotLeader;
    int32_t c = kDefaultDotLeader;
    if (target) {
        c = *target;
        b = FindTabStop(r, c, 2, 2, 2);
        // Both values fall back together, so a leader never pairs a default start with an explicit
        // end.
        if (b == -1) b = c = kDefaultDotLeader;
    }
    r.state.alignment_kind = kAlignDotFlushRight;
    // The leader character stands where plain flush right passes 10. With the defaults the rest is
    // 50, 50, 7200, 7200.
    DecRecord(codes::FlushRightBegin, {'.', (b + 72) / 144, (c + 72) / 144, b, c});
    r.pending_alignment = true;
}

}  // namespace

int HandleTabGroup(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    DocumentState& s = r.state;
    std::optional<int32_t> target;
    // An empty target makes the helpers look for a tab stop or use their defaults.
    if (f->size() >= kExplicitSize) target = f->Twips(0);
    switch (CaseOf(f->subgroup())) {
        case TabCase::MarginRelease:
            MarginRelease(r, target);
            break;
        case TabCase::Tab:
            CodeBare(codes::AdvanceToNextStop);
            break;
        case TabCase::Indent:
            Indent(r, target);
            break;
        case TabCase::DoubleIndent:
            DoubleIndent(r, target);
            break;
        case TabCase::Centre: {
            s.alignment_kind = kAlignCentre;
            // Half the column of the right margin: a page 12240 wide with a right margin of 1440
            // gives 75 columns, halved to 37.
            const int32_t centre = ((s.page_width - s.right_margin + 72) / 144) >> 1;
            DecRecord(codes::CenterBegin, {0, centre, centre});
            r.pending_alignment = true;
            break;
        }
        case TabCase::CentreTab:
            s.alignment_kind = kAlignCentreTab;
            // The prefix must come directly before the advance it qualifies. No block is opened,
            // so pending_alignment is left as it was.
            CodeBare(codes::CenterTabPrefix);
            CodeBare(codes::AdvanceToNextStop);
            break;
        case TabCase::FlushRight: {
            s.alignment_kind = kAlignFlushRight;
            const int32_t right = (s.page_width - s.right_margin + 72) / 144;
            DecRecord(codes::FlushRightBegin, {10, right, right});
            r.pending_alignment = true;
            break;
        }
        case TabCase::DotFlushRight:
            DotFlushRight(r, target);
            break;
        case TabCase::DecimalTab:
            s.alignment_kind = kAlignDecimal;
            CodeBare(codes::DecimalTab);
            break;
        case TabCase::None:
            break;
    }
    return 0;
}

}  // namespace pvx::wp6
