/*
 * Keeps a stack of slots that gives RTF groups their scope. EnterGroup counts the brace and pushes
 * a copy of the current settings; PopGroupState takes the last slot, marks what differs as pending
 * so that a flush can write the change, and restores the values. It does not lower
 * r.doc.group_depth, which EnterGroup raised.
 */
#include "reader/group_state.h"

#include "pvx/exit_code.h"
#include "pvx/run.h"
#include "pvx/stream.h"
#include "pvx/warnings.h"
#include "reader/pending.h"
#include "reader/skip_group.h"

namespace pvx::rtf {

bool EnterGroup(RtfReader& r) {
    if (r.groups.slots.size() >= kMaxGroupDepth) {
        Warn(kExitWarningPartial, why::kGroupsTooDeep);
        // Only a count of the braces is kept, however deep the group nests.
        SkipGroupContent();
        // Takes the closing brace too; left in the input, it would pop the slot of the group
        // outside.
        InByte();
        return false;
    }
    ++r.doc.group_depth;
    PushGroupState(r);
    return true;
}

void PushGroupState(RtfReader& r) {
    const CharacterState& c = r.chars;
    const ParagraphState& p = r.para;
    r.groups.slots.push_back(GroupSlot{
        .requested = c.requested,
        .size = c.size,
        .mapped_font = c.mapped_font,
        .written_size = c.written_size,
        .rtf_font = c.rtf_font,
        .color = r.colors.requested,
        .paragraph_flags = r.doc.paragraph_flags,
        .left_indent = p.left_indent,
        .first_indent = p.first_indent,
        .right_indent = p.right_indent,
        .annotation_mode = c.annotation_mode,
        .in_table = r.table.in_table,
        .language = c.language,
        .unicode_skip = c.unicode_skip,
        .in_number_text = p.in_number_text,
    });
}

GroupSlot* InnermostGroupSlot(RtfReader& r) {
    // The pointer is into the stack itself, so use it before the next push or pop.
    return r.groups.slots.empty() ? nullptr : &r.groups.slots.back();
}

void PopGroupState(RtfReader& r, bool ends_sub_document) {
    CharacterState& c = r.chars;
    ParagraphState& p = r.para;
    if (!r.groups.slots.empty()) {
        GroupSlot s = r.groups.slots.back();
        r.groups.slots.pop_back();
        // The comparison has to come before the assignments below, which make both sides equal.
        if (c.requested != s.requested || c.size != s.size || c.mapped_font != s.mapped_font ||
            c.rtf_font != s.rtf_font || r.colors.requested != s.color ||
            c.annotation_mode != s.annotation_mode || c.language != s.language) {
            MarkPending(r, pending::kAttributes);
        }
        c.requested = s.requested;
        c.size = s.size;
        c.mapped_font = s.mapped_font;
        // In an ordinary group the written size stays as it is, since restoring a slot changes
        // nothing in the output.
        if (ends_sub_document) c.written_size = s.written_size;
        c.rtf_font = s.rtf_font;
        r.colors.requested = s.color;
        // A paragraph flag set inside a group stays: alignment belongs to the paragraph.
        r.doc.paragraph_flags |= s.paragraph_flags;
        if (p.left_indent != s.left_indent || p.first_indent != s.first_indent ||
            p.right_indent != s.right_indent) {
            MarkPending(r, pending::kLayout);
        }
        p.left_indent = s.left_indent;
        p.first_indent = s.first_indent;
        p.right_indent = s.right_indent;
        c.language = s.language;
        c.unicode_skip = s.unicode_skip;
        p.in_number_text = s.in_number_text;
        // Tested while c still holds the inner group's mode, as the next line overwrites it.
        if (c.annotation_mode && !s.annotation_mode) c.annotation_ended = true;
        c.annotation_mode = s.annotation_mode;
        // The table is not left here: in_table keeps its value and the mark puts the step off to
        // the flush.
        if (r.table.in_table && !s.in_table) MarkPending(r, pending::kLeaveTable);
    }
    if (c.annotation_ended && r.table.in_table) FlushPendingChanges(r);
}

}  // namespace pvx::rtf
