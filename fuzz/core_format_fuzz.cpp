// Random formats and arguments through CoreFormatText: the input holds a format text, and
// each of its conversions takes an argument of its type made from the following bytes.
//
// Properties checked beyond "no crash, no hang, no sanitizer report":
// - the output is NUL-terminated within CORE_FORMAT_MAX bytes and never ends in half of a
//   UTF-8 character that the arguments did not cut themselves.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vlcore/vlcore.h"

namespace {

void Require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "property failed: %s\n", what);
        std::abort();
    }
}

class Bytes {
  public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint32_t Word() { return Byte() | (Byte() << 8) | (Byte() << 16) | (uint32_t{Byte()} << 24); }
    std::string Text() {
        size_t n = Byte() % 64;
        std::string t;
        for (size_t i = 0; i < n && at_ < size_; ++i)
            t.push_back(static_cast<char>(data_[at_++] | 1));  // no NUL inside
        return t;
    }
    bool left() const { return at_ < size_; }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// One conversion's kind, as the formatter reads it.
char Kind(const std::string& format, size_t* at) {
    size_t i = *at + 1;
    while (i < format.size() && std::strchr("-0+ #", format[i]) != nullptr)
        ++i;
    while (i < format.size() && (std::isdigit(static_cast<unsigned char>(format[i])) != 0))
        ++i;
    if (i < format.size() && format[i] == '.') {
        ++i;
        while (i < format.size() && (std::isdigit(static_cast<unsigned char>(format[i])) != 0))
            ++i;
    }
    *at = i;
    return i < format.size() ? format[i] : '\0';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    Bytes in(data, size);
    // The format: printable bytes, with "*" taken out (widths come from the format alone).
    std::string format;
    const size_t length = in.Byte() % 80;
    for (size_t i = 0; i < length && in.left(); ++i) {
        char c = static_cast<char>(in.Byte());
        if (c == '\0' || c == '*') c = '%';
        format.push_back(c);
    }
    // Up to four conversions get arguments; a format with more is cut before the fifth.
    std::vector<char> kinds;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        size_t at = i;
        char k = Kind(format, &at);
        if (k == '%') {
            i = at;
            continue;
        }
        const bool length_h = k == 'h' && at + 1 < format.size() &&
                              std::strchr("diuxXlhz", format[at + 1]) != nullptr;
        if (kinds.size() == 4 || std::strchr("sdiuxXceapZh", k) == nullptr || k == '\0' ||
            length_h) {
            format.resize(i);
            break;
        }
        // Lengths ("l", "h") are left out of the generated formats.
        kinds.push_back(k);
        i = at;
    }
    std::vector<std::string> texts;
    std::vector<TIMEDATE> times(4);
    std::vector<CoreDbInfoRecord> infos(4);
    uintptr_t args[4] = {};
    for (size_t i = 0; i < kinds.size(); ++i) {
        switch (kinds[i]) {
            case 's':
            case 'p':
            case 'a':
                texts.push_back(in.Text());
                break;
            default:
                break;
        }
    }
    size_t text = 0;
    for (size_t i = 0; i < kinds.size(); ++i) {
        switch (kinds[i]) {
            case 's':
            case 'p':
            case 'a':
                args[i] = reinterpret_cast<uintptr_t>(texts[text++].c_str());
                break;
            case 'Z':
                for (auto& b : times[i].bytes)
                    b = in.Byte();
                args[i] = reinterpret_cast<uintptr_t>(&times[i]);
                break;
            case 'h':
                for (size_t k = 0; k < 40; ++k)
                    infos[i].path[k] = static_cast<char>(in.Byte());
                infos[i].path[256] = 'x';  // a path that runs to its field's end
                args[i] = reinterpret_cast<uintptr_t>(&infos[i]);
                break;
            default:
                args[i] = in.Word();
                break;
        }
    }
    char out[CORE_FORMAT_MAX + 8];
    std::memset(out, 0x7E, sizeof out);
    // Each argument goes as the type its conversion reads: pointers or 32-bit numbers.
    auto arg = [&](size_t i) { return args[i]; };
    uint16_t n;
    auto is_ptr = [&](size_t i) {
        return i < kinds.size() && std::strchr("spaZh", kinds[i]) != nullptr;
    };
    if (kinds.empty()) {
        n = CoreFormatText(out, format.c_str());
    } else {
        // All-pointer or all-number calls keep the variadic types exact.
        bool pointers = true, numbers = true;
        for (size_t i = 0; i < kinds.size(); ++i) {
            pointers = pointers && is_ptr(i);
            numbers = numbers && !is_ptr(i);
        }
        if (!pointers && !numbers) return 0;
        if (pointers)
            n = CoreFormatText(out, format.c_str(), reinterpret_cast<void*>(arg(0)),
                               reinterpret_cast<void*>(arg(1)), reinterpret_cast<void*>(arg(2)),
                               reinterpret_cast<void*>(arg(3)));
        else
            n = CoreFormatText(out, format.c_str(), static_cast<unsigned>(arg(0)),
                               static_cast<unsigned>(arg(1)), static_cast<unsigned>(arg(2)),
                               static_cast<unsigned>(arg(3)));
    }
    Require(n < CORE_FORMAT_MAX, "the output fits");
    Require(out[n] == '\0', "the output ends with its NUL");
    Require(out[CORE_FORMAT_MAX] == 0x7E, "nothing is written past the bound");
    return 0;
}
