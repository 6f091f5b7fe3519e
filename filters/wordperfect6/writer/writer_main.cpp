/*
 * Converts the intermediate stream into the finished document. Text bytes and codes are read in
 * one loop; codes go to their handlers, and what they write collects in a body queue while packets
 * are gathered separately. Only when the stream is used up is the header written to the target,
 * with the body copied after it. The state is shared through the run record, and both failures and
 * the normal end leave through ExitWp6Writer.
 */
#include "writer/writer_main.h"

#include <string>

#include "pvx/catalogue.h"
#include "pvx/exception_list.h"
#include "pvx/exit_code.h"
#include "pvx/files.h"
#include "pvx/format_table.h"
#include "pvx/options.h"
#include "pvx/progress.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "pvx/tabs.h"
#include "pvx/warnings.h"
#include "shared/output_blocks.h"
#include "writer/dispatch.h"
#include "writer/fonts.h"
#include "writer/handlers.h"
#include "writer/packets.h"
#include "writer/prefix.h"
#include "writer/writer_run.h"

namespace pvx::wp6::writer {

namespace {

constexpr int32_t kStreamBuffer = 1024;
// The document area waits in a queue until the prefix is known: it spills in pieces of 32 KB.
constexpr int32_t kBodyQueueSize = 64 << 10;
constexpr char kStrayBytes[] = "the intermediate stream holds control bytes inside its text";
constexpr char kBadNesting[] = "the intermediate stream ends a wrapper that was never opened";

// Marks of unlisted records stand in the document area, where a blank is a character of its
// own and every byte from 0x80 on is a function: blanks go out as the format's space, and
// code letters from the stream that are no printable ASCII are left out.
int PutWp6MarkByte(int byte) {
    if (byte == ' ') {
        OutByte(0x80);
    } else if (byte > ' ' && byte < 0x7F) {
        OutByte(byte);
    }
    return 0;
}

// The first character picks the version and the later ones set flags in either case: "1U" gives
// version 2 with flag_w and flag_u, "0a" gives version 1 with flag_a. An empty code gives version
// 1 and no flags.
void ReadVersionCode(const std::string& code) {
    Run& w = W();
    w.version = !code.empty() && code[0] == '1' ? 2 : 1;
    if (w.version == 2) w.flag_w = true;
    for (size_t i = 1; i < code.size(); ++i) {
        const char c = code[i];
        if (c == 'A' || c == 'a') w.flag_a = true;
        if (c == 'U' || c == 'u') w.flag_u = true;
        if (c == 'W' || c == 'w') w.flag_w = true;
    }
}

// Ends the innermost open wrapper. The ends of comments and style definitions take their
// wrapper off the stack themselves, with their diversion.
void CloseOpenWrapper() {
    Run& w = W();
    if (w.context.empty()) {
        NoteWarningReason(kBadNesting);
        ExitWp6Writer(kExitSeparate);
    }
    const int code = w.context.back();
    const size_t open = w.context.size();
    // DeletedText leaves the stack before its handler runs. For the other codes the handler is
    // called first, and the size comparison below pops the wrapper only if the handler has not
    // done so.
    if (code == codes::DeletedText) w.context.pop_back();
    if (CodeHandler handler = FindHandler(code)) handler(kEndMarker);
    if (w.context.size() == open) w.context.pop_back();
}

void StartPackets() {
    Run& w = W();
    AddPlainStylePacket();
    // The index is read just before the packet is added, so each read must stay directly ahead of
    // its own call.
    w.footnote_style = NextPacketIndex();
    AddNoteNumberStylePacket(0);
    w.endnote_style = NextPacketIndex();
    AddNoteNumberStylePacket(1);
    AddHeaderFooterStylePacket();
    for (int style = 1; style <= 8; ++style)
        AddLineStylePacket(style);
    FontNode courier;
    courier.face = "Courier";
    courier.size = 240;
    courier.pitch = 12;
    courier.family = 0;
    courier.charset = 1;
    AddFontNode(courier);
    AddDefaultBoxStyles();
}

// The body's output block must be popped before this runs, or the bytes would go back into the
// queue being read. An empty queue and a failed read both end the copy.
void CopyBodyToOutput(int body) {
    uint8_t buffer[4096];
    for (;;) {
        const int32_t got = QueueGetBytes(body, buffer, sizeof buffer);
        if (got <= 0) return;
        for (int32_t i = 0; i < got; ++i)
            OutByte(buffer[i]);
    }
}

}  // namespace

void Wp6DispatchCode() {
    Run& w = W();
    if (InByte() != kGs) return;
    // The fourth byte stays zero, so the three letters form a terminated string for the exception
    // list.
    char letters[4] = {};
    for (int i = 0; i < 3; ++i) {
        const int b = InByte();
        // A stream that ends inside the code drops it without a warning.
        if (b == -1) return;
        letters[i] = static_cast<char>(b);
    }
    const int code =
        CodePack(static_cast<unsigned char>(letters[0]), static_cast<unsigned char>(letters[1]),
                 static_cast<unsigned char>(letters[2]));
    if (CodeHandler handler = FindHandler(code)) {
        handler(code);
    } else if ((Options().option_word & kOptExceptionList) != 0) {
        ExceptionListNote(w.input, w.target, letters);
    } else {
        CodeSkip();
    }
}

void Wp6WriterLoop() {
    Run& w = W();
    while (!w.stopped) {
        const int b = InByte();
        if (b == -1) return;
        if (b == kEsc) {
            Wp6DispatchCode();
        } else if (b == kRs) {
            // The record end is put back, so it is still in the stream when the wrapper's handler
            // runs; a kUs has been consumed by then.
            UnreadByte(b);
            CloseOpenWrapper();
        } else if (b == kUs) {
            CloseOpenWrapper();
        } else {
            PutTextByte(b);
        }
    }
}

// Printable ASCII goes out, with the blank as 0x80, the hyphen as 0x84 and, under all caps, a to z
// raised to A to Z. Bytes 26 and 127 are dropped silently; others are dropped with a damage
// warning.
void PutTextByte(int b) {
    if (b >= 32 && b <= 126) {
        int out = b;
        if (b == ' ') out = 0x80;
        if (b == '-') out = 0x84;
        if (W().state.all_caps != 0 && b >= 'a' && b <= 'z') out = b - 'a' + 'A';
        OutByte(out);
    } else if (b != 26 && b != 127) {
        NoteWarning(kExitWarningDamaged, kStrayBytes);
    }
}

int WriteWp6Document(int argc, char** argv) {
    ResetRun();
    ResetOutputBlocks();
    Run& w = W();
    ParseOptions(argc - 2, argv + 2);
    w.document_name = argc > 1 && argv[1] != nullptr ? argv[1] : "";
    const std::string version = Options().version_code;
    const char* format =
        !version.empty() && version[0] == '1' ? "WordPerfect 6.1" : "WordPerfect 6.0";
    // Checked before a file is opened, so a refused name ends the run with the target untouched.
    if (int check = CheckFormatName(w.document_name.c_str(), format); check != 0) {
        ExitWp6Writer(check);
    }
    ReadVersionCode(version);
    const char* intermediate = Options().intermediate_name.c_str();
    ProgressInit(FileSizeByName(intermediate), static_cast<int>(Options().option_word & 1), 2);

    const uint32_t option_word = Options().option_word;
    if ((option_word & (kOptExceptionList | kOptExceptionInText)) != 0) {
        ExceptionListOpen(Options().exception_list_name.c_str(), PutWp6MarkByte);
        w.exception_list = true;
    }
    w.input = FileOpenMode(intermediate, 1);
    if (w.input == kNoFile) ExitWp6Writer(kExitCannotCreate);
    w.target = FileOpenMode(w.document_name.c_str(), 2);
    if (w.target == kNoFile) ExitWp6Writer(kExitCannotOpen);
    if (StreamOpen(w.input, w.target, kStreamBuffer) != 0) ExitWp6Writer(kExitNoMemory);
    w.streams_open = true;
    w.context.clear();
    Tabs() = TabTable{};
    Tabs().twips = 1;

    // Comes before the loop because notes and headers name these style packets by index.
    StartPackets();

    w.body = QueueCreate(kBodyQueueSize);
    // From here until the pop, bytes written outside a diversion collect in the body queue.
    if (w.body < 0 || PushOutputBlock(w.body) != 0) ExitWp6Writer(kExitNoMemory);
    WriteBodyOpening();

    Wp6WriterLoop();

    // Runs while the body block is still in place, so the closing bytes of open parts land in the
    // body.
    CloseOpenParts();
    // Has to come before the header is written, as the last packet to be added.
    if (!w.font_table_seen) AddDefaultFontNamePacket();
    int32_t count = 0;
    // With the block gone, the header and the copied body go to the target.
    PopOutputBlock(w.body, &count);
    Wp6WriteHeader();
    CopyBodyToOutput(w.body);
    QueueFree(w.body);
    w.body = -1;
    StreamClose();
    w.streams_open = false;
    ProgressDone();
    // Zero lets a warning noted during the run become the exit code.
    ExitWp6Writer(0);
}

}  // namespace pvx::wp6::writer
