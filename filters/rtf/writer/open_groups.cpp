/*
 * Keeps a stack of the groups still open in the output, so that they close innermost first. A push
 * onto a full stack is only counted, and an end record takes from that count before it touches the
 * stack, as in NoteClose. Closing goes by kind to a closer such as CloseTopNote, which pops the
 * entry itself.
 */
#include "writer/open_groups.h"

#include "writer/frames.h"
#include "writer/headers_footers.h"
#include "writer/notes.h"
#include "writer/writer_state.h"

namespace pvx {

namespace {

void CloseTop() {
    switch (TopOpenGroup()) {
        case kOpenFrame:
            CloseTopFrame();
            break;
        case kOpenNote:
            CloseTopNote();
            break;
        case kOpenHeader:
            CloseOpenHeaderFooter();
            break;
        default:
            PopOpenGroup();
            break;
    }
}

}  // namespace

bool PushOpenGroup(uint8_t kind, uint8_t flags) {
    RtfOpenGroups& g = Writer().open_groups;
    if (g.count >= kMaxOpenGroups) {
        ++g.overflow;
        return false;
    }
    g.kind[g.count] = kind;
    g.flags[g.count] = flags;
    ++g.count;
    return true;
}

int TopOpenGroup() {
    const RtfOpenGroups& g = Writer().open_groups;
    return g.count > 0 ? g.kind[g.count - 1] : static_cast<int>(kOpenNone);
}

bool HasOpenGroup(uint8_t kind) {
    const RtfOpenGroups& g = Writer().open_groups;
    for (int i = 0; i < g.count; ++i) {
        if (g.kind[i] == kind) return true;
    }
    return false;
}

uint8_t PopOpenGroup() {
    RtfOpenGroups& g = Writer().open_groups;
    if (g.count == 0) return 0;
    --g.count;
    return g.flags[g.count];
}

// Refused groups are the innermost, so their ends come first: after two refusals the next two ends
// stop here and the third reaches the stack.
bool TakeOverflowCloser() {
    RtfOpenGroups& g = Writer().open_groups;
    if (g.overflow == 0) return false;
    --g.overflow;
    return true;
}

void CloseOpenGroupsAbove(uint8_t kind) {
    // Without an entry of this kind the loop would empty the stack and never end.
    if (!HasOpenGroup(kind)) return;
    while (TopOpenGroup() != kind)
        CloseTop();
}

void CloseAllOpenGroups() {
    while (TopOpenGroup() != kOpenNone)
        CloseTop();
    Writer().open_groups.overflow = 0;
}

}  // namespace pvx
