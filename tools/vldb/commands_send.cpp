// vldb send: a memo resolved against the directory and sent into "mail.box".
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vldb.h"

namespace vldb {
namespace {

// Composes a memo from the command line options, resolves its names in the directory and mails it.
// Send writes each class's names to the note, reads the item back and adds it to one routing
// block; CoreNameLookupBooks then resolves them together, with NoMatch and Ambiguous as its
// callbacks. Only if no name stays unresolved are the items rewritten and the block's recipient
// lists mailed. The status s and the exit code result gate the steps, so a failure skips ahead to
// the release code at the end.
int NoMatch(const char* name) {
    std::fprintf(stderr, "vldb: no match in the directory for %s\n", name);
    return 0;
}

// Several matches: chosen when they all show the same full name, else none.
int Ambiguous(void*, int may_choose, const char* name, uint16_t books, const CoreHandle* results,
              const void* const*, const uint16_t*, const void** choice) {
    // Full names seen so far, without repeats. Two entries that both show "A" leave one element,
    // so the first match can be chosen; "A" and "B" leave two and lead to the message.
    std::vector<std::string> distinct;
    const void* first = nullptr;
    for (uint16_t b = 0; b < books; ++b) {
        const void* base = CoreHandleLock(results[b]);
        uint16_t count = 0;
        const void* entry = CoreLookupFirstMatch(base, nullptr, &count);
        for (const void* m = CoreLookupNextMatch(base, entry, nullptr); m != nullptr;
             m = CoreLookupNextMatch(base, entry, m)) {
            char full[257];
            CoreLookupListText(m, 0, 0, full, sizeof full);
            if (first == nullptr) first = m;
            bool known = false;
            for (const std::string& d : distinct)
                known = known || d == full;
            if (!known) distinct.emplace_back(full);
        }
        CoreHandleUnlock(results[b]);
    }
    // No match at all, or a may_choose of 0, also ends in the message. Both outcomes return 1, so
    // only *choice, left untouched in the second, tells them apart.
    if (may_choose && distinct.size() == 1 && first != nullptr) {
        *choice = first;
        return 1;
    }
    std::fprintf(stderr, "vldb: several matches in the directory for %s\n", name);
    return 1;
}

CoreStatus WriteNames(CoreNote note, const char* item, const std::vector<std::string>& names) {
    // ListValue puts no type in front of the list, so the type goes in as an argument of its own.
    std::string list = ListValue(names);
    return CoreNoteAppendText(note, CORE_ITEM_SUMMARY | CORE_ITEM_NAMES, item, CORE_WHOLE,
                              CORE_TYPE_TEXT_LIST, list.data(), static_cast<uint32_t>(list.size()));
}

}  // namespace

int Send(const Args& a) {
    const std::vector<std::string> to = a.All("--to");
    // Names in --cc or --bcc alone are not enough. Nothing is open yet, so nothing needs
    // releasing.
    if (to.empty()) return Usage();
    CoreNote note = 0;
    CoreStatus s = CoreNoteCreate(0, &note);
    if (s != 0) return Fail("note", s);
    const char* const items[] = {"SendTo", "CopyTo", "BlindCopyTo"};
    const char* const options[] = {"--to", "--cc", "--bcc"};
    s = CoreNoteWriteText(note, "Form", "Memo", CORE_WHOLE);
    if (s == 0) s = CoreNoteWriteText(note, "Subject", a.Get("--subject").c_str(), CORE_WHOLE);
    // A task user that cannot be had or is empty is no error: s stays 0 and the memo gets no From
    // item.
    char user[257];
    if (s == 0 && CoreSetTaskContext(1, user, nullptr) == 0 && user[0] != '\0')
        s = CoreNoteWriteText(note, "From", user, CORE_WHOLE);
    if (s == 0 && a.Has("--body")) {
        CoreHandle builder = 0;
        s = CoreRichTextCreate(note, "Body", &builder);
        std::string body = a.Get("--body");
        if (s == 0)
            s = CoreRichTextAddText(builder, 0, 0, body.data(), static_cast<uint32_t>(body.size()),
                                    "\n", CORE_TEXT_IN_MEMORY, 0);
        if (s == 0) s = CoreRichTextClose(builder, nullptr, nullptr, nullptr, nullptr);
    }
    // Each class's names, looked up together.
    CoreHandle lookup = 0;
    // Zeroed so that a failure before the lookup leaves a list count and handles of 0, and the
    // release code below finds nothing to free.
    uint8_t block[CORE_ROUTING_BLOCK_SIZE] = {};
    CoreHandle values[3] = {};
    uint32_t lengths[3] = {};
    uint16_t item_count = 0;
    for (int i = 0; i < 3 && s == 0; ++i) {
        std::vector<std::string> names = a.All(options[i]);
        if (names.empty()) continue;
        s = WriteNames(note, items[i], names);
        uint16_t type = 0;
        CoreHandle value = 0;
        uint32_t length = 0;
        // Reading the item back gives the handle and length that the lookup works on. The value
        // has two leading bytes that CoreNameLookupAdd is not given, hence the + 2 and length - 2.
        if (s == 0) s = CoreNoteReadItem(note, items[i], CORE_WHOLE, 0, &type, &value, &length);
        if (s == 0)
            s = CoreNameLookupAdd(&lookup, block,
                                  static_cast<const char*>(CoreHandleLock(value)) + 2,
                                  static_cast<uint16_t>(length - 2), type);
        if (value != 0) CoreHandleUnlock(value);
        // Slots are packed: with --to and --bcc but no --cc, slot 0 holds the SendTo value and
        // slot 1 the BlindCopyTo value. The rewriting loop below skips the same empty classes to
        // stay in step.
        values[item_count] = value;
        lengths[item_count] = length;
        ++item_count;
    }
    int unresolved = 0;
    if (s == 0)
        s = CoreNameLookupBooks(lookup, block, "", user, item_count, items, values, lengths, 0,
                                &unresolved, Ambiguous, nullptr, NoMatch, nullptr);
    int result = s == 0 ? 0 : Fail("name lookup", s);
    if (result == 0 && unresolved) {
        std::fprintf(stderr, "vldb: not sent: names stay unresolved\n");
        result = 1;
    }
    // The items take the resolved names; then the mail goes to each recipient list.
    uint16_t item = 0;
    for (int i = 0; i < 3 && result == 0; ++i) {
        if (a.All(options[i]).empty()) continue;
        // The item with the names as typed is removed first, so that the resolved list takes its
        // place.
        CoreNoteDeleteItem(note, items[i], CORE_WHOLE);
        CoreHandle copy = 0;
        const void* v = CoreHandleLock(values[item]);
        s = CoreListCopy(v, 1, &copy);
        CoreHandleUnlock(values[item]);
        if (s == 0)
            s = CoreNoteAppendItem(note, CORE_ITEM_SUMMARY | CORE_ITEM_NAMES, items[i], CORE_WHOLE,
                                   copy, lengths[item]);
        if (s != 0) result = Fail(items[i], s);
        ++item;
    }
    // The count is put together low byte first: bytes 02 01 give 258.
    const uint16_t lists =
        static_cast<uint16_t>(block[CORE_ROUTING_COUNT] | (block[CORE_ROUTING_COUNT + 1] << 8));
    uint32_t recipients = 0;
    std::memcpy(&recipients, block + CORE_ROUTING_RECIPIENTS, 4);
    if (result == 0 && recipients == 0) {
        std::fprintf(stderr, "vldb: not sent: no recipients\n");
        result = 1;
    }
    for (uint16_t i = 0; i < lists && result == 0; ++i) {
        CoreHandle list = 0;
        // The block is a plain byte array with no alignment promised for wider types, so each
        // four-byte handle is copied out; list 2 starts 8 bytes after list 0.
        std::memcpy(&list, block + CORE_ROUTING_LISTS + 4 * i, 4);
        s = CoreMailSend(note, a.Has("--sign"), a.Has("--encrypt"), 0, list, "", nullptr, nullptr,
                         nullptr, nullptr);
        // A failure ends the loop, but lists handed over before it are not called back.
        if (s != 0) result = Fail("send", s);
    }
    if (result == 0) std::printf("sent to %u recipients\n", recipients);
    // Runs whatever result is, so the lists are freed even when nothing was sent.
    for (uint16_t i = 0; i < lists; ++i) {
        CoreHandle list = 0;
        std::memcpy(&list, block + CORE_ROUTING_LISTS + 4 * i, 4);
        CoreHandleFree(list);
    }
    CoreHandle groups = 0;
    std::memcpy(&groups, block + CORE_ROUTING_GROUPS, 4);
    if (groups != 0) CoreHandleFree(groups);
    if (lookup != 0) CoreHandleFree(lookup);
    CoreNoteClose(note);
    return result;
}

}  // namespace vldb
