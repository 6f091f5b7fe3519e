// The exception list file and the marks in the converted document.
#include "pvx/exception_list.h"

#include <cstdint>
#include <string>

#include "exception_list_internal.h"
#include "pvx/catalogue.h"
#include "pvx/exit_code.h"
#include "pvx/options.h"
#include "pvx/progress.h"
#include "pvx/records.h"
#include "pvx/run.h"
#include "pvx/stream.h"
#include "run_state.h"

namespace pvx {

namespace {

constexpr int kListCannotOpen = 6;
constexpr int kListWriteFailed = 7;
constexpr int kAppendAtEnd = 4;  // FileOpenMode: read-write, created when missing, at the end

struct ListState {
    FileHandle file = kNoFile;
    bool header_written = false;
    MarkWriterFn mark = ExceptionListPutByte;
};

ListState g_list;

bool ListBit() {
    return (Options().option_word & kOptExceptionList) != 0;
}

bool MarksBit() {
    return (Options().option_word & kOptExceptionInText) != 0;
}

// 0, or 7 when the write failed. A write that took nothing means the disk is full: the run
// cannot go on.
int WriteList(const std::string& bytes) {
    if (g_list.file == kNoFile) return kListWriteFailed;
    const auto n = static_cast<int32_t>(bytes.size());
    int32_t written = FileWrite(g_list.file, bytes.data(), n);
    if (written < 0) return kListWriteFailed;
    if (written == 0 && n > 0) AbortConverter(kExitWriteError);
    return written < n ? kListWriteFailed : 0;
}

// The header of this run's block. Both texts keep the NUL that ends them.
std::string Header() {
    using namespace std::string_literals;
    return "PALVEX Exception List \0"s + "\r\n" + "For file ==> \0"s + detail::g_run.document_path +
           "\r\n\r\n";
}

}  // namespace

int ExceptionListPutByte(int byte) {
    OutByte(byte);
    return 0;
}

int PutOutputByteCounted(int byte) {
    OutByte(byte);
    ProgressTotalAdd(1);
    return 0;
}

int ExceptionListOpen(const char* name, MarkWriterFn mark_writer) {
    g_list.mark = mark_writer != nullptr ? mark_writer : ExceptionListPutByte;
    g_list.header_written = false;
    if (ListBit() && !MarksBit()) {
        if (name == nullptr) name = Options().exception_list_name.c_str();
        g_list.file = FileOpenMode(name, kAppendAtEnd);
        if (g_list.file == kNoFile) return kListCannotOpen;
    }
    return 0;
}

int ExceptionListClose() {
    if (ListBit() && !MarksBit() && g_list.file != kNoFile) FileClose(g_list.file);
    g_list.file = kNoFile;
    return 0;
}

int ExceptionListNote(FileHandle /*in*/, FileHandle /*out*/, char* letters) {
    const int code =
        CodePack(static_cast<unsigned char>(letters[0]), static_cast<unsigned char>(letters[1]),
                 static_cast<unsigned char>(letters[2]));
    if (IsIgnoredCode(code)) {
        CodeSkip();
        letters[0] = static_cast<char>(kRs);
        return 0;
    }
    const std::string name(letters, 3);
    int result = 0;
    if (MarksBit()) {
        for (char c : "<" + name)
            g_list.mark(static_cast<unsigned char>(c));
    } else if (ListBit()) {
        if (!g_list.header_written) {
            g_list.header_written = true;
            result = WriteList(Header());
        }
        if (result == 0) result = WriteList("<" + name);
    }
    // Whatever the list made of it, the record's parameters are neither converted nor
    // reported: a failed write must not leave them to be read as text.
    CodeSkip();
    if (MarksBit()) {
        g_list.mark('>');
        g_list.mark(' ');
    } else if (ListBit() && result == 0) {
        result = WriteList(">\r\n");
    }
    letters[0] = static_cast<char>(kRs);
    return result;
}

namespace detail {

void ResetExceptionListForRun() {
    g_list = ListState{};
}

}  // namespace detail

}  // namespace pvx
