// Mail from an agent's formula (function 178): the mail note, its names resolved through the
// directory, and its sending into "mail.box" with the signing and encryption the server asks
// for.
#include <cstring>

#include "common/bytes.h"
#include "common/ids.h"
#include "common/text_cut.h"
#include "executive/formula_functions.h"
#include "vlcore/database.h"
#include "vlcore/directory.h"
#include "vlcore/items.h"
#include "vlcore/memory.h"
#include "vlcore/status.h"
#include "vlcore/task.h"

namespace skdr {
namespace {

constexpr uint32_t kPrepareFlags = 0xFFFF0008u;
constexpr uint16_t kItemCopyType = 0xC21E;
// These differ from the blind item's flags in the lowest bit alone, 0x45 against 0x44;
// RewriteItems picks between them by the item's index.
constexpr uint16_t kItemFlagsNames = 0x45;
constexpr uint16_t kItemFlagsBlind = 0x44;
constexpr size_t kDisplaySize = 512;
constexpr int kRecipientItems = 3;
// The order counts: GatherNames insists on index 0 and lets the others be missing, and
// RewriteItems gives index 2 the blind flags. Copies and lengths in Sending use the same indexes,
// and all three arrays go to the name lookup together.
constexpr const char* kRecipientItemNames[kRecipientItems] = {"SendTo", "CopyTo", "BlindCopyTo"};
// The items of the name lookup's matches that make the display text.
constexpr uint16_t kItemName = 0;
constexpr uint16_t kItemDomain = 1;
constexpr uint16_t kItemLocation = 2;
constexpr uint16_t kItemListName = 4;

// The value of a text item of the note ('\0' when it has none).
char FirstCharacterOfTextItem(CoreNote note, const char* name) {
    uint16_t type = 0;
    CoreHandle value = 0;
    uint32_t length = 0;
    // A missing item and one of another type both give '\0', which SendFlags takes as no wish at
    // all.
    if (CoreNoteReadItem(note, name, CoreStrLength(name), 0, &type, &value, &length) !=
            CORE_NOERROR ||
        type != CORE_TYPE_TEXT)
        return '\0';
    const auto* bytes = static_cast<const uint8_t*>(CoreHandleLock(value));
    // A text value is a type word and then its characters, so the first character is byte 2 and
    // the value needs at least 3 bytes: "1" has exactly 3. Both the reported length and the
    // block's own size must reach that far.
    const char c = bytes != nullptr && length > 2 && CoreHandleSize(value) > 2
                       ? static_cast<char>(bytes[2])
                       : '\0';
    if (bytes != nullptr) CoreHandleUnlock(value);
    return c;
}

// A nonzero "SecureMail" signs and encrypts every mail; the note's "Sign" and "Encrypt" may
// ask for either, and may turn one off only when the server does not demand it.
uint16_t SendFlags(CoreNote note, uint16_t flags) {
    const bool secure = CoreIniNumber("SecureMail") != 0;
    if (secure) flags |= kMailSign | kMailEncrypt;
    const struct {
        const char* item;
        uint16_t bit;
    } switches[] = {{"Sign", kMailSign}, {"Encrypt", kMailEncrypt}};
    for (const auto& s : switches) {
        const char c = FirstCharacterOfTextItem(note, s.item);
        // Characters other than '1' and '0' leave the bit as it came in. With "SecureMail" set, a
        // "Sign" of '0' changes nothing and the bit stays on; without it, the same '0' clears a
        // bit that the caller had set.
        if (c == '1') flags |= s.bit;
        if (c == '0' && !secure) flags &= static_cast<uint16_t>(~s.bit);
    }
    return flags;
}

// What one sending holds; freed in every case.
struct Sending {
    // Zeroed at the start, so that the count and the handles read as 0 until something is stored;
    // the destructor depends on this when a sending ends early.
    uint8_t block[CORE_ROUTING_BLOCK_SIZE] = {};
    CoreHandle lookup = 0;
    // Whole item values, type word included. A 0 means that the item was absent or that its value
    // has passed to the note.
    CoreHandle copies[kRecipientItems] = {};
    uint32_t lengths[kRecipientItems] = {};

    uint16_t ListCount() const { return Get16(block + CORE_ROUTING_COUNT); }
    // The handles stand side by side, 4 bytes each, so list 2 is read 8 bytes after the first.
    CoreHandle List(uint16_t i) const { return Get32(block + CORE_ROUTING_LISTS + 4 * i); }
    uint32_t Recipients() const { return Get32(block + CORE_ROUTING_RECIPIENTS); }
    CoreHandle Groups() const { return Get32(block + CORE_ROUTING_GROUPS); }

    ~Sending() {
        if (lookup != 0) CoreHandleFree(lookup);
        // A count beyond the table's maximum is taken as 0, which keeps the loop from reading
        // handles past the end of the table.
        const uint16_t lists = ListCount() > CORE_ROUTING_MAX_LISTS ? 0 : ListCount();
        for (uint16_t i = 0; i < lists; ++i)
            if (List(i) != 0) CoreHandleFree(List(i));
        for (CoreHandle c : copies)
            if (c != 0) CoreHandleFree(c);
        // RewriteItems sets this handle to 0 once the note has taken the groups, so they are freed
        // here only when that did not happen.
        if (Groups() != 0) CoreHandleFree(Groups());
    }
};

// Gathers the names of the recipient items, each value kept in a copy.
CoreStatus GatherNames(CoreNote note, Sending* s) {
    // Each item goes two ways: its names, without the type word, into the lookup, and its whole
    // value into a copy. For the text "Ann" the value has 5 bytes; the lookup gets the 3
    // characters and the copy all 5.
    for (int i = 0; i < kRecipientItems; ++i) {
        const char* name = kRecipientItemNames[i];
        uint16_t type = 0;
        CoreHandle value = 0;
        uint32_t length = 0;
        CoreStatus status =
            CoreNoteReadItem(note, name, CoreStrLength(name), 0, &type, &value, &length);
        if (status != CORE_NOERROR) {
            // Only "SendTo" is required. For the other two a failed read of whatever kind just
            // skips the item and leaves its copy 0.
            if (i == 0) return kMailNoSendTo;
            continue;
        }
        const uint32_t size = CoreHandleSize(value) < length ? CoreHandleSize(value) : length;
        // There must be room for the type word, and the size must fit in 16 bits because the
        // lookup takes it as a 16-bit number.
        if (size < 2 || size > 0xFFFF) return kFormulaBadArgument;
        const auto* bytes = static_cast<const uint8_t*>(CoreHandleLock(value));
        // The lookup handle goes in by address and is shared by all the items; SendMailNote later
        // tests it to see whether there is anything to look up.
        status = CoreNameLookupAdd(&s->lookup, s->block, bytes + 2, static_cast<uint16_t>(size - 2),
                                   type);
        if (status == CORE_NOERROR) status = CoreHandleAlloc(kItemCopyType, size, &s->copies[i]);
        if (status == CORE_NOERROR) {
            std::memcpy(CoreHandleLock(s->copies[i]), bytes, size);
            CoreHandleUnlock(s->copies[i]);
            s->lengths[i] = size;
        }
        // Unlocked before the status is tested, so that a failed add or allocation does not leave
        // the note's value locked. A copy already made stays in Sending, which frees it.
        CoreHandleUnlock(value);
        if (status != CORE_NOERROR) return status;
    }
    return CORE_NOERROR;
}

// The items get the resolved names, and the groups the lookup expanded.
CoreStatus RewriteItems(CoreNote note, Sending* s) {
    for (int i = 0; i < kRecipientItems; ++i) {
        // An item that was not gathered has no copy, and the note is left as it is for that name.
        if (s->copies[i] == 0) continue;
        const char* name = kRecipientItemNames[i];
        const uint16_t n = CoreStrLength(name);
        // The old item is removed first because the new value is appended, not written over it.
        CoreNoteDeleteItem(note, name, n);
        CoreStatus status = CoreNoteAppendItem(note, i == 2 ? kItemFlagsBlind : kItemFlagsNames,
                                               name, n, s->copies[i], s->lengths[i]);
        if (status != CORE_NOERROR) return status;
        // Cleared only after the append has worked: on failure the handle is still here and the
        // destructor frees it, on success the destructor must not touch it.
        s->copies[i] = 0;  // the note's now
    }
    const CoreHandle groups = s->Groups();
    if (groups != 0) {
        // The array's size counts the NUL, so 23 is passed for the 24 bytes.
        const char name[] = "RecipientGroupsExpanded";
        CoreStatus status =
            CoreNoteAppendItem(note, 0, name, sizeof name - 1, groups, CoreHandleSize(groups));
        if (status != CORE_NOERROR) return status;
        // The groups have gone to the note, and Sending must not free them a second time.
        Put32(s->block + CORE_ROUTING_GROUPS, 0);
    }
    return CORE_NOERROR;
}

// The display text of a match: its name, " @ " and its domain when it has one, and its
// location; a group by its list name. Cut on a whole character within the size.
void DisplayText(const void* match, char* out, size_t size) {
    char name[kDisplaySize], domain[kDisplaySize], location[kDisplaySize];
    CoreLookupListText(match, kItemName, 0, name, sizeof name);
    // A match without a name is treated as a group, and its list name goes straight into the
    // caller's buffer.
    if (name[0] == '\0') {
        CoreLookupListText(match, kItemListName, 0, out, static_cast<uint16_t>(size));
        return;
    }
    CoreLookupListText(match, kItemDomain, 0, domain, sizeof domain);
    CoreLookupListText(match, kItemLocation, 0, location, sizeof location);
    // Copying and appending below check no bounds, so the buffer must hold the longest case: three
    // texts of 511 characters, the 3 of " @ " and a NUL make 1537 bytes, and there are 1540.
    char joined[3 * kDisplaySize + 4];
    CoreStrCopy(joined, name);
    // The name "Ann" with the domain "Sales" gives "Ann @ Sales"; without a domain the separator
    // is left out too.
    if (domain[0] != '\0') {
        CoreStrAppend(joined, " @ ");
        CoreStrAppend(joined, domain);
    }
    CoreStrAppend(joined, location);
    CoreStrCopyMax(out, joined, static_cast<uint16_t>(size));
}

// The name entry of a lookup result whose first match is first.
const void* NameOfMatch(const void* base, const void* first) {
    uint16_t count = 0;
    // Walks the name entries from the start and compares addresses, not contents, so first has to
    // point into the block that is locked at base.
    for (const void* name = CoreLookupFirstMatch(base, nullptr, &count); name != nullptr;
         name = CoreLookupFirstMatch(base, name, &count))
        if (CoreLookupNextMatch(base, name, nullptr) == first) return name;
    return nullptr;
}

}  // namespace

// Called back by the name lookup for a name it cannot find. It only logs; SendMailNote learns of
// the failure from the lookup's unresolved count.
int MailNoMatch(const char* name) {
    CoreLogMessage(msg::kMailNoMatch, 0, name != nullptr ? name : "");
    return 0;
}

// Called back by the name lookup when a name has several matches. It reduces the matches of all
// the books to their distinct display texts. If one text remains and choosing is allowed, its
// first match becomes the choice; otherwise the ambiguity is logged.
int MailAmbiguity(void* context, int may_choose, const char* name, uint16_t book_count,
                  const CoreHandle* results, const void* const* first_matches,
                  const uint16_t* match_counts, const void** choice) {
    (void)context;
    if (name == nullptr) name = "";
    // The matches of all the books together are the most entries that chosen can ever need.
    uint32_t total = 0;
    for (uint16_t b = 0; b < book_count && match_counts != nullptr; ++b)
        total += match_counts[b];
    CoreHandle list = 0;
    void* locked = nullptr;
    uint16_t size = 0;
    CoreStatus status = CoreListCreate(0, 0, 0, &list, &locked, &size);
    const void** chosen = nullptr;  // the match of each distinct text
    if (status == CORE_NOERROR) {
        // The list is created locked; it is used through its handle from here on and locked again
        // just for each search.
        CoreHandleUnlock(list);
        // The extra slot keeps the request above zero bytes when no match was counted.
        status = CoreAllocStatus((total + 1) * sizeof(void*), reinterpret_cast<void**>(&chosen));
    }
    if (status != CORE_NOERROR) {
        CoreLogMessage(msg::kMailAmbiguous, status, name);
        if (list != 0) CoreHandleFree(list);
        return 1;
    }
    uint16_t distinct = 0;
    const bool books = results != nullptr && first_matches != nullptr && match_counts != nullptr;
    for (uint16_t b = 0; books && b < book_count; ++b) {
        const void* base = CoreHandleLock(results[b]);
        if (base == nullptr) continue;
        // Stepping from match to match needs the name entry they belong to, and the callback is
        // given only the first match, so the entry is searched for.
        const void* entry = NameOfMatch(base, first_matches[b]);
        const void* match = first_matches[b];
        for (uint16_t i = 0; entry != nullptr && match != nullptr && i < match_counts[b];
             ++i, match = CoreLookupNextMatch(base, entry, match)) {
            char text[kDisplaySize];
            DisplayText(match, text, sizeof text);
            const void* current = CoreHandleLock(list);
            const bool known = CoreListFind(current, 0, text, CoreStrLength(text), nullptr) != 0;
            CoreHandleUnlock(list);
            // The same person listed in two books as "Ann @ Sales" counts once: the second match
            // is dropped, distinct stays 1 and the first book's match can be chosen.
            if (known) continue;
            if (CoreListAppend(list, 0, &size, 0xFFFF, text, CoreStrLength(text)) != CORE_NOERROR)
                continue;
            // Reached only after the text is in the list, so slot n of chosen belongs to the n-th
            // text kept.
            chosen[distinct++] = match;
        }
        CoreHandleUnlock(results[b]);
    }
    if (may_choose != 0 && distinct == 1 && choice != nullptr)
        *choice = chosen[0];
    else
        CoreLogMessage(msg::kMailAmbiguous, 0, name);
    CoreFree(chosen);
    CoreHandleFree(list);
    return 1;
}

// The note is changed only after every name has been resolved, and sending comes last. The early
// returns rely on Sending to free whatever has been gathered by then.
CoreStatus SendMailNote(CoreNote note, uint16_t flags) {
    flags = SendFlags(note, flags);
    char server[257] = "";
    // Tested before the name is blanked below, so the setting must be present even where its value
    // is then not used.
    if (CoreIniText("MailServer", server, 255) == 0 || server[0] == '\0') return kMailNoServer;
    const uint32_t* features = CoreFeatureFlags();
    if (server[0] == '*' || (features != nullptr && (*features & CORE_FEATURE_WORKSTATION) != 0))
        server[0] = '\0';
    char user[257] = "";
    CoreStatus status = CoreSetTaskContext(1, user, nullptr);
    if (status != CORE_NOERROR) return status;
    Sending s;
    CoreHandle first = 0;
    uint16_t size = 0;
    status = CoreRecipientListCreate(16, 2, 4, 128, &first, &size);
    if (status != CORE_NOERROR) return status;
    CoreHandleUnlock(first);
    // Handle and count are stored at once, which makes the list Sending's to free if a later step
    // fails.
    Put32(s.block + CORE_ROUTING_LISTS, first);
    Put16(s.block + CORE_ROUTING_COUNT, 1);
    status = GatherNames(note, &s);
    if (status != CORE_NOERROR) return status;
    int unresolved = 0;
    if (s.lookup != 0) {
        status = CoreNameLookupBooks(s.lookup, s.block, server, user, kRecipientItems,
                                     kRecipientItemNames, s.copies, s.lengths, 0, &unresolved,
                                     MailAmbiguity, nullptr, MailNoMatch, nullptr);
        if (status != CORE_NOERROR) return status;
    } else if (s.Recipients() == 0) {
        // No lookup was started and the lists hold nobody, so there is no one to send to.
        return kMailNothingToLookUp;
    }
    // One unresolved name stops the whole mail, before the note's items are touched.
    if (unresolved != 0) return kMailUnresolved;
    status = RewriteItems(note, &s);
    if (status != CORE_NOERROR) return status;
    // Checked again because a lookup without unresolved names can still leave the lists without a
    // recipient.
    if (s.Recipients() == 0) return kMailUnresolved;
    // Read anew, since the lookup works on the same block and may have changed the count from the
    // 1 stored above.
    const uint16_t lists = s.ListCount() > CORE_ROUTING_MAX_LISTS ? 0 : s.ListCount();
    for (uint16_t i = 0; i < lists; ++i) {
        status = CoreMailSend(note, (flags & kMailSign) != 0, (flags & kMailEncrypt) != 0, 0,
                              s.List(i), server, nullptr, nullptr, nullptr, nullptr);
        // One send is made for each list, and the first failure ends the loop; lists before it
        // have already been handed over by then.
        if (status != CORE_NOERROR) return status;
    }
    return CORE_NOERROR;
}

CoreStatus SendMail(RunData* data, uint16_t function, CoreNote current, uint16_t argc,
                    const uint16_t* types, const CoreValueRef* values) {
    // Without arguments the current note itself is sent, and its recipient items are rewritten.
    // With arguments a new note is filled from them and the current one only serves the
    // preparation.
    CoreNote note = current;
    if (argc > 0) {
        CoreStatus status = CoreNoteCreate(0, &note);
        if (status != CORE_NOERROR) return status;
    }
    uint16_t flags = 0;
    CoreStatus status = CoreMailPrepare(RunDataWord(data, rd::kDatabase), kPrepareFlags, current,
                                        note, function, argc, types, values, &flags);
    if (status == CORE_NOERROR) status = SendMailNote(note, flags);
    // Closes only the note created here, whether or not the sending worked; the current note stays
    // the caller's.
    if (argc > 0) CoreNoteClose(note);
    return status;
}

}  // namespace skdr
