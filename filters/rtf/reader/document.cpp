#include <memory>
#include <string>

#include "pvx/runtime.h"
#include "pvx/tabs.h"
#include "pvx/warnings.h"
#include "reader/main_loop.h"
#include "reader/output_hold.h"
#include "reader/pending.h"
#include "reader/record_out.h"
#include "reader/rtf_reader.h"
#include "reader/tokenizer.h"
#include "shared/rtf_keywords.h"
#include "shared/rtf_redirect.h"

namespace pvx {
namespace {

using rtf::RtfReader;

constexpr char kFormatDescription[] = "Rich Text Format (RTF)";
constexpr int kStreamBuffer = 4096;
constexpr int kSignatureLookahead = 10;

// The document begins with "{\rtf" in any case; line ends among the first bytes do not
// count. The bytes looked at are given back exactly as they came, line ends included.
bool HasRtfSignature() {
    int bytes[kSignatureLookahead];
    int count = 0;
    while (count < kSignatureLookahead) {
        int c = InByte();
        if (c == -1) break;
        bytes[count++] = c;
    }
    char seen[5];
    int letters = 0;
    for (int i = 0; i < count && letters < 5; ++i) {
        if (!rtf::IsLineEnd(bytes[i])) seen[letters++] = static_cast<char>(bytes[i]);
    }
    for (int i = count - 1; i >= 0; --i)
        UnreadByte(bytes[i]);
    auto folded = [&](int i) { return seen[i] | 0x20; };
    return letters == 5 && seen[0] == '{' && seen[1] == '\\' && folded(2) == 'r' &&
           folded(3) == 't' && folded(4) == 'f';
}

// The version code may name the font-map file ("xf<name>" or "xyf<name>") and ask for input
// level 2 (a leading "2").
void TakeVersionCode(RtfReader& r, const std::string& code) {
    auto is_f = [&](size_t i) { return code.size() > i && (code[i] | 0x20) == 'f'; };
    if (is_f(1))
        r.font_map_name = code.substr(2);
    else if (is_f(2))
        r.font_map_name = code.substr(3);
    if (!code.empty() && code[0] == '2') r.input_level = 2;
}

}  // namespace

int RtfToIntermediate(int argc, char** argv) {
    ParseOptions(argc > 2 ? argc - 2 : 0, argc > 2 ? argv + 2 : argv + argc);
    const char* source = argc > 1 ? argv[1] : nullptr;
    if (int check = CheckFormatName(source, kFormatDescription); check != 0) return check;
    ProgressInit(source != nullptr ? FileSizeByName(source) : 0,
                 static_cast<int>(Options().option_word & kOptAlways), 1);
    ResetRtfRedirects();
    if (source == nullptr || *source == '\0') AbortConverter(kExitCannotOpen);
    FileHandle in = FileOpenMode(source, 1);
    if (in == kNoFile) AbortConverter(kExitCannotOpen);
    FileHandle out = FileOpenMode(Options().intermediate_name.c_str(), 2);
    if (out == kNoFile) AbortConverter(kExitCannotCreate);
    if (StreamOpen(in, out, kStreamBuffer) != 0) AbortConverter(kExitNoMemory);

    // The reader's state is large for a converter thread's stack.
    auto reader = std::make_unique<RtfReader>();
    RtfReader& r = *reader;
    r.source_path = source;
    Tabs().twips = 1;
    if (!HasRtfSignature()) AbortConverter(kExitWrongFormat);
    TakeVersionCode(r, Options().version_code);

    rtf::DecRecord(codes::SourceFilterId, {19});
    rtf::BeginOutputHold(r);
    SortRtfKeywords(0);
    if (int code = rtf::WriteInitialPageCodes(r); code != 0) AbortConverter(code);
    InitDocumentDefaults(r.doc);
    rtf::MarkPending(r, rtf::pending::kAttributes);
    rtf::RunMainLoop(r);
    // A document ends with the brace that closes its outermost group. Input that stops with
    // groups still open was cut off (inside a control word, an escape or \bin data alike):
    // what was read is kept and the run says the input is damaged.
    if (r.doc.group_depth > 0) Warn(kExitWarningDamaged, why::kInputEndsEarly);
    rtf::FinishDocument(r);

    Tabs().twips = 0;
    ProgressDone();
    StreamClose();
    FileClose(in);
    FileClose(out);
    int recorded = RecordedExitCode();
    ExitConverter(IsWarning(recorded) ? recorded : kExitSuccess);
}

}  // namespace pvx
