// The groups that sub-documents keep open over the text they hold: frames, notes, headers
// and footers, in the order they were opened.
//
// An end record closes only a group of its own kind, and only from the top: a header
// captures its text to write it once more, and the text must hold no brace of a group that
// was opened before it. What a stream leaves open, or closes out of order, is closed from the
// inside out.
#pragma once

#include <cstdint>

namespace pvx {

enum OpenGroupKind : uint8_t { kOpenNone = 0, kOpenFrame = 1, kOpenNote = 2, kOpenHeader = 3 };

inline constexpr int kMaxOpenGroups = 96;

struct RtfOpenGroups {
    uint8_t kind[kMaxOpenGroups] = {};
    uint8_t flags[kMaxOpenGroups] = {};
    int count = 0;
    // Openers met while the stack was full: each does nothing, and so does the next closer.
    int overflow = 0;
};

// false when the stack is full; the opener then counts as an overflow.
bool PushOpenGroup(uint8_t kind, uint8_t flags);
// The kind of the group on top, kOpenNone when none.
int TopOpenGroup();
bool HasOpenGroup(uint8_t kind);
// Removes the top group and returns its flags.
uint8_t PopOpenGroup();
// true when the closer belongs to an overflowed opener (and is used up by this call).
bool TakeOverflowCloser();
// Closes the groups above the topmost group of the kind.
void CloseOpenGroupsAbove(uint8_t kind);
// Closes every group still open.
void CloseAllOpenGroups();

}  // namespace pvx
