/*
 * Handlers for characters that stand for a value, the page number or the date and time; changes
 * still pending are flushed first so that they precede the code.
 */
#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "reader/date_picture.h"
#include "reader/fields.h"
#include "reader/pending.h"
#include "reader/tokenizer.h"
#include "shared/rtf_keywords.h"

namespace pvx::rtf {

int PageNumberCharacter(RtfReader& r, int, int) {
    SkipRtfDelimiter();
    FlushIfPending(r);
    CodeBare(codes::PageNumber);
    return 0;
}

int DateTimeCharacter(RtfReader& r, int id, int) {
    SkipRtfDelimiter();
    FlushIfPending(r);
    CodeBegin(codes::DateTime);
    WriteDefaultDatePicture(id == kw::kChtime);
    CodeEnd();
    return 0;
}

}  // namespace pvx::rtf
