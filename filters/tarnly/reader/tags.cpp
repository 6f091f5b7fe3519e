/*
 * Reads the letter of an in-text tag, runs its handler and skips what the handler left unread.
 * Handlers report back through marks in r.tag: ended once the closing ">" was read, handled once
 * the parameters were taken as a whole, error when the input ran out. ReadTag clears the marks
 * before the handler runs and skips to the end of the tag only if none was set. An unknown letter
 * sets none, so its parameters are skipped too.
 */
#include "reader/tags.h"

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "reader/body.h"
#include "reader/frames.h"
#include "reader/input.h"
#include "reader/text_out.h"
#include "shared/tarnly_tables.h"

namespace pvx::tarnly {

namespace {

constexpr int kDateTimeValues = 30;

void DispatchTag(TarnlyReader& r, int letter) {
    switch (letter) {
        case 'A':
        case 't':
            EmitAnchored(r, TagNumber(r));
            break;
        case 'B':
            WriteBullet();
            break;
        case 'D':
            DateTag(r);
            break;
        case 'F':
            FootnoteTag(r);
            break;
        case 'H':
            HeaderFooterTag(r, true);
            break;
        case 'h':
            HeaderFooterTag(r, false);
            break;
        case 'I':
            IndentTag(r);
            break;
        case 'N':
            AnnotationTag(r);
            break;
        case 'O':
            OverstrikeTag(r);
            break;
        case 'P':
            CodeBare(codes::PageNumber);
            break;
        case 'R':
            TabsTag(r);
            break;
        case 'S':
            SpacingTag(r);
            break;
        case 'V':
            RevisionTag(r);
            break;
        case 'X':
            IndexTag(r);
            break;
        case 'Z':
            BookmarkTag(r);
            break;
        case 'b':
            WriteDatePicture(kTimePicture);
            break;
        case 'c':
            r.state.column_break = true;
            break;
        case 'f':
            FontTag(r);
            break;
        case 'p':
            PageBreakTag(r);
            break;
        default:
            break;  // skipped with its parameters
    }
}

}  // namespace

void WriteDatePicture(const char* picture) {
    CodeBegin(codes::DateTime);
    // The code carries exactly 30 values: a picture of 8 characters is followed by 22 zeros, and a
    // longer one than 30 is cut.
    int written = 0;
    for (const char* p = picture; *p != '\0' && written < kDateTimeValues; ++p, ++written)
        ParamHexByteUs(static_cast<unsigned char>(*p));
    for (; written < kDateTimeValues; ++written)
        ParamHexByteUs(0);
    CodeEnd();
}

void DateTag(TarnlyReader& r) {
    int c = TagChar(r);
    // Upper and lower case choose the same picture. A tag without a letter passes its ">" on
    // unchanged, with ended already set.
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    WriteDatePicture(DatePicture(c));
}

void ReadTag(TarnlyReader& r) {
    r.tag.ended = false;
    r.tag.handled = false;
    r.tag.error = false;
    int letter = Get(r);
    if (letter < 0 || letter == '>') return;
    DispatchTag(r, letter);
    const bool skip = !r.tag.handled && !r.tag.ended && !r.tag.error;
    r.tag.handled = false;
    if (skip) SkipTag(r);
}

}  // namespace pvx::tarnly
