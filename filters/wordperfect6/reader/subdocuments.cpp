// Headers, footers, footnotes and endnotes: their text lies in a packet, streamed between
// their begin and end records inside a saved copy of the formatting state.
#include <memory>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "pvx/warnings.h"
#include "reader/fonts.h"
#include "reader/function_record.h"
#include "reader/handlers.h"
#include "reader/packet_stream.h"
#include "reader/text_loop.h"

namespace pvx::wp6 {
namespace {

constexpr char kSubdocumentInParts[] =
    "a header, footer or note of the document is damaged; some of its text was left out";
constexpr int kFooterBit = 0x02;
constexpr int kNoHeaderBit = 0x04;
constexpr int kEndnote = 2;

// The occurrence a header or footer function names, as the selection's bits.
int OccurrenceOf(int byte) {
    switch (byte & 0x03) {
        case 3:
            return 4;
        case 1:
            return 8;
        case 2:
            return 16;
        default:
            return 0;
    }
}

int DiscontinuedOf(int subgroup) {
    switch (subgroup) {
        case 0:
            return 32;
        case 1:
            return 2;
        case 2:
            return 16;
        case 3:
            return 1;
        default:
            return -1;
    }
}

// The header of a sub-document packet: its count and the length of its header. False when
// the text cannot be found (the run's warning flag is set then).
bool EnterSubdocumentText() {
    const int32_t count = ReadWp6Int16();
    const int64_t length = ReadWp6Int32();
    if (count > 1) Warn(kExitWarningPartial, kSubdocumentInParts);
    if (count == -1 || length < 6) {
        Warn(kExitWarningPartial, kSubdocumentInParts);
        return false;
    }
    SkipWp6Bytes(length - 6);
    return true;
}

// A sub-document's text in a copy of the state that starts from the document's initial font;
// the state comes back afterwards. `around` runs with true before the text and with false
// after it (its alignment closed), before the state comes back.
template <typename Around>
void StreamSubdocument(Wp6Reader& r, Around&& around) {
    auto saved = std::make_unique<DocumentState>(r.state);
    ResetCharacterState(r, r.state);
    around(true);
    Wp6SubdocumentText(r);
    CloseLineAlignment(r);
    around(false);
    r.state = *saved;
}

void WriteMarginsAfter(Wp6Reader& r, bool footer) {
    DocumentState& s = r.state;
    if (footer) {
        if (s.footer_lines == 0) s.footer_lines = 1;
        DecRecord(codes::BottomMargin,
                  {s.bottom_margin / 240 + s.footer_distance / 240 + s.footer_lines,
                   s.footer_lines * 240 + s.bottom_margin + s.footer_distance});
    } else {
        if (s.header_lines == 0) s.header_lines = 1;
        const int32_t t = s.header_distance / 240 + s.top_margin / 240 + s.header_lines;
        DecRecord(codes::TopMargin,
                  {t, t, s.header_lines * 240 + s.header_distance + s.top_margin});
    }
}

}  // namespace

int HandleHeaderFooter(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    const int s = f->subgroup();
    if ((s & kNoHeaderBit) != 0) return 0;
    const int occurrence = OccurrenceOf(f->Byte(0).value_or(0));
    const Wp6QueuedPacket* found = FindQueuedPacket(r, f->PrefixId(0));
    if (found == nullptr) {
        const int which = DiscontinuedOf(s);
        if (which == -1) return 0;
        CodeBegin(codes::HeaderFooterDiscontinue);
        ParamHexByteUs(which);
        CodeEnd();
        return 0;
    }
    const Wp6QueuedPacket p = *found;
    PacketScope scope(r, p.offset, p.size);
    if (!scope.open() || !EnterSubdocumentText()) return 0;
    const bool footer = (s & kFooterBit) != 0;
    StreamSubdocument(r, [&](bool begin) {
        const DocumentState& st = r.state;
        if (begin) {
            const int32_t right = st.page_width - st.right_margin;
            CodeBegin(footer ? codes::FooterBegin : codes::HeaderBegin);
            ParamHexByteUs(0);
            for (int32_t v :
                 {2, (st.left_margin + 72) / 144, (right + 72) / 144, 1, 3, st.left_margin, right})
                ParamDecWord(v);
            CodeEnd();
            return;
        }
        CodeBegin(codes::HeaderFooterEnd);
        ParamDecWord(2);
        ParamHexByteUs(s | occurrence);
        ParamDecWord(0);
        ParamDecWord(0);
        CodeEnd();
        WriteMarginsAfter(r, footer);
    });
    return 0;
}

int HandleNote(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    const int s = f->subgroup();
    const Wp6QueuedPacket* found = FindQueuedPacket(r, f->PrefixId(0));
    if (found == nullptr) return 0;
    const Wp6QueuedPacket p = *found;
    PacketScope scope(r, p.offset, p.size);
    if (!scope.open() || !EnterSubdocumentText()) return 0;
    int32_t& counter = s == kEndnote ? r.endnote_counter : r.footnote_counter;
    const int32_t number = counter++;
    StreamSubdocument(r, [&](bool begin) {
        if (!begin) {
            CodeBare(codes::FootnoteEnd);
            return;
        }
        CodeBegin(codes::FootnoteBegin);
        for (int32_t v : {s, (number >> 8) & 0xFF, number & 0xFF, 0, 1, 1, 0x36, 1, 0xFF})
            ParamHexByteUs(v);
        ParamDecWord(10);
        ParamDecWord(74);
        ParamHexByteUs(0x8D);
        CodeEnd();
    });
    return 0;
}

}  // namespace pvx::wp6
