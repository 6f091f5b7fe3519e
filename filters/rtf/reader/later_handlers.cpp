/*
 * Passes over the input of unconverted keywords; \bin data is skipped by its count, so braces
 * inside it open no groups.
 */
#include "reader/later_handlers.h"

#include "reader/skip_group.h"
#include "reader/tokenizer.h"

namespace pvx::rtf {

int SkipDestinationGroup(RtfReader&, int, int) {
    SkipGroupContent();
    return 0;
}

int IgnoreKeyword(RtfReader&, int, int) {
    DropKeywordParameter();
    return 0;
}

int SkipBinary(RtfReader&, int, int) {
    SkipRawBytes(ReadRtfNumberLoose());
    return 0;
}

}  // namespace pvx::rtf
