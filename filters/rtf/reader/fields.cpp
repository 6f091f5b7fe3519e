/*
 * Walks one field group byte by byte, handing its instruction to ReadFieldInstruction and its
 * result to the main document loop, and dropping text outside both. FieldReading carries what the
 * instruction decided over to the result, so the instruction has to come first to affect it. Open
 * and Close keep the reader's group state in step with the braces.
 */
#include "reader/fields.h"

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "reader/frames.h"
#include "reader/group_state.h"
#include "reader/main_loop.h"
#include "reader/skip_group.h"
#include "reader/tokenizer.h"
#include "shared/rtf_keywords.h"

namespace pvx::rtf {

void FieldReading::Open() {
    if (EnterGroup(r)) ++depth;
}

void FieldReading::Close() {
    --r.doc.group_depth;
    PopGroupState(r, false);
    --depth;
}

int ReadFieldControl(RtfReader& r) {
    int c = NextRtfByte();
    if (c == -1) return -1;
    if (c == '\'') {
        for (int digit = 0; digit < 2; ++digit) {
            int h = NextRtfByte();
            if (HexDigitValue(h) >= 0) continue;
            // Given back so that in \'4} the brace still closes its group.
            if (h != -1) UnreadByte(h);
            break;
        }
        return -1;
    }
    if (!IsLetter(c)) return -1;
    UnreadByte(c);
    int id = ReadKeywordId(r);
    DropKeywordParameter();
    return id;
}

void SkipToGroupClose(FieldReading& f) {
    for (;;) {
        int c = NextRtfByte();
        if (c == -1) return;
        if (c == '{') {
            f.Open();
        } else if (c == '}') {
            f.Close();
            // In a{b}c} this returns behind b; the loop in ReadField then drops c and takes the
            // last brace.
            return;
        } else if (c == '\\') {
            ReadFieldControl(f.r);
        }
    }
}

int ReadField(RtfReader& r, int, int) {
    if (r.fields.nesting >= kMaxFieldNesting) {
        SkipGroupContent();
        return 0;
    }
    ++r.fields.nesting;
    // With the field's own group at depth 3, the brace that brings the depth to 2 ends it.
    FieldReading f{.r = r, .closing_depth = r.doc.group_depth - 1};
    while (!f.Ended()) {
        int c = NextRtfByte();
        if (c == -1) break;
        if (f.result_mode) {
            // The result is document text; its braces count for the field as well (a group
            // skipped whole for its depth counts for neither).
            const int32_t before = r.doc.group_depth;
            HandleDocumentByte(r, c);
            f.depth += r.doc.group_depth - before;
            continue;
        }
        if (c == '{') {
            f.Open();
        } else if (c == '}') {
            f.Close();
        } else if (c == '\\') {
            int id = ReadFieldControl(r);
            if (id == kw::kFldinst) {
                // When show_result is false the result stays in this loop, its text dropped but
                // its braces counted.
                ReadFieldInstruction(f);
            } else if (id == kw::kFldrslt && f.show_result) {
                f.result_mode = true;
            }
        }
    }
    // Input that ends inside the field comes here too, so the nesting count and a begun
    // GeneratedTextBegin are still closed.
    --r.fields.nesting;
    if (f.suspended) ResumeFrameRequest(r);
    if (f.generated) CodeBare(codes::GeneratedTextEnd);
    return 0;
}

}  // namespace pvx::rtf
