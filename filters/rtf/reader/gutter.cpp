/*
 * Reads the keyword's number in twips and writes it, converted to columns, as one Gutter record.
 */
#include "reader/gutter.h"

#include "pvx/catalogue.h"
#include "reader/record_out.h"
#include "reader/tokenizer.h"

namespace pvx::rtf {

int SetGutter(RtfReader&, int, int) {
    DecRecord(codes::Gutter, {Columns(ReadTwips())});
    return 0;
}

}  // namespace pvx::rtf
