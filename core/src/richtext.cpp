// Rich text: a builder of a note's rich-text item, its records, and CD files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "bytes.h"
#include "notes_store.h"
#include "object_table.h"
#include "text_util.h"
#include "vlcore/charset.h"
#include "vlcore/items.h"
#include "vlcore/memory.h"
#include "vlcore/richtext.h"
#include "vlcore/status.h"

namespace vlcore {
namespace {

constexpr size_t kMaxValue = 16u << 20;
constexpr size_t kMaxTextFile = 16u << 20;

// Collects the item's bytes apart from the note, which gets them only in CoreRichTextClose. Style
// numbers start at 1; CoreImportCd uses 0 for a paragraph whose style it does not find.
struct Builder {
    CoreNote note = 0;
    std::string item;
    std::string records;
    uint32_t next_style = 1;
};

ObjectTable<Builder>& Builders() {
    static ObjectTable<Builder> table(HandleKind::Builder);
    return table;
}

// Writes an 8-byte header (kind, a zero, the length of data) and then data with no padding, the
// layout EachRecord walks. The length leaves the header out.
void AddRecord(std::string& out, uint16_t kind, const std::string& data) {
    Append16(out, kind);
    Append16(out, 0);
    Append32(out, static_cast<uint32_t>(data.size()));
    out += data;
}

// The 8 fixed bytes end in a zero face length at offset 6, which TextOfRun reads to find the text.
// For "Hi" the data is 10 bytes and the whole record 18.
std::string TextData(const std::string& text) {
    std::string d;
    Append32(d, 0);  // plain
    Append16(d, 0);  // default size
    Append16(d, 0);  // default face
    return d + text;
}

std::string ParagraphData(uint32_t style, uint32_t flags) {
    std::string d;
    Append32(d, style);
    Append32(d, flags);
    return d;
}

// The limit is checked as bytes arrive, and a file of exactly limit bytes passes. On false, bytes
// may hold the part already read.
bool ReadFileBytes(const std::string& path, size_t limit, std::string* bytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        if (bytes->size() + static_cast<size_t>(n) > limit) {
            ok = false;
            break;
        }
        bytes->append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return ok;
}

// Walks records; false when one does not fit.
template <typename F>
bool EachRecord(std::string_view value, F f) {
    size_t at = 0;
    while (at < value.size()) {
        if (value.size() - at < 8) return false;
        uint16_t kind = Get16(value.data() + at);
        uint32_t length = Get32(value.data() + at + 4);
        // Compared by subtraction, so a huge length cannot wrap the sum. In a value of 20 bytes, a
        // first record with length 4 ends at 12; a second with length 1 is refused, as only its
        // header fits.
        if (length > value.size() - at - 8) return false;
        f(kind, value.substr(at + 8, length));
        at += 8 + length;
    }
    return true;
}

// Skips the fixed part and the face: with a face length of 3 the text starts at 11. Data too short
// for either gives an empty view.
std::string_view TextOfRun(std::string_view data) {
    if (data.size() < 8) return {};
    size_t face = Get16(data.data() + 6);
    if (face > data.size() - 8) return {};
    return data.substr(8 + face);
}

}  // namespace
}  // namespace vlcore

using namespace vlcore;

VLCORE_API CoreStatus CoreRichTextCreate(CoreNote note, const char* item_name,
                                         CoreHandle* builder) {
    if (builder == nullptr || item_name == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *builder = 0;
    if (NoteOf(note) == nullptr) return CORE_ERR_BAD_HANDLE;
    auto b = std::make_shared<Builder>();
    b->note = note;
    b->item.assign(item_name, BoundedLength(item_name, 255));
    if (b->item.empty()) return CORE_ERR_BAD_ARGUMENT;
    *builder = Builders().Add(b);
    return CORE_NOERROR;
}

VLCORE_API void CoreTextStyleInit(CoreParaStyle* style) {
    if (style == nullptr) return;
    std::memset(style, 0, sizeof *style);
}

VLCORE_API CoreStatus CoreRichTextDefineStyle(CoreHandle builder, const char* name,
                                              const CoreParaStyle* style, uint32_t* style_id) {
    auto b = Builders().Get(builder);
    if (b == nullptr) return CORE_ERR_BAD_HANDLE;
    if (style == nullptr) return CORE_ERR_BAD_ARGUMENT;
    const std::string n = name == nullptr ? "" : std::string(name, BoundedLength(name, 255));
    std::string d;
    const uint32_t id = b->next_style++;
    Append32(d, id);
    Append16(d, style->alignment);
    Append16(d, style->flags);
    Append32(d, static_cast<uint32_t>(style->left_margin));
    Append32(d, static_cast<uint32_t>(style->right_margin));
    Append32(d, static_cast<uint32_t>(style->first_line_indent));
    Append16(d, style->space_before);
    Append16(d, style->space_after);
    // The fixed part ends here at 26 bytes, the least CoreImportCd accepts for a style; the name
    // follows it.
    Append16(d, static_cast<uint16_t>(n.size()));
    d += n;
    AddRecord(b->records, CORE_CD_STYLE, d);
    if (style_id != nullptr) *style_id = id;
    return CORE_NOERROR;
}

// Builds the records in a local string and adds them to the builder at the end, so an error return
// on the way leaves the builder as it was.
VLCORE_API CoreStatus CoreRichTextAddText(CoreHandle builder, uint32_t style_id,
                                          uint32_t paragraph_flags, const char* text,
                                          uint32_t length, const char* line_break, uint16_t mode,
                                          CoreHandle charset) {
    auto b = Builders().Get(builder);
    if (b == nullptr) return CORE_ERR_BAD_HANDLE;
    if (text == nullptr && length != 0) return CORE_ERR_BAD_ARGUMENT;
    std::string source;
    if (mode == CORE_TEXT_IN_FILE) {
        std::string path(text, BoundedLength(text, length));
        if (!ReadFileBytes(path, kMaxTextFile, &source)) return CORE_ERR_FILE;
    } else if (mode == CORE_TEXT_IN_MEMORY) {
        source.assign(text, length);
    } else {
        return CORE_ERR_BAD_ARGUMENT;
    }
    // Into the core's set, in pieces that the translation takes.
    std::string utf8;
    if (charset != 0) {
        const void* table = CoreHandleLock(charset);
        if (table == nullptr) return CORE_ERR_BAD_HANDLE;
        // The translated length is a uint16_t, so 65535 is the largest result a call can report.
        // Pieces of at most 8000 bytes leave room for 8 output bytes per input byte.
        std::string out(65535, '\0');
        size_t at = 0;
        while (at < source.size()) {
            size_t piece = std::min<size_t>(source.size() - at, 8000);
            // A piece that cuts a character short leaves it for the next piece.
            piece -= CoreCharsetTrimPartial(source.data() + at + piece, source.data() + at, table);
            // When trimming leaves nothing, as with a cut character at the very end, one byte is
            // taken all the same; otherwise at would stand still and the loop would not end.
            if (piece == 0) piece = std::min<size_t>(source.size() - at, 1);
            uint16_t n = CoreCharsetTranslate(source.data() + at, static_cast<uint16_t>(piece),
                                              out.data(), 65535, table, 1);
            utf8.append(out.data(), n);
            at += piece;
        }
        CoreHandleUnlock(charset);
    } else {
        utf8 = std::move(source);
    }
    std::string separator = line_break == nullptr || line_break[0] == '\0'
                                ? std::string("\r\n")
                                : std::string(line_break, BoundedLength(line_break, 16));
    std::string records;
    size_t start = 0;
    for (;;) {
        size_t end = utf8.find(separator, start);
        size_t lf = utf8.find('\n', start);
        // A bare line feed ends a paragraph too, whatever the separator; npos is the largest
        // value, so a mark that is not found loses. "a\r\nb\nc" with the default separator is cut
        // at 1 and 4 into a, b and c.
        size_t cut = std::min(end, lf);
        std::string paragraph =
            utf8.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
        AddRecord(records, CORE_CD_PARAGRAPH, ParagraphData(style_id, paragraph_flags));
        // An empty line is a paragraph record with no text record; empty text gives one such
        // paragraph.
        if (!paragraph.empty()) AddRecord(records, CORE_CD_TEXT, TextData(paragraph));
        if (cut == std::string::npos) break;
        start = cut + (cut == end ? separator.size() : 1);
        // A break at the very end of the text does not open one more empty paragraph.
        if (start >= utf8.size()) break;
    }
    if (b->records.size() + records.size() > kMaxValue) return CORE_ERR_TOO_LARGE;
    b->records += records;
    return CORE_NOERROR;
}

VLCORE_API CoreStatus CoreImportCd(CoreHandle builder, const char* path, uint16_t flags) {
    (void)flags;
    auto b = Builders().Get(builder);
    if (b == nullptr) return CORE_ERR_BAD_HANDLE;
    if (path == nullptr) return CORE_ERR_BAD_ARGUMENT;
    std::string bytes;
    if (!ReadFileBytes(std::string(path, BoundedLength(path, 4096)), CORE_CD_MAX_FILE, &bytes))
        return CORE_ERR_FILE;
    if (bytes.size() < 8 || bytes.compare(0, 4, CORE_CD_FILE_MAGIC) != 0 ||
        Get16(bytes.data() + 4) != CORE_CD_FILE_VERSION)
        return CORE_ERR_NOTE_DAMAGED;
    std::string_view records(bytes.data() + 8, bytes.size() - 8);
    // Styles of the file get numbers of this builder; paragraphs follow them.
    std::map<uint32_t, uint32_t> styles;
    std::string out;
    bool ok = EachRecord(records, [&](uint16_t kind, std::string_view data) {
        std::string d(data);
        if (kind == CORE_CD_STYLE && d.size() >= 26) {
            // With next_style at 5, file styles 1 and 2 become 5 and 6, and a later paragraph of
            // style 2 is written with 6. A style must come before its paragraphs in the file, or
            // they get 0. Styles under 26 bytes fall to the last branch and are left out.
            uint32_t id = b->next_style++;
            styles[Get32(d.data())] = id;
            Put32(d.data(), id);
        } else if (kind == CORE_CD_PARAGRAPH && d.size() >= 8) {
            auto it = styles.find(Get32(d.data()));
            Put32(d.data(), it == styles.end() ? 0 : it->second);
        } else if (kind != CORE_CD_TEXT && kind != CORE_CD_BREAK) {
            return;  // a record of another kind is left out
        }
        if (kind == CORE_CD_TEXT && d.size() < 8) return;
        AddRecord(out, kind, d);
    });
    // The records gathered in out reach the builder only after the whole file has been walked, so
    // a damaged file adds none.
    if (!ok) return CORE_ERR_NOTE_DAMAGED;
    if (b->records.size() + out.size() > kMaxValue) return CORE_ERR_TOO_LARGE;
    b->records += out;
    return CORE_NOERROR;
}

VLCORE_API CoreStatus CoreRichTextClose(CoreHandle builder, void* reserved1, void* reserved2,
                                        void* reserved3, void* reserved4) {
    (void)reserved1;
    (void)reserved2;
    (void)reserved3;
    (void)reserved4;
    // The builder is removed before the note is looked up, so its handle is spent even when the
    // note is gone.
    auto b = Builders().Remove(builder);
    if (b == nullptr) return CORE_ERR_BAD_HANDLE;
    auto note = NoteOf(b->note);
    if (note == nullptr) return CORE_ERR_BAD_HANDLE;
    ReplaceItem(*note, Item{b->item, CORE_TYPE_RICHTEXT, 0, std::move(b->records)});
    return CORE_NOERROR;
}

VLCORE_API CoreStatus CoreRichTextFree(CoreHandle builder) {
    return Builders().Remove(builder) == nullptr ? CORE_ERR_BAD_HANDLE : CORE_NOERROR;
}

// Joins the text runs between paragraph records and hands a paragraph to routine when the next one
// starts or the value ends. Paragraph, text a, break, text b, paragraph gives "a b" and then an
// empty one.
VLCORE_API CoreStatus CoreRichTextParagraphs(const void* value, uint32_t length,
                                             CoreParagraphRoutine routine, void* context) {
    if (routine == nullptr || (value == nullptr && length != 0)) return CORE_ERR_BAD_ARGUMENT;
    std::string_view v(static_cast<const char*>(value), length);
    std::string paragraph;
    bool open = false;
    CoreStatus status = CORE_NOERROR;
    // The open flag keeps the first paragraph record from reporting an empty paragraph before it.
    // After a status other than CORE_NOERROR routine is not called again, but the walk goes on, so
    // damage further on still decides the result.
    auto flush = [&] {
        if (open && status == CORE_NOERROR)
            status = routine(context, paragraph.data(), static_cast<uint32_t>(paragraph.size()));
        paragraph.clear();
    };
    bool ok = EachRecord(v, [&](uint16_t kind, std::string_view data) {
        if (kind == CORE_CD_PARAGRAPH) {
            flush();
            open = true;
        } else if (kind == CORE_CD_TEXT) {
            open = true;
            paragraph += TextOfRun(data);
        } else if (kind == CORE_CD_BREAK) {
            open = true;
            paragraph += ' ';
        }
    });
    flush();
    if (!ok) return CORE_ERR_NOTE_DAMAGED;
    return status;
}
