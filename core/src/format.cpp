/*
 * Expands printf-like format strings, with extra conversions for string ids, paths, names,
 * database records and times. The exported functions and Format wrap FormatArgs, which resolves
 * the format, walks it once and takes arguments in the order the format names them: star width,
 * star precision, then the value. Text conversions end in Pad, while numbers go through snprintf
 * with a rebuilt specification. The text is built in full before CoreFormatArgs cuts it to the
 * caller's buffer.
 */
#include "format.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "database_paths.h"
#include "names.h"
#include "string_table.h"
#include "text_util.h"
#include "timedate_value.h"
#include "vlcore/database.h"
#include "vlcore/memory.h"

namespace vlcore {
namespace {

// Applies the width, the precision and "-" to a text conversion.
void Pad(std::string& out, const std::string& text, bool left, int width, int precision) {
    std::string t = text;
    // The precision counts bytes of the text, and Utf8Cut turns it into the length to keep. A
    // negative precision leaves the text whole.
    if (precision >= 0 && static_cast<size_t>(precision) < t.size())
        t.resize(Utf8Cut(t.data(), static_cast<size_t>(precision)));
    // The padding is worked out after the cut: width 8 with "abc" gives 5 spaces, and a width of
    // -1 or one already filled gives none.
    size_t pad = width > 0 && static_cast<size_t>(width) > t.size() ? width - t.size() : 0;
    if (!left) out.append(pad, ' ');
    out += t;
    if (left) out.append(pad, ' ');
}

// Turns a null argument into empty text, and bounds the scan for the terminator at 0xFFFF bytes.
std::string SafeText(const char* s) {
    return s == nullptr ? std::string() : std::string(s, BoundedLength(s, 0xFFFF));
}

}  // namespace

const char* ResolveFormat(const char* format) {
    const auto a = reinterpret_cast<uintptr_t>(format);
    // The address is tested as a number before anything reads through it, since an id is no valid
    // pointer. For example, 0x88880012 stands for string id 0x12.
    if ((a >> 16) == 0x8888 && a <= 0x8888FFFFu) {
        const char* text = StringText(static_cast<uint16_t>(a & 0xFFFF));
        return text == nullptr ? "" : text;
    }
    return format == nullptr ? "" : format;
}

std::string FormatArgs(const char* format, va_list args) {
    format = ResolveFormat(format);
    std::string out;
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            out.push_back(*p);
            continue;
        }
        // Kept so that an unknown or unfinished conversion can be copied out as it was written.
        const char* spec_start = p;
        ++p;
        bool left = false;
        std::string flags;
        while (*p == '-' || *p == '0' || *p == '+' || *p == ' ' || *p == '#') {
            if (*p == '-') left = true;
            flags.push_back(*p++);
        }
        int width = -1;
        if (*p == '*') {
            width = va_arg(args, int);
            if (width < 0) {
                left = true;
                width = -width;
            }
            ++p;
        } else {
            while (*p >= '0' && *p <= '9') {
                width = (width < 0 ? 0 : width) * 10 + (*p++ - '0');
                // Clamping after each digit keeps the next multiplication within int: "99999" goes
                // 9, 99, 999, 4096, 4096.
                if (width > 4096) width = 4096;
            }
        }
        int precision = -1;
        if (*p == '.') {
            ++p;
            // A dot without digits means precision 0, as in printf, which differs from -1 for no
            // precision at all.
            precision = 0;
            if (*p == '*') {
                // A negative star precision stays negative, which Pad and the number branch both
                // treat as none given.
                precision = va_arg(args, int);
                ++p;
            } else {
                while (*p >= '0' && *p <= '9') {
                    precision = precision * 10 + (*p++ - '0');
                    if (precision > 4096) precision = 4096;
                }
            }
        }
        int longs = 0;
        // Looks past the length letters without moving p. In "%lu" it finds "u", so "l" is a
        // length; in "%hs" it finds "s", so "h" stays the conversion and "s" is plain text.
        auto number_follows = [](const char* q) {
            while (*q == 'l' || *q == 'h' || *q == 'z')
                ++q;
            return *q == 'd' || *q == 'i' || *q == 'u' || *q == 'x' || *q == 'X';
        };
        // "l", "h" and "z" are lengths only before a number; "%h" alone is ours.
        while ((*p == 'l' || *p == 'h' || *p == 'z') && number_follows(p)) {
            // "ll" counts 2 and "z" sets 3, so both are read as long long below. "h" adds nothing
            // because a short arrives promoted to int.
            if (*p == 'l') ++longs;
            if (*p == 'z') longs = 3;
            ++p;
        }
        const char conversion = *p;
        // The format ended inside a conversion. Leaving the loop here matters, as its ++p would
        // step over the terminator.
        if (conversion == '\0') {
            out.append(spec_start);
            break;
        }
        switch (conversion) {
            case '%':
                out.push_back('%');
                break;
            case 's':
                Pad(out, SafeText(va_arg(args, const char*)), left, width, precision);
                break;
            case 'e': {
                // The id arrives promoted to a full int and is cut back to 16 bits. An id without
                // text prints as empty.
                const char* text = StringText(static_cast<uint16_t>(va_arg(args, unsigned)));
                Pad(out, text == nullptr ? "" : text, left, width, precision);
                break;
            }
            case 'p':
                // Unlike printf's, this "%p" takes a path string and not a pointer value.
                Pad(out, DisplayPath(SafeText(va_arg(args, const char*))), left, width, precision);
                break;
            case 'a':
                Pad(out, AbbreviateName(SafeText(va_arg(args, const char*))), left, width,
                    precision);
                break;
            case 'h': {
                // Takes a pointer to a record, not a string, and reads at most 256 bytes of its
                // path. A null record gives empty text, padded like any other.
                const auto* info = va_arg(args, const CoreDbInfoRecord*);
                std::string text;
                if (info != nullptr) text.assign(info->path, BoundedLength(info->path, 256));
                Pad(out, text, left, width, precision);
                break;
            }
            case 'Z': {
                const auto* t = va_arg(args, const TIMEDATE*);
                Pad(out, t == nullptr ? std::string() : TimeText(TdValue(t)), left, width,
                    precision);
                break;
            }
            case 'c': {
                char c = static_cast<char>(va_arg(args, int));
                // Passes -1 as precision, so a precision in the format cannot cut the character
                // away.
                Pad(out, std::string(1, c), left, width, -1);
                break;
            }
            case 'd':
            case 'i':
            case 'u':
            case 'x':
            case 'X': {
                // The specification is rebuilt from the parsed parts because star values are
                // already taken from args: "%*ld" with 6 becomes "%6ld".
                std::string spec = "%" + flags;
                if (width >= 0) spec += std::to_string(width);
                if (precision >= 0) spec += "." + std::to_string(precision);
                char buffer[96];
                const bool is_signed = conversion == 'd' || conversion == 'i';
                if (longs >= 2) {
                    // The length written here must match the type given to va_arg in the same
                    // branch, or snprintf reads the wrong argument size.
                    spec += "ll";
                    spec.push_back(conversion);
                    if (is_signed)
                        std::snprintf(buffer, sizeof buffer, spec.c_str(), va_arg(args, long long));
                    else
                        std::snprintf(buffer, sizeof buffer, spec.c_str(),
                                      va_arg(args, unsigned long long));
                } else if (longs == 1) {
                    spec += "l";
                    spec.push_back(conversion);
                    if (is_signed)
                        std::snprintf(buffer, sizeof buffer, spec.c_str(), va_arg(args, long));
                    else
                        std::snprintf(buffer, sizeof buffer, spec.c_str(),
                                      va_arg(args, unsigned long));
                } else {
                    spec.push_back(conversion);
                    if (is_signed)
                        std::snprintf(buffer, sizeof buffer, spec.c_str(), va_arg(args, int));
                    else
                        std::snprintf(buffer, sizeof buffer, spec.c_str(), va_arg(args, unsigned));
                }
                out += buffer;
                break;
            }
            // No value argument is taken here, so the next conversion gets the one that follows.
            default:
                // Not a conversion of ours: it stands as written.
                out.append(spec_start, static_cast<size_t>(p - spec_start + 1));
                break;
        }
    }
    return out;
}

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = FormatArgs(format, args);
    va_end(args);
    return s;
}

}  // namespace vlcore

using namespace vlcore;

VLCORE_API uint16_t CoreFormatArgs(char* buffer, uint16_t size, const char* format, va_list args) {
    std::string s = FormatArgs(format, args);
    return static_cast<uint16_t>(CopyCut(buffer, size, s));
}

VLCORE_API uint16_t CoreFormatText(char* buffer, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // No size is passed in, so the caller's buffer must have room for CORE_FORMAT_MAX bytes.
    uint16_t n = CoreFormatArgs(buffer, CORE_FORMAT_MAX, format, args);
    va_end(args);
    return n;
}

VLCORE_API uint16_t CoreFormatBounded(char* buffer, uint16_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    uint16_t n = CoreFormatArgs(buffer, size, format, args);
    va_end(args);
    return n;
}
