// Style definitions as style packets (type 0x30) holding the functions written for their
// start and end codes; styled ranges as functions of the style group (0xDD); generated-text
// markers with their list definition packets (type 0x0B).
#include <algorithm>
#include <cstdio>
#include <string>

#include "pvx/catalogue.h"
#include "pvx/exit_code.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "shared/wp6_file.h"
#include "writer/handlers.h"
#include "writer/lookahead.h"
#include "writer/output.h"
#include "writer/prefix.h"
#include "writer/subdocuments.h"
#include "writer/writer_run.h"

namespace pvx::wp6::writer {

namespace {

namespace c = codes;

constexpr size_t kNameMax = 255;
constexpr size_t kShortName = 8;
constexpr char kStrayStyleEnd[] = "a style definition ended that was never begun";
// How far a range's end looks for the start of the next range.
constexpr size_t kResumeLookahead = 512;

StyleEntry* FindStyleByNumber(int32_t number) {
    for (StyleEntry& s : W().styles)
        if (s.number == number) return &s;
    return nullptr;
}

void BeginDefinition() {
    Run& w = W();
    std::string name = ReadTextParam(kNameMax);
    const int32_t number = ReadDec();
    if (name.size() > kShortName) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%03d", static_cast<int>(w.rename_counter));
        name = name.substr(0, kShortName) + std::string(digits).substr(0, 3);
        ++w.rename_counter;
    }
    // One definition at a time; a number defined before keeps its first definition.
    if (w.defining_style || FindStyleByNumber(number) != nullptr) {
        CodeSkip();
        return;
    }
    if (!OpenDiversion(DiversionKind::StyleStart)) ExitWp6Writer(kExitNoMemory);
    w.defining_style = true;
    w.style_name = name;
    w.style_number = number;
    w.style_start_queue = -1;
    // The definition's closing RS ends it, whether or not the end codes came.
    PushWrapper(c::NamedFormatDefinition);
}

void SwitchToEndCodes() {
    Run& w = W();
    CodeSkip();
    if (!w.defining_style) return;
    const int i = FindDiversion(DiversionKind::StyleStart);
    if (i < 0) return;
    int32_t count = 0;
    w.style_start_queue = EndDiversion(i, &count, true);
    if (!OpenDiversion(DiversionKind::StyleEnd)) ExitWp6Writer(kExitNoMemory);
}

void StyleFunction(int subgroup, int flags, const StyleEntry& s, int value) {
    Bytes b;
    b.U8(1).U16(s.index).U16(value).U16(0xFFFF);
    if (subgroup == 4) b.U8(0xFF);
    WriteFunction(0xDD, subgroup, flags, b);
}

void ZeroFunction(int group, int subgroup, int flags, int length) {
    Bytes b;
    for (int i = 0; i < length; ++i)
        b.U8(0);
    WriteFunction(group, subgroup, flags, b);
}

}  // namespace

const StyleEntry* FindStyleByName(const std::string& name) {
    for (const StyleEntry& s : W().styles)
        if (s.name == name) return &s;
    return nullptr;
}

void EndStyleDefinition() {
    Run& w = W();
    if (!w.defining_style) return;
    w.defining_style = false;
    int i = FindDiversion(DiversionKind::StyleEnd);
    const int start = FindDiversion(DiversionKind::StyleStart);
    if (start > i) i = start;
    int end_queue = -1;
    int start_queue = w.style_start_queue;
    w.style_start_queue = -1;
    if (i >= 0) {
        int32_t count = 0;
        const int q = EndDiversion(i, &count);
        if (i == start) {
            start_queue = q;
        } else {
            end_queue = q;
        }
    }
    const int32_t start_length = start_queue >= 0 ? std::max(QueueLength(start_queue), 0) : 0;
    const int32_t end_length = end_queue >= 0 ? std::max(QueueLength(end_queue), 0) : 0;
    auto free_queues = [&] {
        if (start_queue >= 0) QueueFree(start_queue);
        if (end_queue >= 0) QueueFree(end_queue);
    };
    if (start_length == 0 && end_length == 0) {
        free_queues();
        return;
    }
    StyleEntry entry;
    entry.name = w.style_name;
    entry.number = w.style_number;
    entry.index = NextPacketIndex();
    w.styles.push_back(entry);
    const int n = 2 * static_cast<int>(entry.name.size()) + 2;
    Bytes b;
    b.U16(1).U16(0).U16(4).U32(static_cast<uint32_t>(n + 34)).U32(0);
    b.U32(static_cast<uint32_t>(start_length)).U32(static_cast<uint32_t>(end_length));
    b.U32(0).U8(3).U8(0x14).U16(0xFFFF).U16(n + 32);
    b.Chars(entry.name).U32(0);
    AddPacketOfParts(0x0B, packet::kStyle, 1, b.data(), {start_queue, end_queue});
    free_queues();
}

void HandleStyleDefinition(int code) {
    if (code == c::NamedFormatDefinition) {
        BeginDefinition();
        return;
    }
    if (code == c::NamedFormatOffCodes) {
        SwitchToEndCodes();
        return;
    }
    SkipToCodeEnd();
    if (!W().defining_style) {
        NoteWarning(kExitWarningDamaged, kStrayStyleEnd);
        return;
    }
    EndStyleDefinition();
}

// Whether the range that ends here is followed at once (its end codes and NamedFormatCodesEnd
// between, and the end of a note, but no text) by a range of the same style that is not a character
// style. WordPerfect ends a paragraph where a paragraph style ends, so ending and starting it again
// would split the paragraph.
bool SameStyleResumes(int32_t number) {
    // At a paragraph's end each paragraph keeps a range of its own.
    const int last = OutUnbyte();
    if (last == -1) return false;
    OutByte(last);
    if (last == 0xCC) return false;
    ReadAhead ahead(kResumeLookahead);
    for (;;) {
        if (ahead.Get() != kEsc) return false;
        const int code = ahead.Code();
        if (code == -1) return false;
        ahead.SkipRecord();
        if (code == c::NamedFormatCodesEnd) break;
    }
    // A range that ends with a note's text begins again behind the note.
    int following = ahead.Get() == kEsc ? ahead.Code() : -1;
    if (following == c::FootnoteEnd) {
        ahead.SkipRecord();
        following = ahead.Get() == kEsc ? ahead.Code() : -1;
    }
    if (following != c::NamedFormatBegin) return false;
    ahead.Text(kNameMax);
    const std::vector<uint8_t> next = ahead.Text(kShortName);
    const std::vector<uint8_t> kind = ahead.Text(kShortName);
    return std::string(next.begin(), next.end()) == std::to_string(number) &&
           std::string(kind.begin(), kind.end()) != "1";
}

void HandleStyleRange(int code) {
    Run& w = W();
    ReadTextParam(kNameMax);
    const int32_t number = ReadDec();
    const int32_t kind = ReadDec();
    CodeSkip();
    const int last = w.last_range_code;
    w.last_range_code = code;
    if (code == c::NamedFormatBegin) {
        w.range_number = number;
        w.range_kind = kind;
        if (kind == 1) return;
        if (++w.style_nesting > 1) return;
        if (w.style_resumes) return;
        if (StyleEntry* s = FindStyleByNumber(number)) {
            ++s->uses;
            StyleFunction(4, 0x82, *s, 3);
            w.style_open = true;
        }
        return;
    }
    if (code == c::NamedFormatEnd) {
        w.range_number = number;
        w.range_kind = kind;
        if (kind == 1) return;
        if (w.style_nesting > 0) --w.style_nesting;
        if (w.style_nesting > 0 || !w.style_open) return;
        if (SameStyleResumes(number)) {
            w.style_resumes = true;
            return;
        }
        if (const StyleEntry* s = FindStyleByNumber(number)) StyleFunction(8, 0x83, *s, 2);
        return;
    }
    // NamedFormatCodesEnd carries no name, number or kind of its own.
    if (w.range_kind == 1 || w.style_nesting > 1) return;
    if (w.style_nesting == 1 && last == c::NamedFormatEnd) return;
    if (w.style_resumes) {
        // The end's codes end changes nothing; the next range's start ends the resumption.
        if (last == c::NamedFormatBegin) w.style_resumes = false;
        return;
    }
    const StyleEntry* s = FindStyleByNumber(w.range_number);
    if (s == nullptr) return;
    if (last == c::NamedFormatBegin) {
        ZeroFunction(0xDD, 5, 3, 3);
        StyleFunction(6, 0x82, *s, 2);
        ZeroFunction(0xDD, 7, 3, 3);
        w.style_open = true;
    } else if (last == c::NamedFormatEnd && w.style_open) {
        ZeroFunction(0xDD, 9, 3, 2);
        if (CodeIs(c::HardReturn) != 0) {
            OutByte(0xCC);
            if (w.state.right_indent != 0) WriteRightIndent(0);
        }
        w.style_open = false;
    }
}

void HandleGeneratedText(int code) {
    Run& w = W();
    if (code != c::GeneratedTextBegin) {
        CodeSkip();
        if (code == c::GeneratedTextEnd) {
            Bytes b;
            b.U16(2).U16(0);
            WriteFunction(0xD3, 9, 1, b);
        }
        return;
    }
    const int kind = ReadDec();
    static constexpr int kKindBytes[4] = {0, 2, 3, 1};
    Bytes f;
    f.U8(1).U16(NextPacketIndex()).U16(1).U8(kind >= 0 && kind < 4 ? kKindBytes[kind] : 0);
    WriteFunction(0xD3, 22, 0x80, f);
    Bytes p;
    int flags = 9;
    if (kind == 1) {
        p.U16(4);
        for (int i = 0; i < 8; ++i)
            p.U8(0);
        p.U8(2).U8(4).U8(2).U16(0);
    } else if (kind == 2) {
        ++w.header_footer_uses;
        p.U16(2).U16(w.header_footer_style).U16(0).U8(4).U8(4).U8(2).U16(0);
    } else if (kind == 3) {
        ReadDec();
        const std::string text = ReadTextParam(kNameMax);
        ++w.header_footer_uses;
        p.U16(3).U16(w.header_footer_style).U16(0).U16(0).U8(1).U8(4).U8(0).Chars(text).U16(0);
    } else {
        flags = 5;
        p.U16(6);
        for (int i = 0; i < 12; ++i)
            p.U8(0);
        p.U8(0).U8(4).U8(4).U8(4).U8(4).U8(4).U8(0).U16(0);
    }
    AddWp6Packet(flags, packet::kGeneratedText, 1, p);
    Bytes b;
    b.U16(2).U16(0);
    WriteFunction(0xD3, 8, 1, b);
    CodeSkip();
}

}  // namespace pvx::wp6::writer
