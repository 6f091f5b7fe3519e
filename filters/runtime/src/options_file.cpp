// Option files: one option to a line, ended by a ^Z byte or the end of the file. A file may
// name further option files, up to a fixed depth, so a file that names itself ends.
#include <cstring>
#include <string>

#include "pvx/files.h"
#include "pvx/memory.h"
#include "pvx/options.h"

namespace pvx {
namespace {

constexpr char kEndOfText = 0x1A;  // ^Z
// An option file is a few lines; anything larger is not buffered.
constexpr int32_t kMaxOptionFile = 4 << 20;

int g_depth = 0;

// Keeps the nesting count right however the parse of a file ends.
class DepthGuard {
  public:
    DepthGuard() { ++g_depth; }
    ~DepthGuard() { --g_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

// The whole file in a run-memory block, ended by CR LF NUL in place of a ^Z; null when it
// cannot be read.
char* LoadText(const char* name) {
    int64_t size = FileSizeByName(name);
    if (size < 0 || size > kMaxOptionFile) return nullptr;
    auto* text = static_cast<char*>(MemAlloc(static_cast<size_t>(size) + 10));
    if (text == nullptr) return nullptr;
    FileHandle h = FileOpenMode(name, 1);
    if (h == kNoFile) {
        MemFree(text);
        return nullptr;
    }
    // The file may have shrunk since its size was taken: only what came is used.
    int32_t got = 0;
    while (got < size) {
        int32_t n = FileRead(h, text + got, static_cast<int32_t>(size - got));
        if (n < 0) {
            FileClose(h);
            MemFree(text);
            return nullptr;
        }
        if (n == 0) break;
        got += n;
    }
    FileClose(h);
    char* end = static_cast<char*>(std::memchr(text, kEndOfText, static_cast<size_t>(got)));
    if (end == nullptr) end = text + got;
    std::memcpy(end, "\r\n", 3);
    return text;
}

}  // namespace

const char* NextLine(const char* text, std::string& line) {
    size_t length = std::strcspn(text, "\r\n");
    line.assign(text, length);
    text += length;
    while (*text == '\r' || *text == '\n')
        ++text;
    return text;
}

uint32_t ReadOptionFile(const char* name) {
    if (name == nullptr || g_depth >= kOptionFileDepth) return 0;
    DepthGuard depth;
    char* text = LoadText(name);
    if (text == nullptr) return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    uint32_t bits = 0;
    std::string line;
    line.reserve(kOptionLineSize);
    while (*p != '\0') {
        p = NextLine(p, line);
        bits |= ParseOption(line.c_str());
    }
    MemFree(text);
    return bits;
}

}  // namespace pvx
