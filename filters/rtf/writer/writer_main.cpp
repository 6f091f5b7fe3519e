/*
 * Runs one conversion from the intermediate file to RTF: state and options first, then files and
 * stream, look-ahead and header, the text loop, and the closing steps. The loop sends printable
 * bytes to WriteTextByte and escape codes to the dispatcher. Bad input does not stop it; the error
 * stays in the shared writer state and decides the result at the end.
 */
#include "writer/writer_main.h"

#include "pvx/exception_list.h"
#include "pvx/exit_code.h"
#include "pvx/files.h"
#include "pvx/format_table.h"
#include "pvx/options.h"
#include "pvx/progress.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "shared/rtf_keywords.h"
#include "shared/rtf_redirect.h"
#include "writer/dispatch.h"
#include "writer/document_end.h"
#include "writer/header.h"
#include "writer/lookahead.h"
#include "writer/paragraph_props.h"
#include "writer/rtf_output.h"
#include "writer/variant.h"
#include "writer/writer_state.h"

namespace pvx {

namespace {

constexpr int32_t kStreamBuffer = 4096;
constexpr int32_t kStreamBufferNoTarget = 2048;

// Marks of unhandled records ("/PC") stand in the RTF text: the code letters come from the
// stream, so RTF's own bytes among them are escaped and control bytes left out.
int PutRtfMarkByte(int byte) {
    if (byte < 32) return 0;
    if (byte == '\\' || byte == '{' || byte == '}') OutRtfByte('\\');
    OutRtfByte(byte);
    return 0;
}

void CloseFiles(bool exception_list_open) {
    RtfWriterState& w = Writer();
    // Handles still at kNoFile are skipped, so this serves a start that failed halfway as well as
    // a finished run.
    if (w.input != kNoFile) FileClose(w.input);
    if (w.target != kNoFile) FileClose(w.target);
    w.input = w.target = kNoFile;
    if (exception_list_open) ExceptionListClose();
}

}  // namespace

void WriteTextByte(int byte) {
    RtfWriterState& w = Writer();
    if (w.doc.writer_paragraph_pending != 0) {
        // A dropped blank still gets the paragraph properties written, but is neither output nor
        // counted on the line.
        if (w.blanks_to_drop > 0 && byte == ' ') {
            --w.blanks_to_drop;
            WriteParagraphProps(0);
            return;
        }
        WriteParagraphProps(0);
    }
    // The escape is not counted: '{' goes out as two bytes and adds one to line_width.
    if (byte == '\\' || byte == '{' || byte == '}') OutRtfByte('\\');
    OutRtfText(byte);
    ++w.doc.line_width;
}

int RtfTextLoop() {
    for (;;) {
        int byte = InByte();
        if (byte == -1) return 0;
        if (byte >= 32) {
            WriteTextByte(byte);
        } else if (byte == kEsc) {
            if (RtfDispatchCode() != 0) Writer().error = 5;
        } else {
            // Other control bytes are left out of the text, and the loop goes on.
            Writer().error = 5;
        }
    }
}

int EndRtfDocument() {
    OutRtfByte('}');
    FreeLookAheadQueue();
    FreeDocumentQueues();
    return 0;
}

int IntermediateToRtf(int argc, char** argv) {
    InitWriterState();
    ResetRtfRedirects();
    RtfWriterState& w = Writer();
    ParseOptions(argc - 2, argv + 2);
    w.target_path = argc > 1 && argv[1] != nullptr ? argv[1] : "";
    // Nothing is open yet, so this return needs no clean-up.
    if (int check = CheckFormatName(w.target_path.c_str(), kRtfFormatName); check != 0) {
        return check;
    }
    const char* intermediate = Options().intermediate_name.c_str();
    ProgressInit(FileSizeByName(intermediate), 0, 2);
    // Reads the parsed options and must come before the header, which depends on the variant.
    ApplyRtfVariant();

    const uint32_t option_word = Options().option_word;
    const bool exception_list = (option_word & kOptExceptionList) != 0;
    if (exception_list) ExceptionListOpen(Options().exception_list_name.c_str(), PutRtfMarkByte);

    // Without a target name the run still goes ahead, with no target handle and the smaller stream
    // buffer.
    const bool has_target = !w.target_path.empty();
    if (has_target) {
        w.target = FileOpenMode(w.target_path.c_str(), 2);
        if (w.target == kNoFile) {
            CloseFiles(exception_list);
            return kExitCannotOpen;
        }
    }
    w.input = FileOpenMode(intermediate, 1);
    if (w.input == kNoFile) {
        CloseFiles(exception_list);
        return kExitCannotCreate;
    }
    if (int open =
            StreamOpen(w.input, w.target, has_target ? kStreamBuffer : kStreamBufferNoTarget);
        open != 0) {
        CloseFiles(exception_list);
        return open;
    }

    ReadSourceFilterCode();
    w.source_filter = SourceFilterNumber();
    SortRtfKeywords(1);
    // Has to precede the header: the look-ahead collects the font list the header takes over.
    ParagraphLookAhead(2);
    WriteRtfHeader();

    RtfTextLoop();

    CloseDocumentBody();
    EndRtfDocument();
    ProgressDone();
    // The stream works on both handles, so it is closed before they are.
    StreamClose();
    CloseFiles(exception_list);
    // Reached even when the text had errors; the early returns above leave the intermediate file
    // in place.
    FileDelete(intermediate);
    // 5 is the writer's own mark and is translated here; other values go out unchanged.
    return w.error == 5 ? kExitWarningPartial : w.error;
}

}  // namespace pvx
