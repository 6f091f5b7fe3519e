// Character-set codes and files, text translation, name forms and date records.
#include <cstring>
#include <vector>

#include "records.h"

using vlmail::BoundedLength;
using vlmail::CutCopy;
using vlmail::WholeCut;

namespace {

struct CodeFile {
    uint32_t code;
    const char* file;
};
constexpr CodeFile kCodeFiles[] = {
    {16, "q_cp1252.cls"},  {17, "q_cp437.cls"},   {18, "q_cp850.cls"},   {44, ""},
    {99, "q_cp1200.cls"},  {114, "q_cp932.cls"},  {115, "q_cp932.cls"},  {116, "q_cpbig5.cls"},
    {117, "q_cpks.cls"},   {118, "q_cpgb.cls"},   {119, "q_cp866.cls"},  {120, "q_cp852.cls"},
    {127, "q_cp1250.cls"}, {128, "q_cp1251.cls"}, {129, "q_cp1253.cls"}, {130, "q_cp1254.cls"},
    {131, "q_cp1255.cls"}, {132, "q_cp1256.cls"},
};

struct IdCode {
    uint16_t id;
    uint32_t code;
};
// Several ids may lead to one code: 82 and 160 both give 16. No row may use code 0, because
// MailCharsetCodeOfId returns 0 for an unknown id.
constexpr IdCode kIdCodes[] = {
    {2, 120},  {7, 119},  {8, 17},   {9, 18},   {18, 114}, {24, 117},
    {26, 116}, {27, 118}, {80, 127}, {81, 128}, {82, 16},  {83, 129},
    {84, 130}, {85, 131}, {86, 132}, {160, 16}, {256, 44},
};

constexpr uint16_t kStackBuffer = 1536;
constexpr uint16_t kNameBuffer = 256;

// Six bytes of the core's set may stand for one byte of a host set.
uint32_t TranslationRoom(uint16_t length) {
    // Both branches stay within 16 bits: 10900 bytes give 65400, and from 10901 on the room is
    // fixed at 65406, which is 10901 times 6.
    return length >= 10901 ? 65406u : uint32_t{length} * 6u;
}

using NameConvert = CoreStatus (*)(void*, void*, const char*, char*, uint16_t, uint16_t*);

// Gives the converter a NUL-terminated name of at most 255 bytes. The source is used directly when
// it already is one and otherwise copied to the local buffer. The destination is set to an empty
// string before the source is looked at, so a null source still leaves valid text.
uint16_t NameForm(NameConvert convert, const char* source, uint16_t length, int source_nul,
                  char* destination, uint16_t size) {
    if (destination == nullptr || size == 0) return 0;
    destination[0] = '\0';
    if (source == nullptr) return 0;
    char local[kNameBuffer];
    const char* text = source;
    if (source_nul == 0) {
        uint16_t n = CutCopy(source, length, local, kNameBuffer - 1);
        local[n] = '\0';
        text = local;
    } else if (BoundedLength(source, kNameBuffer) == kNameBuffer) {
        // A longer name is cut to 255 bytes at a whole character.
        uint16_t n = CutCopy(source, kNameBuffer - 1, local, kNameBuffer - 1);
        local[n] = '\0';
        text = local;
    }
    uint16_t result = 0;
    // When the core cannot convert the name, it is stored unconverted, cut to fit, rather than
    // lost.
    if (convert(nullptr, nullptr, text, destination, size, &result) != CORE_NOERROR) {
        result = CutCopy(text, BoundedLength(text, kNameBuffer), destination,
                         static_cast<uint16_t>(size - 1));
        destination[result] = '\0';
    }
    // Keeps the returned length below the size, so there is a place for the NUL: a size of 80
    // returns at most 79.
    return result < size ? result : static_cast<uint16_t>(size - 1);
}

// A translation through a table into a buffer of the stack or of core memory.
class Scratch {
  public:
    // Up to 1536 bytes come from the stack, which covers texts of 256 bytes at six bytes each; 257
    // bytes need 1542 and go to core memory. Callers must check status() before they use data(),
    // which is null after a failure.
    explicit Scratch(uint32_t size) : size_(size) {
        if (size <= kStackBuffer) {
            data_ = stack_;
        } else {
            status_ = CoreHandleAlloc(0, size, &handle_);
            if (status_ == CORE_NOERROR) data_ = static_cast<char*>(CoreHandleLock(handle_));
            // A block that was allocated but cannot be locked is reported as out of memory, so a
            // null data_ always comes with an error status.
            if (data_ == nullptr && status_ == CORE_NOERROR) status_ = CORE_ERR_NO_MEMORY;
        }
    }
    ~Scratch() {
        if (handle_ != 0) {
            CoreHandleUnlock(handle_);
            CoreHandleFree(handle_);
        }
    }
    // A copy would free the handle twice, or point into the stack buffer of another object.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    char* data() { return data_; }
    uint16_t size() const { return static_cast<uint16_t>(size_ > 0xFFFF ? 0xFFFF : size_); }
    CoreStatus status() const { return status_; }

  private:
    char stack_[kStackBuffer];
    char* data_ = nullptr;
    CoreHandle handle_ = 0;
    uint32_t size_;
    CoreStatus status_ = CORE_NOERROR;
};

}  // namespace

extern "C" const char* MailCharsetFile(uint32_t code) {
    for (const CodeFile& entry : kCodeFiles)
        if (entry.code == code) return entry.file;
    return nullptr;
}

extern "C" uint32_t MailCharsetCodeOfId(uint16_t id) {
    for (const IdCode& entry : kIdCodes)
        if (entry.id == id) return entry.code;
    return 0;
}

extern "C" uint16_t MailNameFormOut(const char* source, uint16_t length, int source_nul,
                                    char* destination, uint16_t size) {
    return NameForm(CoreNameConvertA, source, length, source_nul, destination, size);
}

extern "C" uint16_t MailNameFormIn(const char* source, uint16_t length, int source_nul,
                                   char* destination, uint16_t size) {
    return NameForm(CoreNameConvertB, source, length, source_nul, destination, size);
}

// Name conversion works on text in the core's set. Outgoing names are therefore converted before
// the translation, and incoming names after it. Without MAIL_TR_TERMINATE no NUL is written, and
// the returned length is the only mark of the end.
extern "C" uint16_t MailTranslateText(CoreHandle table, uint16_t flags, const char* source,
                                      uint16_t source_length, char* destination, uint16_t size) {
    if (destination == nullptr || size == 0) return 0;
    const bool terminate = (flags & MAIL_TR_TERMINATE) != 0;
    // A single byte has room for the NUL only.
    if (terminate && size == 1) {
        destination[0] = '\0';
        return 0;
    }
    // The NUL is kept out of the room from the start: a size of 10 leaves 9 bytes of text.
    const uint16_t room = terminate ? static_cast<uint16_t>(size - 1) : size;
    if (source == nullptr) source = "";
    uint16_t length = source_length == 0xFFFF ? CoreStrLength(source) : source_length;
    const bool name = (flags & MAIL_TR_USER_NAME) != 0;
    const bool source_nul = (flags & MAIL_TR_SOURCE_NUL) != 0 || source_length == 0xFFFF;
    // Without a table, or when it cannot be locked, the branches below copy the text untranslated.
    // Name conversion still takes place.
    const void* locked = table != 0 ? CoreHandleLock(table) : nullptr;
    uint16_t n = 0;
    char converted[kNameBuffer];
    // If both direction flags are set, the outgoing one wins; with neither, the text is copied as
    // it is.
    if ((flags & MAIL_TR_OUT) != 0) {
        if (name) {
            // The length must be replaced together with the source, since the translation below
            // reads the converted name.
            length = MailNameFormOut(source, length, source_nul ? 1 : 0, converted, kNameBuffer);
            source = converted;
        }
        n = locked != nullptr ? CoreCharsetTranslate(source, length, destination, room, locked, 0)
                              : CutCopy(source, length, destination, room);
    } else if ((flags & MAIL_TR_IN) != 0) {
        if (locked != nullptr) {
            n = CoreCharsetTranslate(source, length, destination, room, locked, 1);
            if (name) {
                char in[kNameBuffer];
                // The destination first holds the translated name. It is copied aside, cut to 255
                // bytes, because the converted form then overwrites the destination.
                uint16_t k = CutCopy(destination, n, in, kNameBuffer - 1);
                in[k] = '\0';
                uint16_t m = MailNameFormIn(in, k, 1, converted, kNameBuffer);
                n = CutCopy(converted, m, destination, room);
            }
        } else if (name) {
            uint16_t m = MailNameFormIn(source, length, source_nul ? 1 : 0, converted, kNameBuffer);
            n = CutCopy(converted, m, destination, room);
        } else {
            n = CutCopy(source, length, destination, room);
        }
    } else {
        n = CutCopy(source, length, destination, room);
    }
    if (locked != nullptr) CoreHandleUnlock(table);
    // Bounds the index of the NUL below: n can be at most size - 1 when a NUL is written.
    if (n > room) n = room;
    if (terminate) destination[n] = '\0';
    return n;
}

extern "C" CoreStatus MailListAppendText(CoreHandle table, CoreHandle list, int prefixed,
                                         int user_name, uint16_t* list_size, uint16_t index,
                                         const char* text, uint16_t length) {
    if (text == nullptr) text = "";
    if (table == 0) {
        // With no table and no name to convert, the text goes to the list directly, without a
        // buffer.
        if (user_name == 0) return CoreListAppend(list, prefixed, list_size, index, text, length);
        char converted[kNameBuffer];
        uint16_t n = MailTranslateText(0, MAIL_TR_IN | MAIL_TR_USER_NAME, text, length, converted,
                                       kNameBuffer);
        return CoreListAppend(list, prefixed, list_size, index, converted, n);
    }
    // Sized for the largest growth in translation. An empty text asks for 1 byte, because
    // MailTranslateText treats a size of 0 as no destination. The buffer must live until the
    // append below has read it.
    Scratch buffer(TranslationRoom(length) == 0 ? 1 : TranslationRoom(length));
    if (buffer.status() != CORE_NOERROR) return buffer.status();
    uint16_t n =
        MailTranslateText(table, user_name != 0 ? (MAIL_TR_IN | MAIL_TR_USER_NAME) : MAIL_TR_IN,
                          text, length, buffer.data(), buffer.size());
    return CoreListAppend(list, prefixed, list_size, index, buffer.data(), n);
}

// Returns 1 only when the code was found. The code is set to 16 before anything can fail, so a
// caller that ignores the result still has a code that MailCharsetFile knows.
extern "C" int MailLoadNativeCharset(uint32_t* code) {
    if (code == nullptr) return 0;
    *code = 16;
    uint16_t current_id = 0;
    // The first 16 bits of a table are read as its id. Without a current table the id stays 0.
    if (const void* current = CoreCharsetTable(); current != nullptr)
        std::memcpy(&current_id, current, sizeof current_id);
    char name[256] = {};
    if (CoreCharsetNativeName(name) != CORE_NOERROR) return 0;
    CoreHandle table = 0;
    if (CoreCharsetLoad(name, &table, 0) != CORE_NOERROR) return 0;
    uint16_t ids[2] = {0, 0};
    const void* locked = CoreHandleLock(table);
    CoreStatus status = locked != nullptr ? CoreCharsetSelect(locked, ids) : CORE_ERR_BAD_HANDLE;
    // The table is unlocked and freed before the status is checked, so a failed selection leaves
    // nothing behind. The ids were already copied into the local array.
    if (locked != nullptr) CoreHandleUnlock(table);
    CoreHandleFree(table);
    if (status != CORE_NOERROR) return 0;
    // Takes the id that is not the current one. With a current id of 256 and the pair 256 and 82,
    // it picks 82, which maps to code 16. If neither is current, the first is taken.
    const uint16_t native = ids[0] == current_id ? ids[1] : ids[0];
    const uint32_t mapped = MailCharsetCodeOfId(native);
    if (mapped == 0) return 0;
    *code = mapped;
    return 1;
}

// Unpacks the bit fields into parts and lets the core build the time from them. A date of
// 0x07E8030F gives year 2024, month 3, day 15; a time of 0x0E1E0000 gives 14:30:00.
extern "C" int MailDateRecordToTime(const MailDateRecord* record, CoreTimeParts* parts) {
    if (record == nullptr || parts == nullptr) return 0;
    std::memset(parts, 0, sizeof *parts);
    parts->year = static_cast<int32_t>(record->date >> 16);
    parts->month = static_cast<int32_t>((record->date >> 8) & 0xFF);
    parts->day = static_cast<int32_t>(record->date & 0xFF);
    parts->weekday = 0;
    parts->hour = static_cast<int32_t>(record->time >> 24);
    parts->minute = static_cast<int32_t>((record->time >> 16) & 0xFF);
    parts->second = static_cast<int32_t>((record->time >> 8) & 0xFF);
    parts->hundredths = static_cast<int32_t>(record->time & 0xFF);
    const int32_t local = record->tag == MAIL_DATE_TAG ? -1 : 0;
    parts->zone = local;
    parts->dst = local;
    // No ranges are checked above, so a month of 13 gets as far as this call, and the core's
    // status decides. Callers use parts.time only after a result of 1.
    return CoreTimeFromParts(parts) == CORE_NOERROR ? 1 : 0;
}

namespace vlmail {

// Replaces a text item of the note. Translation comes first, then name conversion if the flags ask
// for it, and the old item is deleted only after that, so a failed translation leaves it in place.
// A length of 0xFFFF for the name or the text means NUL-terminated.
CoreStatus WriteTextItem(CoreHandle table, CoreNote note, uint16_t flags, const char* name,
                         uint16_t name_length, const char* text, uint16_t length) {
    if (name == nullptr) return CORE_ERR_BAD_ARGUMENT;
    if (text == nullptr) text = "";
    if (name_length == 0xFFFF) name_length = CoreStrLength(name);
    if (length == 0xFFFF) length = CoreStrLength(text);
    const bool names = (flags & CORE_ITEM_NAMES) != 0;
    char converted[kNameBuffer];
    const char* value = text;
    uint16_t value_length = length;
    // Declared outside the block that fills it, because value may point into it until the final
    // append. Without a table a single byte is enough, as the buffer is not used.
    Scratch buffer(table != 0 ? (TranslationRoom(length) == 0 ? 1 : TranslationRoom(length)) : 1);
    if (table != 0) {
        if (buffer.status() != CORE_NOERROR) return buffer.status();
        const void* locked = CoreHandleLock(table);
        if (locked == nullptr) return CORE_ERR_BAD_HANDLE;
        value_length = CoreCharsetTranslate(text, length, buffer.data(), buffer.size(), locked, 1);
        CoreHandleUnlock(table);
        value = buffer.data();
    }
    if (names) {
        // The value is passed with its length and not as NUL-terminated, since the translation
        // adds no NUL. The converted name has at most 255 bytes.
        value_length = MailNameFormIn(value, value_length, 0, converted, kNameBuffer);
        value = converted;
    }
    // The status is not looked at, so a first write, with nothing to delete, goes on. Without this
    // step the append would add a second item of the same name.
    CoreNoteDeleteItem(note, name, name_length);
    return CoreNoteAppendText(note, flags, name, name_length, CORE_TYPE_TEXT, value, value_length);
}

}  // namespace vlmail
