// Mail: routing blocks and recipient lists, name resolution against the directory, sending
// into "mail.box", and mail notes made from formula arguments.
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bytes.h"
#include "directory_data.h"
#include "kept_databases.h"
#include "lookup_result.h"
#include "memory_blocks.h"
#include "names.h"
#include "notes_store.h"
#include "sqlite_db.h"
#include "text_util.h"
#include "user_id.h"
#include "vlcore/database.h"
#include "vlcore/directory.h"
#include "vlcore/items.h"
#include "vlcore/memory.h"
#include "vlcore/richtext.h"
#include "vlcore/status.h"
#include "vlcore/task.h"

namespace vlcore {
namespace {

// Block types for the two working lists of this code. Both blocks hold a text list without a type
// word, which is why they are passed to CoreListAppend as unprefixed.
constexpr uint16_t kRecipientListType = 0x0A1C;
constexpr uint16_t kLookupListType = 0x1A0C;

// The names of a text or text list value (entries holding "," are split there too).
std::vector<std::string> NamesOf(uint16_t type, std::string_view value) {
    std::vector<std::string> names;
    // The entries "Ann, Bob" and "Carl" give three names.
    for (const std::string& t : ItemTexts(type, value))
        for (const std::string& n : SplitTrim(t, ','))
            names.push_back(n);
    return names;
}

// Puts the type word in front, as the value blocks of CoreNameLookupBooks and the group list carry
// it. An Item keeps its type apart and takes MakeList's bytes alone.
std::string ListValueOf(const std::vector<std::string>& names) {
    std::string v;
    Append16(v, CORE_TYPE_TEXT_LIST);
    return v + MakeList(names);
}

// What one typed name turned into. The names shown and the addresses differ for a group: "Staff"
// with two members gives one resolved name, two routes and one group.
struct Resolution {
    std::vector<std::string> resolved;  // the names the items get
    std::vector<std::string> routes;    // the addresses mail goes to
    std::vector<std::string> groups;    // the groups expanded
    bool unresolved = false;
};

std::string PersonName(const DirectoryEntry& e) {
    std::vector<std::string> full = e.Texts("FullName");
    return full.empty() ? e.Text("ShortName") : full.front();
}

void ResolvePerson(const DirectoryEntry& e, Resolution* r) {
    r->routes.push_back(PersonName(e));
}

// Looks a name up in the directory and adds to the resolution. Exactly one name goes to the
// resolved list on each path, so the items never lose an entry; routes are added only when it is
// known where the mail should go.
void ResolveName(const Directory& d, const std::string& name, int may_choose,
                 CoreAmbiguityRoutine ambiguity, void* ambiguity_context,
                 CoreNoMatchRoutine no_match, Resolution* r) {
    std::vector<const DirectoryEntry*> matches = FindUsers(d, name);
    if (matches.empty()) {
        // An Internet address goes out as it is.
        if (name.find('@') != std::string::npos) {
            r->resolved.push_back(name);
            r->routes.push_back(name);
            return;
        }
        if (no_match != nullptr) no_match(name.c_str());
        r->unresolved = true;
        // The name stays in the item as typed, but gets no route.
        r->resolved.push_back(name);
        return;
    }
    const DirectoryEntry* chosen = matches.size() == 1 ? matches.front() : nullptr;
    if (chosen == nullptr) {
        // Several matches are put to the caller's routine as a lookup result. Without a routine,
        // or without a choice from it, the name counts as unresolved.
        if (ambiguity != nullptr) {
            LookupBuilder builder({"FullName", "MailDomain", "Location", "MailFile", "ListName"});
            builder.AddName(matches);
            CoreHandle result = builder.Finish();
            const void* base = CoreHandleLock(result);
            uint16_t count = 0;
            const void* name_entry = CoreLookupFirstMatch(base, nullptr, &count);
            const void* first = CoreLookupNextMatch(base, name_entry, nullptr);
            const void* choice = nullptr;
            ambiguity(ambiguity_context, may_choose, name.c_str(), 1, &result, &first, &count,
                      &choice);
            // The choice is one of the result's matches: which one, by its place.
            size_t index = 0;
            for (const void* m = first; m != nullptr && choice != nullptr;
                 m = CoreLookupNextMatch(base, name_entry, m), ++index) {
                // The result lists the matches in the order they were added, so the place of the
                // choice there is also its place in the matches: the third match is matches[2].
                if (m == choice && index < matches.size()) chosen = matches[index];
            }
            // The choice points into this block, so the block is freed only after the walk above.
            // The chosen entry belongs to the directory and outlives it.
            CoreHandleFree(result);
        }
        if (chosen == nullptr) {
            r->unresolved = true;
            r->resolved.push_back(name);
            return;
        }
    }
    // The items keep the group's name, while the mail goes to its members.
    if (chosen->form == "Group") {
        const std::string group = chosen->Text("ListName");
        r->resolved.push_back(group.empty() ? name : group);
        r->groups.push_back(group.empty() ? name : group);
        for (const std::string& member : ExpandGroup(d, *chosen)) {
            std::vector<const DirectoryEntry*> m = FindUsers(d, member);
            // A member found as exactly one person goes out under the name in the directory. One
            // that is unknown, ambiguous or not a person goes out as the group lists it, without
            // asking the caller's routine.
            if (m.size() == 1 && m.front()->form == "Person")
                ResolvePerson(*m.front(), r);
            else
                r->routes.push_back(member);
        }
        return;
    }
    r->resolved.push_back(PersonName(*chosen));
    ResolvePerson(*chosen, r);
}

// The handles of the recipient lists lie in the routing block one after another, 4 bytes each, so
// list 3 starts 12 bytes after list 0.
CoreHandle* ListSlot(uint8_t* block, uint16_t index) {
    return reinterpret_cast<CoreHandle*>(block + CORE_ROUTING_LISTS + 4 * index);
}

CoreHandle ListHandle(const uint8_t* block, uint16_t index) {
    return Get32(block + CORE_ROUTING_LISTS + 4 * index);
}

// Copies the note's items into a new document of "mail.box", whose connection the process
// keeps: the mail library sends into it once for every message.
CoreStatus DeliverToMailBox(const Note& note, int sign, int encrypt, const std::string& server) {
    // This reference keeps the connection open until the note is stored, even if the table of kept
    // databases is emptied meanwhile.
    std::shared_ptr<Database> box;
    CoreStatus status = KeptDatabase(CORE_MAIL_BOX, &box);
    // Only a missing mail box is created here, and the connection is then asked for again; any
    // other error goes back to the caller.
    if (status == CORE_ERR_NO_SUCH_DB) {
        CoreHandle creation = 0;
        status = CoreDbCreateFromTemplate(CORE_MAIL_BOX, "mailbox.vdt", nullptr, &creation);
        if (status == CORE_NOERROR) status = CoreDbCreateFinish(creation);
        if (status == CORE_ERR_DB_EXISTS) status = CORE_NOERROR;  // made by another meanwhile
        if (status == CORE_NOERROR) status = KeptDatabase(CORE_MAIL_BOX, &box);
    }
    if (status != CORE_NOERROR) return status;
    // The delivery marks go into a new note, so the sender's note does not get them.
    Note copy;
    copy.note_class = CORE_NOTE_DOCUMENT;
    copy.items = note.items;
    // Signing and encryption are only recorded here, as the texts "1" or "0" beside the message.
    ReplaceItem(copy, Item{"$MailSign", CORE_TYPE_TEXT, CORE_ITEM_SUMMARY, sign ? "1" : "0"});
    ReplaceItem(copy, Item{"$MailEncrypt", CORE_TYPE_TEXT, CORE_ITEM_SUMMARY, encrypt ? "1" : "0"});
    ReplaceItem(copy, Item{"$MailServer", CORE_TYPE_TEXT, CORE_ITEM_SUMMARY, server});
    return StoreNote(*box, &copy, false, false);
}

std::string ArgText(uint16_t type, const CoreValueRef& v) {
    std::string_view value(static_cast<const char*>(v.data), v.data == nullptr ? 0 : v.length);
    // An argument of a type that has no text form counts as an empty text.
    return ItemText(type, value).value_or("");
}

}  // namespace
}  // namespace vlcore

using namespace vlcore;

VLCORE_API CoreStatus CoreRecipientListCreate(uint16_t reserved1, uint16_t reserved2,
                                              uint16_t reserved3, uint16_t reserved4,
                                              CoreHandle* list, uint16_t* size) {
    (void)reserved1;
    (void)reserved2;
    (void)reserved3;
    (void)reserved4;
    if (list == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *list = NewBlock(kRecipientListType, MakeList({}));
    if (*list == 0) return CORE_ERR_NO_MEMORY;
    // An empty list is its count word alone, hence 2 bytes.
    if (size != nullptr) *size = 2;
    // The new list is handed over locked, and the caller has to unlock it.
    CoreHandleLock(*list);
    return CORE_NOERROR;
}

// Adds one recipient to the last list of a routing block and starts another list when that one is
// full. The block keeps the number of its lists and, apart from it, the number of recipients in
// all of them.
VLCORE_API CoreStatus CoreNameAddExpanded(void* block, const char* text, uint16_t length,
                                          uint16_t reserved1, uint16_t reserved2) {
    (void)reserved1;
    (void)reserved2;
    if (block == nullptr || (text == nullptr && length != 0)) return CORE_ERR_BAD_ARGUMENT;
    auto* b = static_cast<uint8_t*>(block);
    uint16_t count = Get16(b + CORE_ROUTING_COUNT);
    // The count is used to find a handle in the block, so a number over the limit is refused
    // before it is used.
    if (count > CORE_ROUTING_MAX_LISTS) return CORE_ERR_BAD_ARGUMENT;
    // With two full lists, the first pass fails to append, and the second makes list 2, raises the
    // count to 3 and appends there. A text that does not fit even into a new list ends the loop
    // with CORE_ERR_CANNOT_GROW.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (count == 0 || attempt == 1) {
            if (count >= CORE_ROUTING_MAX_LISTS) return CORE_ERR_CANNOT_GROW;
            CoreHandle list = 0;
            CoreStatus status = CoreRecipientListCreate(0, 0, 0, 0, &list, nullptr);
            if (status != CORE_NOERROR) return status;
            // The list was made locked, and nothing here needs its address, so the lock is given
            // back before the handle is stored.
            CoreHandleUnlock(list);
            Put32(ListSlot(b, count), list);
            Put16(b + CORE_ROUTING_COUNT, ++count);
        }
        uint16_t size = 0;
        // The index 0xFFFF lies past the end of any list that can still grow, so the text is
        // appended.
        CoreStatus status = CoreListAppend(ListHandle(b, count - 1), 0, &size, 0xFFFF,
                                           text == nullptr ? "" : text, length);
        if (status == CORE_ERR_CANNOT_GROW) continue;
        if (status != CORE_NOERROR) return status;
        Put32(b + CORE_ROUTING_RECIPIENTS, Get32(b + CORE_ROUTING_RECIPIENTS) + 1);
        return CORE_NOERROR;
    }
    return CORE_ERR_CANNOT_GROW;
}

// Gathers names for CoreNameLookupBooks. The type comes as an argument, so the names must not
// start with a type word. The first call, with a zero handle, makes the list, and later calls add
// to it; repeated names are kept and sorted out in the lookup.
VLCORE_API CoreStatus CoreNameLookupAdd(CoreHandle* lookup, void* block, const void* names,
                                        uint16_t length, uint16_t type) {
    (void)block;
    if (lookup == nullptr || (names == nullptr && length != 0)) return CORE_ERR_BAD_ARGUMENT;
    if (type != CORE_TYPE_TEXT && type != CORE_TYPE_TEXT_LIST) return CORE_ERR_BAD_ARGUMENT;
    std::string_view value(static_cast<const char*>(names), names == nullptr ? 0 : length);
    if (!ValidValue(type, value)) return CORE_ERR_BAD_ARGUMENT;
    if (*lookup == 0) {
        *lookup = NewBlock(kLookupListType, MakeList({}));
        if (*lookup == 0) return CORE_ERR_NO_MEMORY;
    }
    for (const std::string& n : NamesOf(type, value)) {
        uint16_t size = 0;
        CoreStatus status =
            CoreListAppend(*lookup, 0, &size, 0xFFFF, n.data(),
                           static_cast<uint16_t>(std::min<size_t>(n.size(), 0xFFFF)));
        // Names added before a failure stay in the list, and the list stays the caller's.
        if (status != CORE_NOERROR) return status;
    }
    return CORE_NOERROR;
}

// Resolves the gathered names in one pass, then uses the outcomes twice: the routes go into the
// routing block as recipients, and the item values are rewritten with the resolved names. The
// gathered list is only read, not freed.
VLCORE_API CoreStatus CoreNameLookupBooks(CoreHandle lookup, void* block, const char* mail_server,
                                          const char* user, uint16_t item_count,
                                          const char* const* item_names, CoreHandle* values,
                                          uint32_t* value_lengths, uint16_t reserved1,
                                          int* unresolved, CoreAmbiguityRoutine ambiguity,
                                          void* ambiguity_context, CoreNoMatchRoutine no_match,
                                          void* reserved2) {
    (void)mail_server;
    (void)user;
    (void)item_names;
    (void)reserved1;
    (void)reserved2;
    if (unresolved != nullptr) *unresolved = 0;
    if (block == nullptr) return CORE_ERR_BAD_ARGUMENT;
    std::string gathered;
    if (!BlockBytes(lookup, &gathered)) return CORE_ERR_BAD_HANDLE;
    CoreStatus status = CORE_NOERROR;
    auto d = CurrentDirectory(&status);
    if (d == nullptr) return status;
    // Each gathered name is resolved once.
    std::map<std::string, Resolution> resolved;
    if (auto entries = ListEntries(gathered)) {
        for (std::string_view e : *entries) {
            std::string name(e);
            // Names that differ only in case share one outcome, so the caller's routines are asked
            // once for "Ann" and "ANN".
            if (resolved.count(ToLower(name)) != 0) continue;
            Resolution r;
            ResolveName(*d, name, 1, ambiguity, ambiguity_context, no_match, &r);
            resolved.emplace(ToLower(name), std::move(r));
        }
    }
    std::vector<std::string> groups;
    std::set<std::string> routed;  // each address once
    bool any_unresolved = false;
    // The map runs in the order of the lower-case names, so recipients are not added in the order
    // in which they were typed.
    for (auto& [key, r] : resolved) {
        any_unresolved = any_unresolved || r.unresolved;
        for (const std::string& route : r.routes) {
            // Someone named directly and also in a group gets the mail once: "Ann" and "Staff"
            // with Ann and Bob make two recipients, not three.
            if (!routed.insert(ToLower(route)).second) continue;
            status = CoreNameAddExpanded(
                block, route.data(), static_cast<uint16_t>(std::min<size_t>(route.size(), 0xFFFF)),
                0, 0);
            // Recipients already added stay in the block after a failure, and the item values are
            // not yet changed.
            if (status != CORE_NOERROR) return status;
        }
        groups.insert(groups.end(), r.groups.begin(), r.groups.end());
    }
    // The items' values become lists of the resolved names.
    for (uint16_t i = 0; values != nullptr && i < item_count; ++i) {
        std::string bytes;
        if (values[i] == 0 || !BlockBytes(values[i], &bytes)) continue;
        // The stated length may be shorter than the block but is never trusted beyond it.
        size_t length = value_lengths != nullptr ? std::min<size_t>(value_lengths[i], bytes.size())
                                                 : bytes.size();
        // Less than the type word is no value, and the item is left as it is.
        if (length < 2) continue;
        std::vector<std::string> out;
        for (const std::string& n :
             NamesOf(Get16(bytes.data()), std::string_view(bytes.data() + 2, length - 2))) {
            auto it = resolved.find(ToLower(n));
            // A name that was never gathered has no outcome and stays as it stands.
            if (it == resolved.end()) {
                out.push_back(n);
                continue;
            }
            out.insert(out.end(), it->second.resolved.begin(), it->second.resolved.end());
        }
        // The new value is a text list even if the old one was a single text, so its type word is
        // written anew.
        std::string value = ListValueOf(out);
        if (value.size() > CORE_HANDLE_MAX_SIZE) return CORE_ERR_CANNOT_GROW;
        status = CoreHandleRealloc(values[i], static_cast<uint32_t>(value.size()));
        if (status != CORE_NOERROR) return status;
        std::memcpy(CoreHandleLock(values[i]), value.data(), value.size());
        CoreHandleUnlock(values[i]);
        // The caller's length has to follow the new value, as a resolved name may be longer or
        // shorter than the typed one.
        if (value_lengths != nullptr) value_lengths[i] = static_cast<uint32_t>(value.size());
    }
    auto* b = static_cast<uint8_t*>(block);
    // A group list already in the block is kept; one is made only for an empty slot.
    if (!groups.empty() && Get32(b + CORE_ROUTING_GROUPS) == 0)
        Put32(b + CORE_ROUTING_GROUPS, NewBlock(CORE_TYPE_TEXT_LIST, ListValueOf(groups)));
    if (unresolved != nullptr) *unresolved = any_unresolved ? 1 : 0;
    return CORE_NOERROR;
}

// Puts the recipient list into the note and delivers a copy of the note to the mail box. The list
// comes without a type word, just as an item's value is stored, so its bytes are used directly.
VLCORE_API CoreStatus CoreMailSend(CoreNote note, int sign, int encrypt, uint16_t reserved1,
                                   CoreHandle recipient_list, const char* mail_server,
                                   void* reserved2, void* reserved3, void* reserved4,
                                   void* reserved5) {
    (void)reserved1;
    (void)reserved2;
    (void)reserved3;
    (void)reserved4;
    (void)reserved5;
    auto n = NoteOf(note);
    if (n == nullptr) return CORE_ERR_BAD_HANDLE;
    std::string list;
    if (!BlockBytes(recipient_list, &list)) return CORE_ERR_BAD_HANDLE;
    // A block may hold more than its list: the list is as long as it says.
    if (list.size() < 2) return CORE_ERR_BAD_ARGUMENT;
    // The size is worked out as in ListAt: first the length words have to fit, then the texts they
    // announce. Two entries of 3 and 5 bytes give 2 + 4 + 8 = 14.
    size_t count = Get16(list.data()), size = 2 + 2 * count;
    if (size > list.size()) return CORE_ERR_BAD_ARGUMENT;
    for (size_t i = 0; i < count; ++i)
        size += Get16(list.data() + 2 + 2 * i);
    if (size > list.size()) return CORE_ERR_BAD_ARGUMENT;
    // Bytes after the list would make the item's value longer than the list it holds.
    list.resize(size);
    // No recipients is a success with nothing delivered, and the note is left unchanged.
    if (count == 0) return CORE_NOERROR;
    // The item is set on the caller's open note, from which the delivered copy takes its items.
    ReplaceItem(*n,
                Item{"Recipients", CORE_TYPE_TEXT_LIST, CORE_ITEM_SUMMARY | CORE_ITEM_NAMES, list});
    const std::string server = mail_server == nullptr
                                   ? std::string()
                                   : std::string(mail_server, BoundedLength(mail_server, 256));
    return DeliverToMailBox(*n, sign, encrypt, server);
}

// Fills a mail note from formula arguments, in this order: recipients, subject, body and option
// words. Only the first is required once there are arguments. Without arguments the current note
// itself is the mail, so just its handle is checked.
VLCORE_API CoreStatus CoreMailPrepare(CoreDb run_db, uint32_t flags, CoreNote current,
                                      CoreNote mail, uint16_t function, uint16_t argc,
                                      const uint16_t* types, const CoreValueRef* values,
                                      uint16_t* send_flags) {
    (void)run_db;
    (void)flags;
    (void)function;
    if (send_flags != nullptr) *send_flags = 0;
    auto m = NoteOf(argc == 0 ? current : mail);
    if (m == nullptr) return CORE_ERR_BAD_HANDLE;
    if (argc == 0) return CORE_NOERROR;
    if (types == nullptr || values == nullptr) return CORE_ERR_BAD_ARGUMENT;
    auto arg = [&](uint16_t i) -> std::string_view {
        return std::string_view(static_cast<const char*>(values[i].data),
                                values[i].data == nullptr ? 0 : values[i].length);
    };
    // The recipients may come as a list or as one text with commas, and at least one name must
    // come out.
    std::vector<std::string> to = NamesOf(types[0], arg(0));
    if (to.empty()) return CORE_ERR_BAD_ARGUMENT;
    ReplaceItem(
        *m, Item{"SendTo", CORE_TYPE_TEXT_LIST, CORE_ITEM_SUMMARY | CORE_ITEM_NAMES, MakeList(to)});
    ReplaceItem(*m, Item{"Form", CORE_TYPE_TEXT, CORE_ITEM_SUMMARY, "Memo"});
    char user[257];
    // When no user name is to be had, the note is left without a new "From" instead of failing.
    if (EffectiveUserName(user, sizeof user) == CORE_NOERROR && user[0] != '\0')
        ReplaceItem(*m, Item{"From", CORE_TYPE_TEXT, CORE_ITEM_SUMMARY | CORE_ITEM_NAMES, user});
    if (argc > 1)
        ReplaceItem(
            *m, Item{"Subject", CORE_TYPE_TEXT, CORE_ITEM_SUMMARY, ArgText(types[1], values[1])});
    if (argc > 2) {
        // The body is built as rich text on the mail note. The items set above stay in the note if
        // this step fails.
        CoreHandle builder = 0;
        CoreStatus status = CoreRichTextCreate(mail, "Body", &builder);
        if (status != CORE_NOERROR) return status;
        std::string body = ArgText(types[2], values[2]);
        status = CoreRichTextAddText(builder, 0, 0, body.data(), static_cast<uint32_t>(body.size()),
                                     "\n", CORE_TEXT_IN_MEMORY, 0);
        // The builder ends one way or the other: closed when the text went in, freed when it did
        // not.
        if (status == CORE_NOERROR)
            status = CoreRichTextClose(builder, nullptr, nullptr, nullptr, nullptr);
        else
            CoreRichTextFree(builder);
        if (status != CORE_NOERROR) return status;
    }
    if (argc > 3 && send_flags != nullptr) {
        // The words are compared without regard to case and add up: "[Sign]" and "[Encrypt]"
        // together give 0x2 | 0x4 = 0x6. Other words change nothing.
        for (const std::string& f : ItemTexts(types[3], arg(3))) {
            if (EqualNoCase(f, "[Sign]")) *send_flags |= 0x2;
            if (EqualNoCase(f, "[Encrypt]")) *send_flags |= 0x4;
        }
    }
    return CORE_NOERROR;
}
