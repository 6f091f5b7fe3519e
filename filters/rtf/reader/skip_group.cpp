/*
 * Passes over a group by counting braces, and looks at control words only to find \bin, whose raw
 * bytes may hold braces that would upset the count.
 */
#include "reader/skip_group.h"

#include "pvx/stream.h"
#include "reader/reader_state.h"
#include "reader/tokenizer.h"
#include "shared/rtf_keywords.h"

namespace pvx::rtf {

void SkipRawBytes(int n) {
    for (int i = 0; i < n; ++i) {
        if (InByte() == -1) return;
    }
}

void SkipGroupContent() {
    int depth = 1;
    ControlWordArea word;
    for (;;) {
        int c = InByte();
        switch (c) {
            case -1:
                return;
            case '{':
                ++depth;
                break;
            case '}':
                // The count starts at 1 for the group already entered, so in "a{b}c}" the first
                // closing brace gives 1 and the second gives 0.
                if (--depth == 0) {
                    UnreadByte('}');
                    return;
                }
                break;
            case '\\': {
                int next = InByte();
                if (next == -1) return;
                if (!IsLetter(next)) break;  // a control symbol, escaped braces included
                UnreadByte(next);
                ReadWordLetters(word, InByte);
                if (LookUpWord(word) == kw::kBin) SkipRawBytes(ReadRtfNumberLoose());
                break;
            }
            default:
                break;
        }
    }
}

}  // namespace pvx::rtf
