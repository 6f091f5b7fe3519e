// Late formatting: handlers change the requested state and mark it pending; the flush writes
// what changed, in one fixed order, just before the next text.
#pragma once

#include <cstdint>

#include "reader/reader_state.h"

namespace pvx::rtf {

// RtfPendingChanges bits.
namespace pending {
inline constexpr int32_t kLayout = 0x01;   // margins, spacing, shading, border, indent stops
inline constexpr int32_t kSection = 0x02;  // section set-up
inline constexpr int32_t kIndents = 0x04;  // indent records
inline constexpr int32_t kAlignment = 0x08;
inline constexpr int32_t kTabs = 0x10;        // the tab table
inline constexpr int32_t kAttributes = 0x20;  // character attributes, font, colour, language
inline constexpr int32_t kTableRow = 0x40;
inline constexpr int32_t kLeaveTable = 0x80;
inline constexpr int32_t kFrameStart = 0x100;
inline constexpr int32_t kFrameEnd = 0x200;
inline constexpr int32_t kStyleStart = 0x800;
}  // namespace pending

// Paragraph flag word bits.
namespace para {
inline constexpr int32_t kCentred = 1;
inline constexpr int32_t kRight = 2;
inline constexpr int32_t kJustified = 4;
inline constexpr int32_t kTabsChanged = 512;  // the next \pard rebuilds the default stops
}  // namespace para

inline void MarkPending(RtfReader& r, int32_t bits) {
    r.doc.pending_changes |= bits;
}
inline bool IsPending(const RtfReader& r, int32_t bits) {
    return (r.doc.pending_changes & bits) != 0;
}
inline void ClearPending(RtfReader& r, int32_t bits) {
    r.doc.pending_changes &= ~bits;
}

// Writes everything pending and clears RtfPendingChanges (nothing at all while an index or
// contents entry is read).
void FlushPendingChanges(RtfReader& r);
inline void FlushIfPending(RtfReader& r) {
    if (r.doc.pending_changes != 0) FlushPendingChanges(r);
}

// Sets the bits in the requested attributes; marks attributes pending when one was missing.
void SetAttributeBits(RtfReader& r, int32_t bits);
// When all the bits are set, clears them and marks attributes pending.
void ClearAttributeBits(RtfReader& r, int32_t bits);
// 0 when all the bits were already set; otherwise sets them and returns 1.
int AddParaFlags(RtfReader& r, int32_t bits);

}  // namespace pvx::rtf
