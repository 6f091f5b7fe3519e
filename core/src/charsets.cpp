// Character-set tables between the core's set (UTF-8) and code pages, through iconv.
#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bytes.h"
#include "memory_blocks.h"
#include "text_util.h"
#include "vlcore/charset.h"
#include "vlcore/memory.h"
#include "vlcore/status.h"

namespace vlcore {
namespace {

constexpr uint16_t kTableType = 0x0C15;
constexpr uint32_t kTableMagic = 0x5443534C;  // "LSCT"
constexpr uint16_t kUtf8Id = 256;

// The numbers are written into table bytes, and g_core_table relies on Core being 0, so they must
// not be renumbered on their own.
enum class Kind : uint16_t { Core = 0, Single = 1, Double = 2, Utf16 = 3, Utf8 = 4 };

struct Known {
    const char* file;  // the part between "q_cp" and ".cls"
    const char* iconv_name;
    uint16_t id;
    Kind kind;
};

// A loaded table refers to its row by position, and the file part must be lower case because
// CoreCharsetLoad lowers the requested name before comparing.
const Known kKnown[] = {
    {"1252", "CP1252", 82, Kind::Single},   {"437", "CP437", 8, Kind::Single},
    {"850", "CP850", 9, Kind::Single},      {"1200", "UTF-16LE", 1200, Kind::Utf16},
    {"932", "CP932", 18, Kind::Double},     {"big5", "BIG5", 26, Kind::Double},
    {"ks", "CP949", 24, Kind::Double},      {"gb", "GBK", 27, Kind::Double},
    {"866", "CP866", 7, Kind::Single},      {"852", "CP852", 2, Kind::Single},
    {"1250", "CP1250", 80, Kind::Single},   {"1251", "CP1251", 81, Kind::Single},
    {"1253", "CP1253", 83, Kind::Single},   {"1254", "CP1254", 84, Kind::Single},
    {"1255", "CP1255", 85, Kind::Single},   {"1256", "CP1256", 86, Kind::Single},
    {"utf8", "UTF-8", kUtf8Id, Kind::Utf8},
};

// A table's bytes: u16 its id, u16 the core's id, u16 its kind, u16 its index in kKnown,
// u32 magic.
struct TableView {
    uint16_t id;
    Kind kind;
    const Known* known;  // null for the core's own table
};

// Follows the layout above: kind 0 is Core, and the index 0xFFFF lies beyond kKnown, so ReadTable
// gives it a null known. The last four bytes are kTableMagic, low byte first.
uint8_t g_core_table[12] = {0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0x4C, 0x53, 0x43, 0x54};

// The caller must pass null or at least 12 readable bytes. On failure the view may be partly
// filled, so its fields are not to be used then.
bool ReadTable(const void* table, TableView* view) {
    if (table == nullptr) return false;
    const auto* b = static_cast<const uint8_t*>(table);
    if (Get32(b + 8) != kTableMagic) return false;
    view->id = Get16(b);
    view->kind = static_cast<Kind>(Get16(b + 4));
    const uint16_t index = Get16(b + 6);
    view->known = index < std::size(kKnown) ? &kKnown[index] : nullptr;
    // Lets callers use known without a null test for every kind but Core.
    if (view->kind != Kind::Core && view->known == nullptr) return false;
    return true;
}

// Code page 932 has single-byte characters between its two lead ranges, so 0xB1 stands alone there
// but starts a pair in the other double-byte sets.
bool LeadByte(Kind kind, const Known* known, unsigned char c) {
    if (kind != Kind::Double) return false;
    if (known != nullptr && std::strcmp(known->file, "932") == 0)
        return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    return c >= 0x81 && c <= 0xFE;
}

// Converts as far as whole characters fit; a byte that does not convert becomes "?".
size_t Convert(const char* from, const char* to, const char* source, size_t length,
               char* destination, size_t room) {
    // When iconv does not know the pair of sets, nothing is written and the result is 0.
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
    char* in = const_cast<char*>(source);
    size_t in_left = length;
    char* out = destination;
    size_t out_left = room;
    while (in_left > 0) {
        // iconv moves both pointers and lowers both counts as it goes, so after a replaced
        // character the next round resumes right where this one stopped.
        size_t r = ::iconv(cd, &in, &in_left, &out, &out_left);
        if (r != static_cast<size_t>(-1)) break;
        // The character cannot be converted. For E4 B8 AD going from UTF-8 to CP1252, one "?" is
        // written, E4 is stepped over here and B8 and AD in the inner loop, so one character gives
        // one mark and not three.
        if (errno == EILSEQ) {
            if (out_left == 0) break;
            *out++ = '?';
            --out_left;
            ++in;
            --in_left;
            // A broken UTF-8 character is skipped whole.
            while (in_left > 0 && std::strcmp(from, "UTF-8") == 0 &&
                   (static_cast<unsigned char>(*in) & 0xC0) == 0x80) {
                ++in;
                --in_left;
            }
            continue;
        }
        break;  // E2BIG: full; EINVAL: an incomplete character at the end
    }
    ::iconv_close(cd);
    return room - out_left;
}

// The first variable that is set and not empty decides, in the usual POSIX order of precedence.
// "de_DE.ISO-8859-15@euro" gives "iso-8859-15"; a locale that names no set gives an empty string,
// which CoreCharsetNativeName turns into its UTF-8 default.
std::string NativeCodeset() {
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(var);
        if (v == nullptr || v[0] == '\0') continue;
        std::string locale = v;
        size_t dot = locale.find('.');
        if (dot == std::string::npos) return locale == "C" || locale == "POSIX" ? "UTF-8" : "";
        std::string set = locale.substr(dot + 1);
        size_t at = set.find('@');
        if (at != std::string::npos) set.resize(at);
        return ToLower(set);
    }
    return "utf-8";
}

}  // namespace
}  // namespace vlcore

using namespace vlcore;

VLCORE_API CoreStatus CoreCharsetLoad(const char* file_name, CoreHandle* table, uint16_t flags) {
    (void)flags;
    if (file_name == nullptr || table == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *table = 0;
    std::string name = ToLower(std::string(file_name, BoundedLength(file_name, 64)));
    // Nine is the shortest possible name: four characters of prefix, one of content and four of
    // suffix. The check also keeps the substr below in range; "q_cp932.cls" has 11 characters, so
    // 3 are taken from position 4, giving "932".
    if (name.size() < 9 || name.compare(0, 4, "q_cp") != 0 ||
        name.compare(name.size() - 4, 4, ".cls") != 0)
        return CORE_ERR_NO_SUCH_CHARSET;
    std::string part = name.substr(4, name.size() - 8);
    for (size_t i = 0; i < std::size(kKnown); ++i) {
        if (part != kKnown[i].file) continue;
        // Opened only to learn whether this system's iconv has the set, so that a missing one
        // fails at load time. Convert opens its own converter for each call.
        iconv_t cd = ::iconv_open(kKnown[i].iconv_name, "UTF-8");
        if (cd == reinterpret_cast<iconv_t>(-1)) return CORE_ERR_NO_SUCH_CHARSET;
        ::iconv_close(cd);
        uint8_t bytes[12];
        Put16(bytes, kKnown[i].id);
        Put16(bytes + 2, CORE_CHARSET_CORE_ID);
        Put16(bytes + 4, static_cast<uint16_t>(kKnown[i].kind));
        // The position and not a pointer is stored, which keeps the table plain bytes that
        // ReadTable can check against the size of kKnown.
        Put16(bytes + 6, static_cast<uint16_t>(i));
        Put32(bytes + 8, kTableMagic);
        *table = NewBlock(kTableType, bytes, sizeof bytes);
        return *table == 0 ? CORE_ERR_NO_MEMORY : CORE_NOERROR;
    }
    return CORE_ERR_NO_SUCH_CHARSET;
}

// Direction 0 goes from the core's UTF-8 to the table's set, any other value the opposite way. The
// result is the number of bytes written; no NUL is added.
VLCORE_API uint16_t CoreCharsetTranslate(const char* source, uint16_t length, char* destination,
                                         uint16_t room, const void* table, uint16_t direction) {
    if (source == nullptr || destination == nullptr || room == 0) return 0;
    TableView t{};
    // A null or unreadable table is no error: the text is copied unchanged, as for the two UTF-8
    // kinds.
    if (!ReadTable(table, &t) || t.kind == Kind::Core || t.kind == Kind::Utf8) {
        size_t n = std::min<size_t>(length, room);
        // Only text that does not fit is cut, and then at a character boundary, so a multibyte
        // character is not split.
        if (n < length) n = Utf8Cut(source, n);
        // memmove allows the two buffers to overlap, which this copying branch supports.
        std::memmove(destination, source, n);
        return static_cast<uint16_t>(n);
    }
    const char* from = direction == 0 ? "UTF-8" : t.known->iconv_name;
    const char* to = direction == 0 ? t.known->iconv_name : "UTF-8";
    return static_cast<uint16_t>(Convert(from, to, source, length, destination, room));
}

// Tells how many bytes at the end belong to a character that is not complete, so a caller reading
// in pieces can hold them back for the next piece. The start must lie on a character boundary.
VLCORE_API uint16_t CoreCharsetTrimPartial(const char* end, const char* start, const void* table) {
    if (end == nullptr || start == nullptr || end <= start) return 0;
    const size_t n = static_cast<size_t>(end - start);
    TableView t{};
    if (!ReadTable(table, &t)) t.kind = Kind::Core;
    switch (t.kind) {
        case Kind::Core:
        case Kind::Utf8:
            return static_cast<uint16_t>(n - Utf8Cut(start, n));
        case Kind::Utf16: {
            size_t odd = n % 2;
            // Looks at the last whole unit before a stray odd byte. If it is a high surrogate, its
            // partner is still to come: five bytes whose second unit is 0xD83D give 1 + 2 = 3.
            if (n - odd >= 2) {
                uint16_t unit = Get16(start + n - odd - 2);
                if (unit >= 0xD800 && unit <= 0xDBFF) return static_cast<uint16_t>(odd + 2);
            }
            return static_cast<uint16_t>(odd);
        }
        case Kind::Double: {
            // Has to walk from the start, because a second byte can have the same value as a lead
            // byte. In code page 932, 82 A0 82 steps over the first pair and finds a lone lead
            // byte, giving 1.
            size_t i = 0;
            while (i < n) {
                if (LeadByte(t.kind, t.known, static_cast<unsigned char>(start[i])) && i + 1 < n)
                    i += 2;
                else if (LeadByte(t.kind, t.known, static_cast<unsigned char>(start[i])))
                    return 1;
                else
                    ++i;
            }
            return 0;
        }
        default:
            return 0;
    }
}

// The table is static, so it is not a handle and must not be freed.
VLCORE_API const void* CoreCharsetTable(void) {
    return g_core_table;
}

// The buffer must hold 256 bytes. Any set not matched below gets the UTF-8 table.
VLCORE_API CoreStatus CoreCharsetNativeName(char* buffer) {
    if (buffer == nullptr) return CORE_ERR_BAD_ARGUMENT;
    std::string set = NativeCodeset();
    std::string file = "q_cputf8.cls";
    // ISO-8859-1 shares its printable characters with code page 1252, and "ansi_x3.4-1968" is the
    // name glibc gives plain ASCII.
    if (set == "cp1252" || set == "iso-8859-1" || set == "iso88591" || set == "iso-8859-15" ||
        set == "iso885915" || set == "ansi_x3.4-1968")
        file = "q_cp1252.cls";
    else if (set == "iso-8859-2" || set == "iso88592" || set == "cp1250")
        file = "q_cp1250.cls";
    else if (set == "koi8-r" || set == "cp1251" || set == "iso-8859-5")
        file = "q_cp1251.cls";
    else if (set == "iso-8859-7" || set == "cp1253")
        file = "q_cp1253.cls";
    else if (set == "sjis" || set == "shift_jis" || set == "eucjp" || set == "euc-jp")
        file = "q_cp932.cls";
    else if (set == "big5")
        file = "q_cpbig5.cls";
    else if (set == "gbk" || set == "gb2312" || set == "gb18030")
        file = "q_cpgb.cls";
    else if (set == "euckr" || set == "euc-kr")
        file = "q_cpks.cls";
    CopyCut(buffer, 256, file);
    return CORE_NOERROR;
}

// The first id is the core's own; the second is the table's, or the core's again for the core
// table.
VLCORE_API CoreStatus CoreCharsetSelect(const void* table, uint16_t ids[2]) {
    if (ids == nullptr) return CORE_ERR_BAD_ARGUMENT;
    TableView t{};
    if (!ReadTable(table, &t)) return CORE_ERR_BAD_ARGUMENT;
    ids[0] = CORE_CHARSET_CORE_ID;
    ids[1] = t.kind == Kind::Core ? CORE_CHARSET_CORE_ID : t.id;
    return CORE_NOERROR;
}

namespace {

// Both directions of the native text calls: the native character set's table when it loads,
// else the built-in translation; the result always ends with a NUL inside the buffer.
uint16_t TranslateNativeText(const char* source, uint16_t length, char* destination, uint16_t size,
                             int from_native) {
    if (destination == nullptr || size == 0) return 0;
    if (source == nullptr) {
        destination[0] = '\0';
        return 0;
    }
    // CORE_WHOLE asks for the length up to the NUL; the bound of 0xFFFF keeps it within the 16-bit
    // argument below.
    size_t n = length == CORE_WHOLE ? BoundedLength(source, 0xFFFF) : length;
    char native[256];
    CoreCharsetNativeName(native);
    CoreHandle table = 0;
    const bool loaded = CoreCharsetLoad(native, &table, 0) == CORE_NOERROR;
    const void* t = loaded ? CoreHandleLock(table) : nullptr;
    // One byte is held back for the NUL, so written is at most size - 1. A table that did not load
    // arrives as null, which makes this a plain copy.
    const uint16_t written = CoreCharsetTranslate(source, static_cast<uint16_t>(n), destination,
                                                  static_cast<uint16_t>(size - 1), t, from_native);
    // Freed only after the translation, as t points into this block.
    if (loaded) CoreHandleFree(table);
    destination[written] = '\0';
    return written;
}

}  // namespace

VLCORE_API uint16_t CoreTextFromNative(const char* source, uint16_t length, char* destination,
                                       uint16_t size) {
    return TranslateNativeText(source, length, destination, size, 1);
}

VLCORE_API uint16_t CoreTextToNative(const char* source, uint16_t length, char* destination,
                                     uint16_t size) {
    return TranslateNativeText(source, length, destination, size, 0);
}
