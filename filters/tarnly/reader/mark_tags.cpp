// Index and contents entries, cross-references and bookmarks.
#include <string>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "reader/body.h"
#include "reader/tags.h"
#include "reader/text_out.h"

namespace pvx::tarnly {

namespace {

constexpr char kIndexKind[] = "20";

// Reads parameter characters up to one of two stops (or the tag's end); the stop met, or -1.
int SkipTo(TarnlyReader& r, int stop, int other = -2) {
    for (;;) {
        int c = TagChar(r);
        if (c < 0 || r.tag.ended) return -1;
        if (c == stop || c == other) return c;
    }
}

// The characters of a quoted text up to its closing quote, each as a parameter character.
void QuotedText(TarnlyReader& r) {
    for (int c = TagChar(r); c >= 0 && c != '"' && !r.tag.ended; c = TagChar(r))
        ParamChar(c);
}

void IndexEntry(TarnlyReader& r) {
    CodeBegin(codes::MarkedTextBegin);
    ParamText(kIndexKind);
    if (SkipTo(r, '"') == '"') {
        for (;;) {
            QuotedText(r);  // one level of the entry
            OutByte(kUs);
            if (r.tag.ended || r.tag.error || SkipTo(r, '"', '>') != '"') break;
        }
    }
    CodeEnd();
    CodeBegin(codes::MarkedTextEnd);
    ParamText(kIndexKind);
    CodeEnd();
}

void ContentsEntry(TarnlyReader& r) {
    if (SkipTo(r, ' ') != ' ') return;
    int level = TagChar(r);
    if (level < 0 || r.tag.ended) return;
    level -= '1';
    CodeBegin(codes::MarkedTextBegin);
    ParamHexByteUs(level);
    if (SkipTo(r, '"') == '"') QuotedText(r);
    OutByte(kUs);
    CodeEnd();
    CodeBegin(codes::MarkedTextEnd);
    ParamHexByteUs(level);
    CodeEnd();
}

// A cross-reference whose result is the text that follows the tag, up to "<:X~3>".
void ReferenceStart(TarnlyReader& r) {
    if (!OpenRecordFor(r, codes::CrossReference)) return;
    CodeBegin(codes::CrossReference);
    ParamHexByteUs(0);
    ParamHexByteUs(4);
    if (SkipTo(r, ';') == ';') {
        for (int c = TagChar(r); c >= 0 && !r.tag.ended; c = TagChar(r))
            ParamChar(c);
    }
    OutByte(kUs);
    if (!r.tag.ended && !r.tag.error) SkipTag(r);
    r.tag.handled = true;
}

}  // namespace

void IndexTag(TarnlyReader& r) {
    int c = TagChar(r);
    if (c == '8') {
        IndexEntry(r);
    } else if (c == '1') {
        if (TagChar(r) == '1') ContentsEntry(r);
    } else if (c == '3') {
        ReferenceStart(r);
    } else if (c == '~') {
        if (TagChar(r) == '3') CloseRecord(r, codes::CrossReference);
    }
}

void BookmarkTag(TarnlyReader& r) {
    ReadTagParams(r);
    std::string name = r.tag.params;
    if (name.find(',') != std::string::npos && name.find(';') != std::string::npos) return;
    int kind = 1;
    if (!name.empty() && name[0] == '~') {
        kind = 2;
        name.erase(0, 1);
    }
    CodeBegin(codes::CrossReference);
    ParamHexByteUs(kind);
    ParamDecWord(1);
    OutEscapedText(name, false);
    ParamDecWord(4);
    CodeEnd();
}

}  // namespace pvx::tarnly
