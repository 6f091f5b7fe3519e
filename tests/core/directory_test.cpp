// The directory: servers, persons and groups; names in any form; lookups; and mail sent
// into "mail.box".
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core_env.h"
#include "host_process.h"
#include "vlcore/vlcore.h"

namespace {

using coretest::Bin;
using coretest::CoreEnv;

hosttest::Outcome Vldb(const std::vector<std::string>& args) {
    return hosttest::RunProgram(Bin("vldb"), args);
}

// Sales names Inner before that group exists, so members are stored as written and resolved only
// when looked up. A failed ASSERT leaves this function but not the test that called it.
void People() {
    ASSERT_EQ(Vldb({"person", "--name", "Alice Smith", "--short", "alice"}).status, 0);
    ASSERT_EQ(Vldb({"person", "--name", "CN=Ann Lee/O=Acme", "--short", "ann"}).status, 0);
    ASSERT_EQ(Vldb({"person", "--name", "Bob Brown", "--short", "bob"}).status, 0);
    ASSERT_EQ(Vldb({"group", "--name", "Sales", "Ann Lee/Acme", "Inner"}).status, 0);
    ASSERT_EQ(Vldb({"group", "--name", "Inner", "bob"}).status, 0);
}

TEST(CoreDirectory, NamesAreEqualInAnyForm) {
    CoreEnv env;
    People();
    // A bare or short name equals a full one that resolves to the same person, while two full
    // names with different organisations differ. "Srv1" matches without a directory record, and an
    // empty name equals nothing, not even another empty name.
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"CN=Ann Lee/O=Acme", "Ann Lee/Acme", true},
        {"Ann Lee", "CN=Ann Lee/O=Acme", true},
        {"ann", "Ann Lee/Acme", true},
        {"alice", "Alice Smith", true},
        {"ALICE SMITH", "alice smith", true},
        {"alice", "bob", false},
        {"Ann Lee/Acme", "Ann Lee/Other", false},
        {"Srv1", "CN=Srv1/O=Acme", true},
        {"", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CoreNamesEqual(c.a, c.b) != 0, c.equal) << c.a << " / " << c.b;
    char form[64];
    uint16_t length = 0;
    // This form drops the labels and joins the parts with "/".
    CoreNameConvertA(nullptr, nullptr, "CN=Ann Lee/OU=Sales/O=Acme", form, sizeof form, &length);
    EXPECT_STREQ(form, "Ann Lee/Sales/Acme");
    // The labels come back by position: the first part gets CN, the last O and the one between
    // them OU.
    CoreNameConvertB(nullptr, nullptr, "Ann Lee/Sales/Acme", form, sizeof form, &length);
    EXPECT_STREQ(form, "CN=Ann Lee/OU=Sales/O=Acme");
}

TEST(CoreDirectory, NameInListKnowsFormsGroupsAndWildcards) {
    CoreEnv env;
    People();
    // "restricts" tells whether the list says anything at all and "found" whether the name is in
    // it. An empty list gives 0 and 0, so callers must look at both before they turn someone away;
    // "*" restricts and still matches.
    struct Case {
        const char* name;
        const char* list;
        int restricts;
        int found;
    } cases[] = {
        {"Ann Lee/Acme", "", 0, 0},
        {"Ann Lee/Acme", "bob, ann", 1, 1},
        {"CN=Bob Brown", "Sales", 1, 1},  // through Sales and the group Inner in it
        {"Alice Smith", "Sales", 1, 0},
        {"Alice Smith", "*", 1, 1},
        {"CN=Ann Lee/O=Acme", "*/Acme", 1, 1},
        {"Alice Smith", "*/Acme", 1, 0},
    };
    for (const Case& c : cases) {
        // Starting at -1 makes a result that was never written fail against the expected 0 or 1.
        int restricts = -1, found = -1;
        ASSERT_EQ(CoreNameInList(c.name, nullptr, c.list, 1, &restricts, &found), 0);
        EXPECT_EQ(restricts, c.restricts) << c.name << " in " << c.list;
        EXPECT_EQ(found, c.found) << c.name << " in " << c.list;
    }
}

TEST(CoreDirectory, NameInTextListKeepsEntriesWhole) {
    CoreEnv env;
    People();
    // Builds a count, the lengths and then the joined texts. The high bytes are written as 0, so
    // this works only for fewer than 256 entries of fewer than 256 bytes each. "bob" and "ann"
    // give 02 00 03 00 03 00 and six letters, 12 bytes in all.
    auto list = [](std::vector<std::string> entries) {
        std::string v;
        v.push_back(static_cast<char>(entries.size()));
        v.push_back('\0');
        for (const std::string& e : entries) {
            v.push_back(static_cast<char>(e.size()));
            v.push_back('\0');
        }
        for (const std::string& e : entries)
            v += e;
        return v;
    };
    // An entry of spaces counts as no entry, so such a list restricts nothing. A comma inside an
    // entry does not divide it, unlike in the single text that CoreNameInList takes.
    struct Case {
        const char* name;
        std::string list;
        int restricts;
        int found;
    } cases[] = {
        {"Ann Lee/Acme", list({}), 0, 0},
        {"Ann Lee/Acme", list({"  "}), 0, 0},
        {"Ann Lee/Acme", list({"bob", "ann"}), 1, 1},
        {"CN=Bob Brown", list({"Sales"}), 1, 1},
        {"Smith, John", list({"Smith, John"}), 1, 1},  // one name, not "Smith" and "John"
        {"Smith", list({"Smith, John"}), 1, 0},
        {"John", list({"Smith, John"}), 1, 0},
        {"Alice Smith", list({"*"}), 1, 1},
    };
    for (const Case& c : cases) {
        int restricts = -1, found = -1;
        ASSERT_EQ(CoreNameInTextList(c.name, c.list.data(), static_cast<uint16_t>(c.list.size()),
                                     &restricts, &found),
                  0);
        EXPECT_EQ(restricts, c.restricts) << c.name;
        EXPECT_EQ(found, c.found) << c.name;
    }
    // A list cut short is refused, never read past its size.
    std::string whole = list({"bob", "ann"});
    int restricts = -1, found = -1;
    // The lengths call for 12 bytes and 11 are given.
    EXPECT_EQ(CoreNameInTextList("ann", whole.data(), static_cast<uint16_t>(whole.size() - 1),
                                 &restricts, &found),
              CORE_ERR_BAD_ARGUMENT);
    // Even with an error the result is set to "not found", so a caller that overlooks the status
    // does not let the name in.
    EXPECT_EQ(found, 0);
    // No list at all is treated like an empty one: success without a restriction.
    EXPECT_EQ(CoreNameInTextList("ann", nullptr, 0, &restricts, &found), 0);
    EXPECT_EQ(restricts, 0);
}

TEST(CoreDirectory, TheServerRecordLookupGivesTheItemsAskedFor) {
    CoreEnv env("", "ServerName=CN=Srv1/O=Acme\n");
    auto made = Vldb({"server", "--name", "Srv1", "ConcurrentAgents=3", "EndTime=00:00",
                      "DenyAccess=Bob Brown;Smith, John"});
    ASSERT_EQ(made.status, 0) << made.err;
    TIMEDATE before;
    ASSERT_EQ(CoreDirectoryStamp(&before), 0);
    // The names are separated by zero bytes and the literal's own terminator ends the last one.
    // The lookup is told the count, 4, since a zero byte cannot mark the end of the whole list.
    const char items[] = "ConcurrentAgents\0EndTime\0DenyAccess\0Missing";
    CoreHandle result = 0;
    ASSERT_EQ(CoreDirectoryLookup(nullptr, 0, 1, "$Servers", 4, items, &result), 0);
    const void* base = CoreHandleLock(result);
    uint16_t matches = 0;
    // Results are walked on two levels, names and then the matches of each name. A null previous
    // pointer starts a level, and a null result ends it, as checked further down.
    const void* name = CoreLookupFirstMatch(base, nullptr, &matches);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(matches, 1);
    const void* match = CoreLookupNextMatch(base, name, nullptr);
    ASSERT_NE(match, nullptr);
    uint16_t type = 0, length = 0;
    const auto* v = static_cast<const uint8_t*>(CoreLookupItemValue(match, 0, &type, &length));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(type, CORE_TYPE_NUMBER);
    // Two bytes of type word and eight of number, which is why the value is copied from offset 2.
    EXPECT_EQ(length, 10);
    NUMBER n;
    std::memcpy(&n, v + 2, 8);
    int32_t count = 0;
    CoreNumberToInt(&n, &count);
    EXPECT_EQ(count, 3);
    v = static_cast<const uint8_t*>(CoreLookupItemValue(match, 1, &type, &length));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(type, CORE_TYPE_TIME);
    TIMEDATE end;
    std::memcpy(end.bytes, v + 2, 8);
    // The time was given to the tool as the text "00:00" and stored as a time; midnight has the
    // value 0.
    EXPECT_EQ(CoreTimeOfDayValue(&end), 0u);
    char entry[64];
    // Item 2 is DenyAccess and entry 1 its second name. The tool splits on ";", so the comma stays
    // inside the entry.
    EXPECT_EQ(CoreLookupListText(match, 2, 1, entry, sizeof entry), 0);
    EXPECT_STREQ(entry, "Smith, John");  // a name holding "," stays whole
    EXPECT_NE(CoreLookupListText(match, 2, 2, entry, sizeof entry), 0);
    // An item the record lacks keeps its place in the result and gives null, so the indexes follow
    // the order of the request.
    EXPECT_EQ(CoreLookupItemValue(match, 3, &type, &length), nullptr);
    EXPECT_EQ(CoreLookupNextMatch(base, name, match), nullptr);
    EXPECT_EQ(CoreLookupFirstMatch(base, name, &matches), nullptr);
    CoreHandleFree(result);
    // The stamp moves only when the directory changes.
    TIMEDATE again;
    CoreDirectoryStamp(&again);
    EXPECT_EQ(CoreTimeCompare(&before, &again), 0);
    // The record for this server exists already, so a change to one of its items must be enough to
    // move the stamp.
    ASSERT_EQ(Vldb({"server", "--name", "Srv1", "PercentTime=95"}).status, 0);
    CoreDirectoryStamp(&again);
    EXPECT_GT(CoreTimeCompare(&again, &before), 0);
}

TEST(CoreDirectory, SendResolvesToFullNamesAndUnknownNamesSendNothing) {
    CoreEnv env;
    People();
    auto sent = Vldb({"send", "--to", "alice", "--subject", "hi"});
    ASSERT_EQ(sent.status, 0) << sent.err;
    auto box = Vldb({"dump", "mail.box"});
    EXPECT_NE(box.out.find("SendTo: Alice Smith\n"), std::string::npos) << box.out;
    EXPECT_NE(box.out.find("Recipients: Alice Smith\n"), std::string::npos);
    EXPECT_NE(box.out.find("Subject: hi\n"), std::string::npos);
    auto unknown = Vldb({"send", "--to", "nobody", "--subject", "lost"});
    EXPECT_NE(unknown.status, 0);
    EXPECT_NE(unknown.err.find("no match in the directory for nobody"), std::string::npos);
    // The whole dump is compared with the one taken before the failed send, so a partly written
    // message would be noticed as well.
    EXPECT_EQ(Vldb({"dump", "mail.box"}).out, box.out);  // nothing more was sent
    auto group = Vldb({"send", "--to", "Sales", "--subject", "team", "--sign"});
    ASSERT_EQ(group.status, 0) << group.err;
    box = Vldb({"dump", "mail.box"});
    // The group is replaced by its members: one is named in Sales directly and the other comes
    // from the group Inner inside it.
    EXPECT_NE(box.out.find("Recipients: CN=Ann Lee/O=Acme, Bob Brown\n"), std::string::npos)
        << box.out;
    EXPECT_NE(box.out.find("$MailSign: 1\n"), std::string::npos);
}

struct Resolution {
    std::vector<std::string> no_match;
    int ambiguous = 0;
};
// The no-match callback receives only a name and no context, so both callbacks report through this
// pointer. It must be set before the lookup starts.
Resolution* g_resolution = nullptr;

int NoMatch(const char* name) {
    g_resolution->no_match.emplace_back(name);
    return 0;
}

// Stands in for a user who picks the first of two matches. The choice is written only when the
// lookup permits one.
int Choose(void*, int may_choose, const char*, uint16_t books, const CoreHandle*,
           const void* const* first, const uint16_t* counts, const void** choice) {
    ++g_resolution->ambiguous;
    EXPECT_EQ(books, 1);
    EXPECT_EQ(counts[0], 2);
    if (may_choose) *choice = first[0];
    return 1;
}

TEST(CoreDirectory, LookupsCallBackForNoMatchAndForSeveralMatches) {
    CoreEnv env;
    People();
    // A second record with the same full name makes that name ambiguous, while the short name
    // "alice" still belongs to one record.
    ASSERT_EQ(Vldb({"person", "--name", "Alice Smith", "--short", "asmith"}).status, 0);  // twice
    Resolution resolution;
    g_resolution = &resolution;
    // Three entries of 5, 6 and 11 bytes follow the count; 0x0B is the 11. The zero bytes inside
    // mean that the size must come from sizeof, less the terminator.
    const char list[] =
        "\x03\x00\x05\x00\x06\x00\x0B\x00"
        "alicenobodyAlice Smith";
    CoreHandle value = 0;
    // The two bytes in front are the type word of a text list, 0x0501 with the low byte first. The
    // lookup below takes the bare list with its type as an argument, while the item value needs
    // the word in place.
    std::string prefixed = std::string("\x01\x05", 2) + std::string(list, sizeof list - 1);
    ASSERT_EQ(CoreHandleAlloc(0, static_cast<uint32_t>(prefixed.size()), &value), 0);
    std::memcpy(CoreHandleLock(value), prefixed.data(), prefixed.size());
    CoreHandleUnlock(value);
    uint8_t block[CORE_ROUTING_BLOCK_SIZE] = {};
    CoreHandle lookup = 0;
    ASSERT_EQ(CoreNameLookupAdd(&lookup, block, list, sizeof list - 1, CORE_TYPE_TEXT_LIST), 0);
    const char* names[] = {"SendTo"};
    uint32_t length = static_cast<uint32_t>(prefixed.size());
    int unresolved = 0;
    // The value and its length are passed by address, so the lookup can put the resolved names in
    // place of those the item held.
    ASSERT_EQ(CoreNameLookupBooks(lookup, block, "", "", 1, names, &value, &length, 0, &unresolved,
                                  Choose, nullptr, NoMatch, nullptr),
              0);
    EXPECT_EQ(unresolved, 1);
    EXPECT_EQ(resolution.no_match, std::vector<std::string>{"nobody"});
    EXPECT_EQ(resolution.ambiguous, 1);  // "Alice Smith" once, though asked twice
    const void* v = CoreHandleLock(value);
    // The name without a match keeps its entry, so the list still has three.
    ASSERT_EQ(CoreListCount(v, 1), 3);
    const char* text = nullptr;
    uint16_t text_length = 0;
    // The short name in the first entry has been replaced by the full one.
    CoreListGetEntry(v, 1, 0, &text, &text_length);
    EXPECT_EQ(std::string(text, text_length), "Alice Smith");
    CoreHandleUnlock(value);
    EXPECT_EQ(block[CORE_ROUTING_COUNT], 1);
    uint32_t recipients = 0;
    std::memcpy(&recipients, block + CORE_ROUTING_RECIPIENTS, 4);
    EXPECT_EQ(recipients, 1u);  // alice and the chosen Alice Smith are one person
    CoreHandle first = 0;
    // The block holds a handle as raw bytes. The test copies it out and frees it along with the
    // lookup and the item value.
    std::memcpy(&first, block + CORE_ROUTING_LISTS, 4);
    CoreHandleFree(first);
    CoreHandleFree(lookup);
    CoreHandleFree(value);
}

}  // namespace
