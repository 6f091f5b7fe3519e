// The paragraph records of the flush: margins, indents, spacing, shading, border and
// alignment, each written only where its value really changed.
//
// A property that the style in force carries is written inside the style's records and
// skipped in the direct phase, and the other way round: `style` is true for the style phase.
#pragma once

#include <cstdint>

#include "reader/reader_state.h"

namespace pvx::rtf {

// Style paragraph flags that decide which phase writes a property.
namespace style_flag {
inline constexpr int32_t kLayout = 0x01;
inline constexpr int32_t kTabs = 0x02;
inline constexpr int32_t kLineSpacing = 0x04;
inline constexpr int32_t kCentred = 0x40;
inline constexpr int32_t kRight = 0x80;
inline constexpr int32_t kJustified = 0x100;
}  // namespace style_flag

// Space before and after also travels as blank lines (HardReturn 1), one per sixth-inch
// line; a document's spacing is never worth more than this many of them.
inline constexpr int kMaxSpacingReturns = 136;
void WriteSpacingReturns(int32_t twips);

// Whether this phase writes a property the style marks with `flag`.
bool WriteCondition(const RtfReader& r, bool style, int32_t flag);

void WriteParagraphLayout(RtfReader& r, bool style);
void WriteIndentSteps(RtfReader& r);
void WriteJustification(RtfReader& r, bool style);
// LeftRightMargins, unless both edges equal those written last and `force` is false.
void WriteMarginsIfChanged(RtfReader& r, int32_t left, int32_t right_edge, bool force);
// The indent records of a style: its indents and stops in place of the paragraph's.
void WriteStyleIndents(RtfReader& r, int32_t left_indent, int32_t first_indent,
                       const TabList& style_stops);
// Closes the alignment records of a paragraph that ends.
void EndAlignment(RtfReader& r);

}  // namespace pvx::rtf
