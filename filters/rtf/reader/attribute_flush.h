// Writing the character state: the attribute on and off records, FontChange, the colour and
// language records, and the hidden and deleted text wrappers.
//
// The flush has two phases. The off-phase ends attributes before any paragraph, section or
// table code of the same flush, and the on-phase starts them after those codes, so that
// every on/off pair encloses text and never a paragraph code.
#pragma once

#include <cstdint>

#include "reader/reader_state.h"

namespace pvx::rtf {

void FlushAttributesOff(RtfReader& r);
void FlushAttributesOn(RtfReader& r);

// A style's attributes at its start (font and size -1 when the style gives none) and their
// end.
void ApplyStyleAttributes(RtfReader& r, int32_t flags, int32_t font, int32_t size);
void RemoveStyleAttributes(RtfReader& r, int32_t flags);

// FontChange for the requested font and size; it also selects the widths for line breaking
// with the style bits given (kFontBold, kFontItalic).
void WriteFontChange(RtfReader& r, int width_style);
// The record alone: from the font last written (`old_font`) to the font with RTF number
// `rtf_font` and mapped number `mapped_font`, at `size` half points.
void WriteFontChangeRecord(const RtfReader& r, int32_t old_font, int32_t rtf_font,
                           int32_t mapped_font, int32_t size);

// At a paragraph or page end: hidden text that is no longer requested ends here, its
// wrapper closed, without waiting for the next flush.
void EndHiddenAtBreak(RtfReader& r);

// Closes a HiddenText or DeletedText wrapper that still stands open when the input ends.
void CloseOpenWrappers(RtfReader& r);
// At the begin and the end of a sub-document: a wrapper may not hold the boundary, so one
// that stands open closes here. Its attribute counts as not written, so that the next flush
// on either side opens a wrapper of its own where the text is still hidden or deleted.
void CloseWrappersAtBoundary(RtfReader& r);

// The palette number of ColorOn: 4 red, 2 green, 1 blue for components above 32, and 8
// when any is above 128.
int PaletteNumber(int32_t red, int32_t green, int32_t blue);

}  // namespace pvx::rtf
