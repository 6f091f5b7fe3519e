// Marks for contents, indexes, authorities and lists; cross-references and includes; comments
// from hidden text; strike-out for deleted text; the 6.1 paragraph border with text.
#include <algorithm>
#include <string>
#include <vector>

#include "pvx/catalogue.h"
#include "pvx/exit_code.h"
#include "pvx/options.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "shared/wp6_file.h"
#include "writer/dispatch.h"
#include "writer/fonts.h"
#include "writer/handlers.h"
#include "writer/lookahead.h"
#include "writer/output.h"
#include "writer/packets.h"
#include "writer/prefix.h"
#include "writer/subdocuments.h"
#include "writer/writer_run.h"

namespace pvx::wp6::writer {

namespace {

namespace c = codes;

constexpr size_t kTextMax = 255;
constexpr size_t kResultMax = 127;
constexpr size_t kPathMax = 511;
constexpr size_t kBorderTextScan = 64 * 1024;
constexpr int kContentsEntries = 5;

enum class MarkKind { Contents, Index, Authorities, List, None };

// The blocks are tested in rising order, so each test needs only its upper bound: 0x25 fails the
// first and is an index mark. A negative number would pass as contents, which is why HandleMark
// turns it into 0 first.
MarkKind KindOf(int k) {
    if (k <= 0x1F) return MarkKind::Contents;
    if (k <= 0x3F) return MarkKind::Index;
    if (k <= 0x4F) return MarkKind::Authorities;
    if (k <= 0x5F) return MarkKind::List;
    return MarkKind::None;
}

void Hidden(bool on) {
    Bytes b;
    b.U16(0);
    WriteFunction(0xD4, on ? 0x42 : 0x43, 1, b);
}

void ContentsFunction(int subgroup, int level) {
    Bytes b;
    b.U16(3).U8(level).U8(0).U8(0);
    WriteFunction(0xD4, subgroup, 1, b);
}

// The length counts the bytes after it, two for each character and two for the terminator: a
// three-character name gives 8.
void ListFunction(int subgroup, const std::string& name) {
    Bytes b;
    b.U16(2 * (static_cast<int>(name.size()) + 1)).Chars(name).U16(0);
    WriteFunction(0xD4, subgroup, 1, b);
}

// A function whose one prefix ID names the packet added next.
void NamingFunction(int subgroup) {
    // Call this immediately before the packet is added: another packet in between would take the
    // index written here.
    Bytes b;
    b.U8(1).U16(NextPacketIndex()).U16(0);
    WriteFunction(0xD4, subgroup, 0x80, b);
}

void BeginMark(int k) {
    Run& w = W();
    switch (KindOf(k)) {
        case MarkKind::Contents: {
            int level = std::min(k, 4);
            std::string entry;
            if (level > 0) {
                entry = ReadTextParam(kTextMax);
            } else {
                // Number 0 brings a list of texts that stops at an empty one or after five. The
                // last text read becomes the entry, and only a full five gives level 4; fewer
                // leave level 0.
                int found = 0;
                level = 0;
                for (;;) {
                    const std::string text = ReadTextParam(kTextMax);
                    if (text.empty()) break;
                    entry = text;
                    if (++found == kContentsEntries) {
                        level = 4;
                        break;
                    }
                }
                // EndMark sees only the mark number, so the level found here is kept for it to use
                // in the matching end function.
                w.contents_level = level;
            }
            SkipToCodeEnd();
            // The entry goes into the document as hidden text, and mark_hidden tells EndMark to
            // close it. An empty entry opens nothing, so there is nothing to close.
            if (!entry.empty()) {
                Hidden(true);
                w.mark_hidden = true;
            }
            ContentsFunction(0x0A, level);
            for (unsigned char ch : entry)
                PutTextByte(ch);
            return;
        }
        case MarkKind::Index: {
            const std::string heading = ReadTextParam(kTextMax);
            const std::string sub = ReadTextParam(kTextMax);
            SkipToCodeEnd();
            // The size is 4 plus 2 * (length + 1) for each text present, and the resize below fits
            // the data to it. Heading "ab" with sub "c" gives 14, so the 12 bytes written gain two
            // zeros; with both texts empty the 6 bytes written are cut to 4.
            size_t size = 4;
            for (const std::string* t : {&heading, &sub})
                if (!t->empty()) size += 2 * (t->size() + 1);
            NamingFunction(6);
            Bytes b;
            b.U16(0).Chars(heading).U16(0).Chars(sub).U16(0);
            b.data().resize(size, 0);
            AddWp6Packet(0x0B, packet::kMarkedTextE, 1, b);
            return;
        }
        case MarkKind::Authorities: {
            const std::string text = ReadTextParam(kTextMax);
            SkipToCodeEnd();
            NamingFunction(7);
            Bytes b;
            b.Chars(text).U16(0);
            AddWp6Packet(0, packet::kMarkedTextD, 1, b);
            return;
        }
        case MarkKind::List: {
            w.list_name = ReadTextParam(kTextMax);
            SkipToCodeEnd();
            if (!w.list_name.empty()) {
                Hidden(true);
                w.mark_hidden = true;
            }
            ListFunction(0x0C, w.list_name);
            return;
        }
        case MarkKind::None:
            SkipToCodeEnd();
            return;
    }
}

void EndMark(int k) {
    Run& w = W();
    SkipToCodeEnd();
    switch (KindOf(k)) {
        case MarkKind::Contents: {
            int level = std::min(k, 4);
            // -1 means that BeginMark kept no level, and k itself gives it. Putting -1 back keeps
            // this level from reaching a later mark.
            if (w.contents_level != -1) {
                level = w.contents_level;
                w.contents_level = -1;
            }
            ContentsFunction(0x0B, std::max(level, 0));
            break;
        }
        case MarkKind::List:
            ListFunction(0x0D, w.list_name);
            w.list_name.clear();
            break;
        // Index and authorities marks are complete once their begin record is handled, so their
        // end writes nothing and does not reach the closing of hidden text.
        default:
            return;
    }
    if (w.mark_hidden) {
        Hidden(false);
        w.mark_hidden = false;
    }
}

// What ScanBorderText finds in the text of a bordered paragraph.
struct BorderText {
    int red = 0;
    int green = 0;
    int blue = 0;
    int count = 0;
    uint32_t attributes = 0;
};

// One attribute with the codes that switch it and its bit, placed so that the caller's
// multiplication by 32 moves it five places up: bit 10 lands on bit 15, the last that fits the
// 16-bit field.
struct AttributeBit {
    int on;
    int off;
    uint32_t bit;
};
constexpr AttributeBit kBorderAttributes[] = {
    {c::OutlineOn, c::OutlineOff, 1u << 2},
    {c::ItalicOn, c::ItalicOff, 1u << 3},
    {c::ShadowOn, c::ShadowOff, 1u << 4},
    {c::RedlineOn, c::RedlineOff, 1u << 5},
    {c::DoubleUnderlineOn, c::DoubleUnderlineOff, 1u << 6},
    {c::BoldOn, c::BoldOff, 1u << 7},
    {c::StrikeoutOn, c::StrikeoutOff, 1u << 8},
    {c::UnderlineOn, c::UnderlineOff, 1u << 9},
    {c::SmallCapsOn, c::SmallCapsOff, 1u << 10},
};

// Bytes that are not digits are passed over, so "1a2" gives 12 and an empty text 0. Capping at
// 0xFFFF on each step keeps a long run of digits from overflowing.
int DecimalOf(const std::vector<uint8_t>& text) {
    int v = 0;
    for (uint8_t ch : text) {
        if (ch >= '0' && ch <= '9') v = std::min(v * 10 + (ch - '0'), 0xFFFF);
    }
    return v;
}

// Reads the bordered text up to the closing record: its colour, attributes and number of
// non-blank characters. The codes in between and the closing record are consumed; the text
// is given back for the main loop. Without a closing record within reach nothing is
// consumed and the record stays zero.
BorderText ScanBorderText() {
    BorderText t;
    std::vector<uint8_t> text;
    bool closed = false;
    {
        ReadAhead scan(kBorderTextScan);
        for (;;) {
            const int b = scan.Get();
            if (b == -1) break;
            if (b != kEsc) {
                text.push_back(static_cast<uint8_t>(b));
                if (b != ' ') ++t.count;
                continue;
            }
            const int code = scan.Code();
            if (code == -1) continue;
            if (code == c::WpParagraphGroup23) {
                scan.SkipRecord();
                closed = true;
                break;
            }
            // Only codes before the first character count towards colour and attributes; even a
            // space ends this phase, and a later change within the text is dropped.
            if (text.empty()) {
                if (code == c::ColorOn) {
                    scan.Text(15);
                    t.red = DecimalOf(scan.Text(15));
                    t.green = DecimalOf(scan.Text(15));
                    t.blue = DecimalOf(scan.Text(15));
                }
                for (const AttributeBit& a : kBorderAttributes) {
                    if (code == a.on) t.attributes |= a.bit;
                    if (code == a.off) t.attributes &= ~a.bit;
                }
            }
            scan.SkipRecord();
        }
        if (closed) scan.Keep();
    }
    if (!closed) return BorderText{};
    // The last byte goes back first, because the byte pushed back last is the next one read.
    for (size_t i = text.size(); i-- > 0;)
        UnreadByte(text[i]);
    return t;
}

}  // namespace

void HandleMark(int code) {
    Run& w = W();
    if (code == c::MarkedTextBegin) {
        // Only the outermost pair is written. For begin, begin, end, end the depth runs 1, 2, 1,
        // 0: the second begin and the first end are skipped. An end with no begin keeps the depth
        // at 0 and is still passed to EndMark.
        if (++w.mark_nesting > 1) {
            CodeSkip();
            return;
        }
    } else {
        w.mark_nesting = std::max(w.mark_nesting - 1, 0);
        if (w.mark_nesting > 0) {
            CodeSkip();
            return;
        }
    }
    int k = ReadHex();
    if (k < 0) k = 0;
    if (code == c::MarkedTextBegin) {
        BeginMark(k);
    } else {
        EndMark(k);
    }
}

void HandleCrossReference(int /*code*/) {
    Run& w = W();
    const int k = ReadHex();
    int what = ReadDec();
    const std::string name = ReadTextParam(kTextMax);
    const std::string result = ReadTextParam(kResultMax);
    CodeSkip();
    if (what == 11 && k >= 1 && k <= 3) what = 9;
    if (what == 9) {
        const int r = AddLeadTextPacket(name, k != 3);
        Bytes b;
        b.U8(1).U16(r);
        while (b.size() < 13)
            b.U8(0);
        WriteFunction(0xD4, 0x25, 0x80, b);
        return;
    }
    if (what == 11) {
        Bytes zero;
        zero.U16(0);
        if (k == 0 || k == 4) {
            const int t = AddPlainTextPacket(name);
            Bytes b;
            b.U8(2).U16(0).U16(t).U16(1).U8(1);
            WriteFunction(0xD4, 0x34, 0x82, b);
            WriteFunction(0xD4, 0x35, 2, zero);
        } else if (k == 5) {
            WriteFunction(0xD4, 0x36, 2, zero);
            WriteFunction(0xD4, 0x37, 2, zero);
        }
        return;
    }
    if (k == 0 || k == 1) {
        // k 1 leaves a reference pending and k 2 ends it; until then further records with k 0 or 1
        // write nothing, so the target is not named again.
        if (w.pending_reference) return;
        int s = 0x0C;
        if (what == 0) s = 4;
        if (what == 2) s = 0x0E;
        if (what == 3) s = 0x10;
        if (what == 4) s = 2;
        // The functions name the reference's target, as WordPerfect reads them (the number
        // it shows is the stream's text, where a reader gives it as text).
        Bytes b;
        b.U16(2 * static_cast<int>(name.size()) + 2).Chars(name).U16(0);
        WriteFunction(0xD5, s, 3, b);
        WriteFunction(0xD5, s + 1, 3, b);
        if (k == 1) w.pending_reference = true;
    } else if (k == 2) {
        w.pending_reference = false;
    } else if (k == 3) {
        NamingFunction(8);
        Bytes b;
        b.Chars(name).U16(0);
        AddWp6Packet(6, packet::kCrossReference, 1, b);
    }
}

void HandleIncludeFile(int /*code*/) {
    Run& w = W();
    const std::string name = ReadTextParam(kTextMax);
    const int kind = ReadDec();
    SkipToCodeEnd();
    if (kind == 0 || kind == 1) {
        std::string path;
        if (OutputFilePath(w.document_name.c_str(), name.c_str(), path) != 0) return;
        if (path.size() > kPathMax) path.resize(kPathMax);
        const int k = AddTextPacket(3, 0, path);
        Bytes b;
        if (kind == 0) {
            b.U8(1).U16(k).U16(2).U16(w.subdocument_value);
            WriteFunction(0xD4, 9, 0x80, b);
        } else {
            b.U8(3).U16(k).U16(0).U16(0).U16(3).U16(w.subdocument_value).U8(1);
            WriteFunction(0xD4, 0x0E, 0x81, b);
        }
        // The value from HandleSubdocumentInfo serves one include and is then cleared; the packet
        // index is kept because a following kind 2 record names the same packet in its function.
        w.subdocument_value = 0;
        w.last_subdocument = k;
    } else if (kind == 2) {
        Bytes b;
        b.U8(1).U16(w.last_subdocument).U16(3).U16(w.subdocument_value).U8(1);
        WriteFunction(0xD4, 0x0F, 0x81, b);
    }
}

void HandleSubdocumentInfo(int /*code*/) {
    W().subdocument_value = ReadDec();
    SkipToCodeEnd();
}

// The opening call diverts the text that follows into a comment and registers the wrapper; the
// call with kEndMarker hands over to EndComment, which turns the diversion into packets.
void HandleHiddenText(int code) {
    if (code == kEndMarker) {
        SkipToCodeEnd();
        EndComment();
        return;
    }
    if (!OpenDiversion(DiversionKind::Comment)) ExitWp6Writer(kExitNoMemory);
    PushWrapper(c::HiddenText);
}

void EndComment() {
    const int i = FindDiversion(DiversionKind::Comment);
    if (i < 0) {
        NoteBadNesting();
        return;
    }
    int32_t count = 0;
    const int queue = EndDiversion(i, &count);
    // Order matters: the subdocument packet is made from the queue before the queue is freed, and
    // its index x goes into the hidden text packet. NextPacketIndex is asked only after that, so
    // it names the hidden text packet and not the subdocument.
    const int x = AddSubdocumentPacket(queue);
    if (queue >= 0) QueueFree(queue);
    const int comment = NextPacketIndex();
    Bytes p;
    p.U16(1).U16(x);
    while (p.size() < 23)
        p.U8(0);
    AddWp6Packet(5, packet::kHiddenText, 1, p);
    Bytes b;
    b.U8(1).U16(comment).U16(0);
    WriteFunction(0xD4, 0x1D, 0x80, b);
}

void HandleDeletedText(int code) {
    if (code == kEndMarker) {
        SkipToCodeEnd();
        OutByte(0xF3);
        OutByte(13);
        OutByte(0xF3);
        return;
    }
    OutByte(0xF2);
    OutByte(13);
    OutByte(0xF2);
    PushWrapper(c::DeletedText);
}

void HandleParagraphGroup23(int /*code*/) {
    Run& w = W();
    if (w.version != 2) {
        CodeSkip();
        return;
    }
    const int p = ReadDec();
    if (p == 0) {
        CodeSkip();
        return;
    }
    int a = ReadDec();
    int b = ReadDec();
    const int cc = std::clamp(ReadDec(), 0, 100);
    const int d = std::clamp(ReadDec(), 0, 100);
    const int e = ReadHex();
    CodeSkip();
    // A missing parameter arrives as -1; replacing it keeps the divisions and remainders below on
    // values from 0 up.
    if (a < 0) a = 1;
    if (b < 0) b = 0;
    // This must follow CodeSkip, since the scan has to begin at the first byte after this record.
    const BorderText t = ScanBorderText();
    FontNode times;
    times.face = "Times New Roman";
    times.family = 0;
    times.charset = 0;
    times.pitch = 0;
    times.size = 0;
    const int font = w.fonts[static_cast<size_t>(FindOrAddFontNode(times))].index;
    Bytes data;
    data.U8(3).U16(font);
    if (e > 0) {
        FrameDescription frame;
        // AddBorderStylePacket takes a negative spacing as 240 twips, so all four sides are set to
        // 0 explicitly.
        frame.spacing[0] = frame.spacing[1] = frame.spacing[2] = frame.spacing[3] = 0;
        frame.border_word = e & 0xFFFF;
        data.U16(AddBorderStylePacket(frame, 0));
    } else {
        data.U16(0);
    }
    data.U16(d != 0 ? AddFillStylePacket(d) : 0);
    data.U16(30).U8(t.count).U16(static_cast<int>(t.attributes * 32));
    data.U16(static_cast<int>(t.attributes * 32)).U16(0).U16(0);
    data.U8(t.red).U8(t.green).U8(t.blue).U8(100);
    // Hundredths are split into a fraction in about 65536ths and a whole part: 150 gives 50 * 655
    // = 32750 and 1. The percentage cc is scaled alike, except that 100 is written as 0xFFFF,
    // since 65500 would fall short of full.
    data.U16((a % 100) * 655).U16(a / 100).U16((b % 100) * 655).U16(b / 100);
    data.U16(0).U16(cc == 100 ? 0xFFFF : cc * 655).U8(0).U16(2).U16(0);
    WriteFunction(0xD3, 0x17, 0, data);
}

}  // namespace pvx::wp6::writer
