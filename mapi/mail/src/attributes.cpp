// Message attributes of a draft, set one by one through numbered selectors.
#include <cstring>

#include "records.h"

using namespace vlmail;

namespace {

// The kind decides how the value argument is read. Flag and Choice take 16 bits, Date a
// MailDateRecord, Time and Number 8 raw bytes, and Count 16 or 32 bits depending on the selector.
// Entry and Category do not look at the value type.
enum class Kind { Text, Flag, Choice, Date, Time, Number, Count, Entry, Category, Unsupported };

struct Selector {
    uint32_t selector;
    Kind kind;
    const char* item;    // the item written
    uint16_t flags;      // item flags of caller texts
    const char* values;  // Choice: the text of each value, one letter each
};

// Selectors may share an item, so the later call wins: 19 and 133 both write PostedDate, once from
// a date record and once from a ready TIMEDATE. Flag rows name no item because they set a field of
// the draft instead.
constexpr Selector kSelectors[] = {
    {15, Kind::Text, "ConversationID", 5, nullptr},
    {19, Kind::Date, "PostedDate", 0, nullptr},
    {21, Kind::Choice, "DeliveryReport", 0, "BC"},
    {23, Kind::Flag, nullptr, 0, nullptr},
    {24, Kind::Flag, nullptr, 0, nullptr},
    {25, Kind::Unsupported, nullptr, 0, nullptr},
    {27, Kind::Date, "ExpirationDate", 0, nullptr},
    {34, Kind::Entry, "From", 0x45, nullptr},
    {40, Kind::Text, "InReplyTo", 4, nullptr},
    {42, Kind::Category, nullptr, 0, nullptr},
    {59, Kind::Choice, "NonDeliveryContents", 0, "01"},
    {60, Kind::Choice, "DeliveryReport", 0, "NB"},
    {71, Kind::Choice, "Importance", 0, "LNH"},
    {78, Kind::Date, "RespondBy", 0, nullptr},
    {79, Kind::Choice, "ReturnReceipt", 0, "01"},
    {81, Kind::Flag, nullptr, 0, nullptr},
    {82, Kind::Count, "MessageSensitivity", 4, nullptr},
    {84, Kind::Flag, nullptr, 0, nullptr},
    {91, Kind::Text, "Subject", 5, nullptr},
    {133, Kind::Time, "PostedDate", 0, nullptr},
    {134, Kind::Time, "DeliveredDate", 0, nullptr},
    {135, Kind::Number, "$TypeIcon", 0, nullptr},
    {277, Kind::Count, "$MapiMessageFlags", 0, nullptr},
    {278, Kind::Count, "$MapiStatus", 0, nullptr},
    {279, Kind::Count, "$MapiAccess", 0, nullptr},
    {280, Kind::Text, "$MapiMessageClass", 5, nullptr},
};

const Selector* Find(uint32_t selector) {
    for (const Selector& s : kSelectors)
        if (s.selector == selector) return &s;
    return nullptr;
}

MailResult CoreResult(CoreStatus status) {
    return status == CORE_NOERROR ? MAIL_OK : MAIL_CORE(status, MAIL_FAILURE);
}

// SetAttribute writes through the result without a null check, so each Flag row of the table needs
// a case here.
uint16_t* FlagOf(MailDraft* d, uint32_t selector) {
    switch (selector) {
        case 23:
            return &d->save_on_close;
        case 24:
            return &d->seal;
        case 81:
            return &d->keep_copy;
        case 84:
            return &d->sign;
        default:
            return nullptr;
    }
}

// The value is an index into the row's letters. For selector 71 with "LNH", value 2 writes "H".
MailResult SetChoice(MailDraft* d, const Selector& s, uint32_t type, const void* value) {
    if (type != MAIL_VALUE_16) return MAIL_BAD_ARGUMENT;
    uint16_t v = 0;
    std::memcpy(&v, value, sizeof v);
    // Keeps the index on a letter and off the closing NUL: with "01", value 2 is refused.
    if (v >= std::strlen(s.values)) return MAIL_BAD_ARGUMENT;
    const char text[2] = {s.values[v], '\0'};
    // Selector 60 leaves a "C" that is already stored, for instance by selector 21 with value 1,
    // and still answers success. Selector 21 has no such check and overwrites what 60 wrote.
    if (s.selector == 60) {
        char current[4] = "";
        if (CoreNoteGetText(d->note, "DeliveryReport", current, sizeof current) != 0 &&
            CoreStrCompare(current, "C") == 0)
            return MAIL_OK;
    }
    CoreStatus status = CoreNoteWriteText(d->note, s.item, text, 1);
    // Importance is mirrored into DeliveryPriority, but only after the first write succeeded. The
    // result is then that of the second write.
    if (status == CORE_NOERROR && s.selector == 71)
        status = CoreNoteWriteText(d->note, "DeliveryPriority", text, 1);
    return CoreResult(status);
}

MailResult SetCount(MailDraft* d, const Selector& s, uint32_t type, const void* value) {
    char text[16];
    if (s.selector == 82) {
        if (type != MAIL_VALUE_16) return MAIL_BAD_ARGUMENT;
        uint16_t v = 0;
        std::memcpy(&v, value, sizeof v);
        // Accepts 0 to 3 and everything from 0x4000 up: 3 and 16384 pass, 4 and 16383 do not.
        if (v > 3 && v < 0x4000) return MAIL_BAD_ARGUMENT;
        uint16_t n = CoreFormatBounded(text, sizeof text, "%u", unsigned{v});
        // Table 0 makes WriteTextItem skip the translation, which plain digits do not need.
        return CoreResult(WriteTextItem(0, d->note, s.flags, s.item, 0xFFFF, text, n));
    }
    if (type != MAIL_VALUE_32) return MAIL_BAD_ARGUMENT;
    uint32_t v = 0;
    std::memcpy(&v, value, sizeof v);
    uint16_t n = CoreFormatBounded(text, sizeof text, "%lu", static_cast<unsigned long>(v));
    return CoreResult(CoreNoteWriteText(d->note, s.item, text, n));
}

MailResult SetAttribute(MailDraft* d, const Selector& s, uint32_t type, const void* value) {
    MailSession* session = d->session_record;
    switch (s.kind) {
        case Kind::Unsupported:
            return MAIL_UNSUPPORTED;
        case Kind::Flag: {
            if (type != MAIL_VALUE_16) return MAIL_BAD_ARGUMENT;
            uint16_t v = 0;
            std::memcpy(&v, value, sizeof v);
            // The field is set to exactly 0 or 1; any other value leaves it as it was.
            if (v > 1) return MAIL_BAD_ARGUMENT;
            *FlagOf(d, s.selector) = v;
            return MAIL_OK;
        }
        case Kind::Choice:
            return SetChoice(d, s, type, value);
        case Kind::Count:
            return SetCount(d, s, type, value);
        case Kind::Text: {
            const auto* text = static_cast<const char*>(value);
            // For texts the type argument is the byte length, so 12 means twelve bytes here and
            // not MAIL_VALUE_DATE. From 0xFFFF up the text is read to its NUL, at most 0xFFFE
            // bytes, because WriteTextItem takes a length of 0xFFFF as a request to measure.
            uint16_t length =
                type >= 0xFFFF ? BoundedLength(text, 0xFFFE) : static_cast<uint16_t>(type);
            return CoreResult(
                WriteTextItem(session->table, d->note, s.flags, s.item, 0xFFFF, text, length));
        }
        case Kind::Date: {
            if (type != MAIL_VALUE_DATE) return MAIL_BAD_ARGUMENT;
            MailDateRecord record;
            std::memcpy(&record, value, sizeof record);
            CoreTimeParts parts;
            if (MailDateRecordToTime(&record, &parts) == 0) return MAIL_FAILURE;
            return CoreResult(CoreNoteWriteTime(d->note, s.item, &parts.time));
        }
        case Kind::Time: {
            if (type != MAIL_VALUE_8BYTE) return MAIL_BAD_ARGUMENT;
            TIMEDATE time;
            std::memcpy(&time, value, sizeof time);
            return CoreResult(CoreNoteWriteTime(d->note, s.item, &time));
        }
        case Kind::Number: {
            if (type != MAIL_VALUE_8BYTE) return MAIL_BAD_ARGUMENT;
            NUMBER number;
            std::memcpy(&number, value, sizeof number);
            MailResult r = CoreResult(CoreNoteWriteNumber(d->note, s.item, &number));
            // Storing the number also sets the field that selector 23 controls; a failed write
            // leaves it alone.
            if (r == MAIL_OK) d->save_on_close = 1;
            return r;
        }
        case Kind::Entry: {
            MailRecipientEntry entry;
            // The whole structure is copied, so the caller must supply a full MailRecipientEntry
            // even though only its name is used. A name that fills all 80 bytes without a NUL is
            // taken whole.
            std::memcpy(&entry, value, sizeof entry);
            uint16_t length = BoundedLength(entry.name, MAIL_NAME_SIZE);
            if (length == 0) return MAIL_BAD_ARGUMENT;
            return CoreResult(WriteTextItem(session->table, d->note, s.flags, s.item, 0xFFFF,
                                            entry.name, length));
        }
        case Kind::Category: {
            const auto* text = static_cast<const char*>(value);
            MailTextList& list = d->categories;
            // The current count is the index of the new entry, so it goes to the end. The count
            // grows only after the append succeeded, which keeps it in step with the list.
            CoreStatus status = MailListAppendText(session->table, list.handle, 1, 0, &list.size,
                                                   list.count, text, BoundedLength(text, 0xFFFE));
            if (status != CORE_NOERROR) return MAIL_CORE(status, MAIL_NO_MEMORY);
            list.count++;
            return MAIL_OK;
        }
    }
    return MAIL_BAD_ARGUMENT;
}

}  // namespace

extern "C" MailResult MailSetAttribute(MailHandle handle, uint32_t selector, int draft_flag,
                                       uint32_t value_type, const void* value) {
    if (draft_flag == 0) return MAIL_BAD_HANDLE;
    MailDraft* d = nullptr;
    if (MailDraftLock(handle, &d) != MAIL_OK) return MAIL_BAD_HANDLE;
    const Selector* s = Find(selector);
    MailResult r = MAIL_BAD_ARGUMENT;
    // Tested before the null check, so selector 25 answers MAIL_UNSUPPORTED even without a value.
    // An unknown selector or a null value keeps MAIL_BAD_ARGUMENT.
    if (s != nullptr && s->kind == Kind::Unsupported)
        r = MAIL_UNSUPPORTED;
    else if (s != nullptr && value != nullptr)
        r = SetAttribute(d, *s, value_type, value);
    // Unlocking may release a draft that was sent, so the record must not be touched after this.
    MailDraftUnlock(d);
    return r;
}
