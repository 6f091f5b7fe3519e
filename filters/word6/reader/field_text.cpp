#include "field_text.h"

#include <cctype>

#include "cfb_read.h"
#include "reader_state.h"
#include "tables.h"

namespace word6::reader {
namespace {

constexpr int kBegin = 19, kSeparator = 20, kEnd = 21;

bool Blank(char c) {
    return c == ' ' || c == '\t';
}

std::string ArgumentAt(const std::string& text, size_t at) {
    while (at < text.size() && Blank(text[at]))
        ++at;
    if (at >= text.size() || text[at] == '\\') return "";
    if (text[at] == '"') {
        size_t close = text.find('"', at + 1);
        return text.substr(at + 1, close == std::string::npos ? std::string::npos : close - at - 1);
    }
    size_t stop = at;
    while (stop < text.size() && !Blank(text[stop]))
        ++stop;
    return text.substr(at, stop - at);
}

}  // namespace

FieldText ScanField(int32_t begin, int32_t limit, bool code_only) {
    FieldText f;
    f.begin = begin;
    f.end = begin;
    const int stream = DocStream();
    const int64_t kept = cfb::CfbReadTell(stream);
    int depth = 0;
    bool in_result = false, leading = true;
    for (int32_t q = begin + 1; q < limit; ++q) {
        int c = TextCharAt(q);
        if (c < 0) break;
        f.end = q;
        if (c == kBegin) ++depth;
        if (c == kEnd && depth-- == 0) {
            f.closed = true;
            break;
        }
        if (c == kSeparator && depth == 0 && !in_result) {
            f.separator = q;
            if (code_only) break;
            in_result = true;
            continue;
        }
        if (depth < 0) depth = 0;
        std::string& text = in_result ? f.result : f.code;
        if (!in_result && leading) {
            if (c == ' ') continue;
            leading = false;
            f.code_at = q;
        }
        if (text.size() < kFieldTextMost) text.push_back(static_cast<char>(c & 0xFF));
    }
    cfb::CfbReadSeek(stream, kept);
    return f;
}

std::string FieldFirstArg(const std::string& text) {
    return ArgumentAt(text, 0);
}

std::optional<std::string> FieldSwitchArg(const std::string& text, char letter) {
    const char wanted = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    bool quoted = false;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '"') quoted = !quoted;
        if (quoted || text[i] != '\\' || (i > 0 && !Blank(text[i - 1]))) continue;
        if (std::tolower(static_cast<unsigned char>(text[i + 1])) != wanted) continue;
        if (i + 2 < text.size() && !Blank(text[i + 2]) && text[i + 2] != '"') continue;
        return ArgumentAt(text, i + 2);
    }
    return std::nullopt;
}

}  // namespace word6::reader
