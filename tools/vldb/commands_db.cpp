// vldb create, note, dump, search.
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "vldb.h"

namespace vldb {
namespace {

// Joins the bytes low one first, so the result does not depend on the host's byte order and p
// needs no alignment: bytes 34 12 give 0x1234.
uint16_t Get16(const void* p) {
    const auto* b = static_cast<const unsigned char*>(p);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

// Starts at the highest byte and shifts down to byte 0, the same low-first order as Get16. The
// memcpy moves the bit pattern into a double without breaking the aliasing rules. The caller must
// supply 8 readable bytes.
double GetDouble(const void* p) {
    uint64_t bits = 0;
    const auto* b = static_cast<const unsigned char*>(p);
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | b[i];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

std::string NumberText(double d) {
    char text[40];
    // Whole numbers print without a fraction, 42.0 as "42". The 1e15 bound keeps "%.0f" within the
    // 40-character buffer, which a value like 1e300 would overrun; larger values, infinities and
    // NaN take the other branch. Fifteen digits there show 0.1 as "0.1", not its binary tail.
    if (d == std::floor(d) && std::fabs(d) < 1e15)
        std::snprintf(text, sizeof text, "%.0f", d);
    else
        std::snprintf(text, sizeof text, "%.15g", d);
    return text;
}

// p must point at 8 readable bytes; PrintItem checks the item length before calling.
std::string TimeText(const void* p) {
    TIMEDATE t;
    std::memcpy(t.bytes, p, 8);
    char text[80];
    uint16_t length = 0;
    CoreTimeToText(nullptr, nullptr, &t, text, sizeof text, &length);
    return text;
}

// Unpacks a 16-bit count, then that many 16-bit lengths, then the texts run together without
// separators. For "ab" and "c" the count is 2, the lengths are 2 and 1, and the texts begin at 2 +
// 2 * 2 = 6.
std::vector<std::string> ListTexts(const char* v, uint32_t length) {
    std::vector<std::string> out;
    if (length < 2) return out;
    size_t count = Get16(v);
    // A count whose length table would not fit in the value gives an empty list, so the loop can
    // read each length without a further check.
    if (2 + 2 * count > length) return out;
    size_t at = 2 + 2 * count;
    for (size_t i = 0; i < count; ++i) {
        size_t n = Get16(v + 2 + 2 * i);
        // at never passes length, so the subtraction cannot wrap. A text that would run past the
        // end stops the loop, and those already unpacked are kept.
        if (n > length - at) break;
        out.emplace_back(v + at, n);
        at += n;
    }
    return out;
}

std::string Join(const std::vector<std::string>& parts) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i)
        out += (i == 0 ? "" : ", ") + parts[i];
    return out;
}

// context is the item's name, handed through by PrintItem, so each paragraph line shows which item
// it belongs to.
CoreStatus PrintParagraph(void* context, const char* text, uint32_t length) {
    std::printf("%s| %.*s\n", static_cast<const char*>(context), static_cast<int>(length), text);
    return 0;
}

CoreStatus PrintItem(void*, const char* name, uint16_t type, uint16_t, const void* value,
                     uint32_t length) {
    const auto* v = static_cast<const char*>(value);
    switch (type) {
        case CORE_TYPE_TEXT:
            std::printf("%s: %.*s\n", name, static_cast<int>(length), v);
            break;
        case CORE_TYPE_TEXT_LIST:
            std::printf("%s: %s\n", name, Join(ListTexts(v, length)).c_str());
            break;
        case CORE_TYPE_NUMBER:
            std::printf("%s: %s\n", name, length == 8 ? NumberText(GetDouble(v)).c_str() : "?");
            break;
        case CORE_TYPE_TIME:
            std::printf("%s: %s\n", name, length == 8 ? TimeText(v).c_str() : "?");
            break;
        case CORE_TYPE_NUMBER_RANGE:
        case CORE_TYPE_TIME_RANGE: {
            std::vector<std::string> parts;
            // A range has a 4-byte head, whose first two bytes are the count, and then 8-byte
            // values. The loop also stops where the value ends: a count of 3 in 20 bytes prints
            // two, since the third would need 28.
            size_t count = length >= 4 ? Get16(v) : 0;
            for (size_t i = 0; i < count && 4 + 8 * (i + 1) <= length; ++i)
                parts.push_back(type == CORE_TYPE_NUMBER_RANGE
                                    ? NumberText(GetDouble(v + 4 + 8 * i))
                                    : TimeText(v + 4 + 8 * i));
            std::printf("%s: %s\n", name, Join(parts).c_str());
            break;
        }
        case CORE_TYPE_RICHTEXT:
            // The cast only fits the name to the void* context; PrintParagraph turns it back into
            // const text and does not write to it.
            CoreRichTextParagraphs(value, length, PrintParagraph, const_cast<char*>(name));
            break;
        case CORE_TYPE_ATTACHMENT: {
            // The value starts with a 16-bit name length and the name; the rest is counted as
            // content. With 100 bytes and a name of 8, the line reports 90.
            size_t n = length >= 2 ? Get16(v) : 0;
            if (n > length - 2) n = 0;
            std::printf("%s: attachment %.*s (%zu bytes)\n", name, static_cast<int>(n), v + 2,
                        length - 2 - n);
            break;
        }
        default: {
            std::string hex;
            char b[4];
            // At most 64 bytes are shown, as 128 hex digits. The cast to unsigned char stops sign
            // extension, which would turn a byte of ff into ffffffff.
            for (uint32_t i = 0; i < length && i < 64; ++i) {
                std::snprintf(b, sizeof b, "%02x", static_cast<unsigned char>(v[i]));
                hex += b;
            }
            std::printf("%s: type %u %s\n", name, type, hex.c_str());
            break;
        }
    }
    return 0;
}

// Gathers search hits so that notes are opened or printed after CoreDbSearch has returned, not
// from inside its callback.
struct Found {
    std::vector<std::pair<CoreNoteId, uint16_t>> notes;
};

CoreStatus Collect(void* context, const void*, CoreNoteId id, uint16_t note_class) {
    static_cast<Found*>(context)->notes.emplace_back(id, note_class);
    return 0;
}

// Takes decimal, 0x hexadecimal or leading-zero octal and keeps the low 16 bits: "0x10001" becomes
// 1. Text that is not a number gives 0.
uint16_t Number16(const std::string& text) {
    return static_cast<uint16_t>(std::strtoul(text.c_str(), nullptr, 0));
}

}  // namespace

int Create(const Args& a) {
    if (a.words().size() != 1) return Usage();
    const std::string path = a.words()[0];
    // Folders on the way are made inside the data directory.
    char data[257];
    CoreDataDirectory(data);
    std::string dir = data;
    std::vector<std::string> parts = Split(path, '/');
    // The last part is the database itself, so the loop stops short of it: "mail/eu/a.vdb" makes
    // "mail" and then "mail/eu".
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        // Dot parts would lead the mkdir calls out of the data directory or back over it. Folders
        // made for earlier parts stay when a later one is refused.
        if (parts[i] == ".." || parts[i] == ".") return Fail(path, CORE_ERR_NO_SUCH_DB);
        dir += "/" + parts[i];
        // A folder that already exists is fine, which lets several databases share one.
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return Fail(dir, CORE_ERR_FILE);
    }
    CoreHandle creation = 0;
    std::string title = a.Get("--title");
    std::string tmpl = a.Get("--template");
    CoreStatus s = CoreDbCreateFromTemplate(path.c_str(), tmpl.empty() ? nullptr : tmpl.c_str(),
                                            title.c_str(), &creation);
    // Creation takes two steps, and the handle from the first is passed on only if that step
    // succeeded.
    if (s == 0) s = CoreDbCreateFinish(creation);
    if (s != 0) return Fail(path, s);
    CoreDb db = 0;
    s = CoreDbOpen(path.c_str(), &db);
    if (s != 0) return Fail(path, s);
    if (a.Has("--options")) {
        uint32_t options =
            static_cast<uint32_t>(std::strtoul(a.Get("--options").c_str(), nullptr, 0));
        s = CoreDbSetOptions(db, options, 0xFFFFFFFFu);
    }
    // The version goes through Number16 and back to text, so "0x2B" is stored as "43".
    if (s == 0 && a.Has("--version"))
        s = CoreDbSetProperty(db, "version", std::to_string(Number16(a.Get("--version"))).c_str());
    if (s == 0 && a.Has("--no-agents")) s = CoreDbSetProperty(db, "flags", "8");
    if (s == 0 && a.Has("--read-only")) s = CoreDbSetProperty(db, "readonly", "1");
    // Closing before the status is looked at covers both outcomes. If a setting failed, the new
    // database remains but "created" is not printed.
    CoreDbClose(db);
    if (s != 0) return Fail(path, s);
    std::printf("created %s\n", path.c_str());
    return 0;
}

// The first word is the database and the others are item specs, applied in order. The first bad
// spec ends the loop and skips CoreNoteUpdate.
int NoteCommand(const Args& a) {
    if (a.words().empty()) return Usage();
    const std::string path = a.words()[0];
    CoreDb db = 0;
    CoreStatus s = CoreDbOpen(path.c_str(), &db);
    if (s != 0) return Fail(path, s);
    CoreNote note = 0;
    if (a.Has("--id"))
        s = CoreNoteOpen(
            db, static_cast<CoreNoteId>(std::strtoul(a.Get("--id").c_str(), nullptr, 0)), 0, &note);
    else
        s = CoreNoteCreate(db, &note);
    if (s != 0) {
        CoreDbClose(db);
        return Fail(path, s);
    }
    if (a.Has("--class")) {
        uint16_t cls = Number16(a.Get("--class"));
        CoreNoteWriteInfo(note, CORE_NOTE_INFO_CLASS, &cls);
    }
    int result = 0;
    for (size_t i = 1; i < a.words().size() && result == 0; ++i) {
        std::string error;
        s = WriteItemSpec(note, a.words()[i], &error);
        // When WriteItemSpec supplies its own message, that is printed and the exit code is 64;
        // otherwise the status is reported through Fail, giving 1. The comma expression prints and
        // then yields the 64.
        if (s != 0)
            result = error.empty() ? Fail(a.words()[i], s)
                                   : (std::fprintf(stderr, "vldb: %s\n", error.c_str()), 64);
    }
    if (result == 0) {
        s = CoreNoteUpdate(note, 0);
        if (s != 0) result = Fail(path, s);
    }
    CoreNoteId id = 0;
    CoreNoteInfo(note, CORE_NOTE_INFO_ID, &id);
    // The special-note entry refers to the note by ID, so it is set only after the note has been
    // saved.
    if (result == 0 && a.Has("--special")) {
        s = CoreDbSetSpecialNote(db, Number16(a.Get("--special")), id);
        if (s != 0) result = Fail(path, s);
    }
    if (result == 0) std::printf("note %u\n", id);
    CoreNoteClose(note);
    CoreDbClose(db);
    return result;
}

int Dump(const Args& a) {
    if (a.words().size() != 1) return Usage();
    const std::string path = a.words()[0];
    CoreDb db = 0;
    CoreStatus s = CoreDbOpen(path.c_str(), &db);
    if (s != 0) return Fail(path, s);
    Found found;
    s = CoreDbSearch(db, CORE_NOTE_ANY, nullptr, CORE_SEARCH_ALL, Collect, &found);
    // A failed search sets the exit code, but the notes collected before it failed are still
    // printed.
    int result = s == 0 ? 0 : Fail(path, s);
    for (const auto& [id, cls] : found.notes) {
        CoreNote note = 0;
        // A note that cannot be opened is passed over and does not change the exit code.
        if (CoreNoteOpen(db, id, 0, &note) != 0) continue;
        std::printf("note %u class %u\n", id, cls);
        CoreNoteItemScan(note, PrintItem, nullptr);
        CoreNoteClose(note);
    }
    CoreDbClose(db);
    return result;
}

int Search(const Args& a) {
    if (a.words().size() != 1) return Usage();
    const std::string path = a.words()[0];
    CoreDb db = 0;
    CoreStatus s = CoreDbOpen(path.c_str(), &db);
    if (s != 0) return Fail(path, s);
    Found found;
    uint16_t cls = a.Has("--class") ? Number16(a.Get("--class")) : CORE_NOTE_ANY;
    // --all wins when --private is given as well.
    uint16_t flags =
        a.Has("--all") ? CORE_SEARCH_ALL : (a.Has("--private") ? CORE_SEARCH_PRIVATE : 0);
    std::string pattern = a.Get("--flags");
    s = CoreDbSearch(db, cls, pattern.c_str(), flags, Collect, &found);
    // The hits are plain IDs held in found, so the database can be closed before they are printed.
    CoreDbClose(db);
    if (s != 0) return Fail(path, s);
    for (const auto& [id, c] : found.notes)
        std::printf("%u\n", id);
    return 0;
}

}  // namespace vldb
