// The tags that carry text of their own: notes, headers and footers, annotations.
#include "pvx/catalogue.h"
#include "pvx/exit_code.h"
#include "pvx/records.h"
#include "pvx/warnings.h"
#include "reader/body.h"
#include "reader/input.h"
#include "reader/tags.h"
#include "reader/text_out.h"
#include "shared/tarnly_tables.h"

namespace pvx::tarnly {

namespace {

constexpr char kTooDeep[] = "notes, headers and annotations nested more than 20 deep were skipped";

// A text inside a tag nests as deep as the saved states go; a deeper one is skipped whole.
bool RoomForText(TarnlyReader& r) {
    if (!StateStackFull(r)) return true;
    Warn(kExitWarningPartial, kTooDeep);
    SkipTag(r);
    r.tag.handled = true;
    return false;
}

}  // namespace

void FootnoteTag(TarnlyReader& r) {
    if (!RoomForText(r)) return;
    StateSave(r);
    if (r.footnote_number < INT32_MAX) ++r.footnote_number;
    const int32_t number = r.footnote_number;
    CodeBegin(codes::FootnoteBegin);
    ParamHexByteUs(r.note_kind == 0 ? 0 : 2);
    ParamHexByteUs(number / 256);
    ParamHexByteUs(number % 256);
    for (int fixed : {0, 2, 0, 2, 1, 255})
        ParamHexByteUs(fixed);
    ParamDecWord(Columns(r.state.left));
    ParamDecWord(Columns(r.state.right));
    ParamHexByteUs(0x8D);
    CodeEnd();
    int count = 0;
    BodyLoop(r, count, false, false);
    CodeBare(codes::FootnoteEnd);
    StateRestore(r);
    r.tag.handled = true;
}

void HeaderFooterTag(TarnlyReader& r, bool header) {
    if (!RoomForText(r)) return;
    StateSave(r);
    CodeBegin(header ? codes::HeaderBegin : codes::FooterBegin);
    ParamHexByteUs(0);
    ParamHexByteUs(0);
    ParamDecWord(Columns(r.state.left));
    ParamDecWord(Columns(r.state.right));
    ParamDecWord(0);
    ParamDecWord(1);
    CodeEnd();
    int selector = TagChar(r);
    // A tag that ends at its selector has no text: what follows it is the body's again.
    if (!r.tag.ended && !r.tag.error) {
        int count = 0;
        BodyLoop(r, count, false, false);
    }
    StateRestore(r);
    CodeBegin(codes::HeaderFooterEnd);
    ParamDecWord(2);
    ParamHexByteUs(HeaderFooterKindOfSelector(selector).selection);
    ParamDecWord(0);
    CodeEnd();
    r.tag.handled = true;
}

void AnnotationTag(TarnlyReader& r) {
    if (!RoomForText(r)) return;
    StateSave(r);
    CodeBegin(codes::HiddenText);
    for (int c = Get(r); c >= 0 && c != '\n'; c = Get(r)) {
    }
    int count = 0;
    BodyLoop(r, count, true, false);
    OutByte(kUs);
    CodeEnd();
    StateRestore(r);
    r.tag.handled = true;
}

}  // namespace pvx::tarnly
