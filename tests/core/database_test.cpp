// Databases as SQLite files of the data directory: the stored layout, notes and items,
// templates, searches, collections, change messages and damaged contents.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core_env.h"
#include "host_process.h"
#include "vlcore/vlcore.h"

namespace {

using coretest::Bin;
using coretest::CoreEnv;

// The shell's "command -v" returns 0 only when the program is found. Tests that look into the
// stored file skip themselves otherwise.
bool HaveSqlite() {
    return std::system("command -v sqlite3 >/dev/null 2>&1") == 0;
}

// Only the output is returned, so a failing query shows up as missing text and not as a status.
std::string Sql(const std::string& db, const std::string& query) {
    return hosttest::RunProgram("/usr/bin/env", {"sqlite3", db, query}).out;
}

// Runs the tool as a process of its own, so its results reach the test through the stored files.
// No environment is passed here, which means a CoreEnv has to exist first.
hosttest::Outcome Vldb(const std::vector<std::string>& args) {
    return hosttest::RunProgram(Bin("vldb"), args);
}

// Creation takes two steps, and the database is opened only after the finishing one. The checks
// are EXPECT because ASSERT cannot be used in a function that returns a value; the caller owns the
// returned handle and closes it.
CoreDb Create(const char* path, const char* tmpl = nullptr) {
    CoreHandle creation = 0;
    EXPECT_EQ(CoreDbCreateFromTemplate(path, tmpl, "A title", &creation), 0);
    EXPECT_EQ(CoreDbCreateFinish(creation), 0);
    CoreDb db = 0;
    EXPECT_EQ(CoreDbOpen(path, &db), 0);
    return db;
}

TEST(CoreDatabase, TheStoredLayoutIsReadableWithSqlite) {
    CoreEnv env;
    auto made = Vldb({"create", "t.vdb"});
    ASSERT_EQ(made.status, 0) << made.err;
    auto note = Vldb(
        {"note", "t.vdb", "--class", "1", "Subject=Café", "Count:number=3", "Tags:list=a,bb,ccc"});
    ASSERT_EQ(note.status, 0) << note.err;
    EXPECT_EQ(note.out, "note 1\n");
    // The skip comes after the checks on the tool, so those still run on a machine without
    // sqlite3.
    if (!HaveSqlite()) GTEST_SKIP() << "the sqlite3 program is not installed";
    const std::string file = env.File("t.vdb");
    EXPECT_EQ(Sql(file, "SELECT value FROM items WHERE name='Subject'"), "Café\n");
    // The number is stored as an eight-byte double with the low byte first: 3.0 is
    // 0x4008000000000000, which reads backwards as 0000000000000840. The type has a column of its
    // own and is not part of the value.
    EXPECT_EQ(Sql(file, "SELECT type, hex(value) FROM items WHERE name='Count'"),
              "768|0000000000000840\n");
    // A list is a count, then one length for each entry, then the texts joined together. Here 0300
    // is the count 3, 0100 0200 0300 are the lengths, and 61, 6262 and 636363 are the entries.
    EXPECT_EQ(Sql(file, "SELECT type, hex(value) FROM items WHERE name='Tags'"),
              "1281|0300010002000300616262636363\n");
    // SQLite keeps this mode in the file itself, so a separate program sees what the core chose.
    EXPECT_EQ(Sql(file, "PRAGMA journal_mode"), "wal\n");
    EXPECT_EQ(Sql(file, "SELECT id, class FROM notes"), "1|1\n");
    auto dump = Vldb({"dump", "t.vdb"});
    EXPECT_EQ(dump.out, "note 1 class 1\nSubject: Café\nCount: 3\nTags: a, bb, ccc\n");
}

TEST(CoreDatabase, NotesKeepTheirItemsThroughAnUpdate) {
    CoreEnv env;
    CoreDb db = Create("notes.vdb");
    CoreNote note = 0;
    ASSERT_EQ(CoreNoteCreate(db, &note), 0);
    NUMBER three = 3;
    TIMEDATE when;
    CoreTimeNow(&when);
    EXPECT_EQ(CoreNoteWriteText(note, "Subject", "first", CORE_WHOLE), 0);
    EXPECT_EQ(CoreNoteWriteText(note, "Subject", "second", CORE_WHOLE), 0);  // replaced
    EXPECT_EQ(CoreNoteWriteNumber(note, "Count", &three), 0);
    EXPECT_EQ(CoreNoteWriteTime(note, "When", &when), 0);
    // Count 2, lengths 1 and 2, then "a" and "bc": 2 + 4 + 3 = 9 bytes. The literal is split
    // because the "a" would otherwise be read as another hex digit of the escape before it.
    const char list[] =
        "\x02\x00\x01\x00\x02\x00"
        "abc";
    EXPECT_EQ(CoreNoteAppendText(note, 0x44, "SendTo", CORE_WHOLE, CORE_TYPE_TEXT_LIST, list, 9),
              0);
    // With 8 bytes the second entry lacks its last character.
    EXPECT_EQ(CoreNoteAppendText(note, 0, "Bad", CORE_WHOLE, CORE_TYPE_TEXT_LIST, list, 8),
              CORE_ERR_BAD_ARGUMENT);  // a list that is not whole never enters a note
    EXPECT_EQ(CoreNoteUpdate(note, 0), 0);
    CoreNoteId id = 0;
    // The id is asked for after the update, which stored the note as the first one of the
    // database.
    CoreNoteInfo(note, CORE_NOTE_INFO_ID, &id);
    EXPECT_EQ(id, 1u);
    CoreNoteClose(note);

    // Closing and opening again makes the checks below read what was stored, not what the first
    // handle still held.
    ASSERT_EQ(CoreNoteOpen(db, id, 0, &note), 0);
    char text[64];
    EXPECT_TRUE(CoreNoteGetText(note, "subject", text, sizeof text));  // names ignore case
    EXPECT_STREQ(text, "second");
    // Asked for as plain text, a list gives its first entry only.
    EXPECT_TRUE(CoreNoteGetText(note, "SendTo", text, sizeof text));
    EXPECT_STREQ(text, "a");
    EXPECT_FALSE(CoreNoteGetText(note, "Missing", text, sizeof text));
    uint16_t type = 0;
    CoreHandle value = 0;
    uint32_t length = 0;
    ASSERT_EQ(CoreNoteReadItem(note, "SendTo", CORE_WHOLE, 0, &type, &value, &length), 0);
    EXPECT_EQ(type, CORE_TYPE_TEXT_LIST);
    // The nine bytes appended above plus two for the type word.
    EXPECT_EQ(length, 11u);  // with the type word
    const void* v = CoreHandleLock(value);
    EXPECT_EQ(CoreListCount(v, 1), 2);
    const char* entry = nullptr;
    uint16_t entry_length = 0;
    // Entries are counted from 0, so index 1 is the second one. The entry points into the locked
    // value and has no terminator, so it is copied with its length before the unlock.
    EXPECT_EQ(CoreListGetEntry(v, 1, 1, &entry, &entry_length), 0);
    EXPECT_EQ(std::string(entry, entry_length), "bc");
    CoreHandleUnlock(value);
    EXPECT_EQ(CoreNoteReadItem(note, "Nothing", CORE_WHOLE, 0, &type, &value, &length),
              CORE_ERR_NO_SUCH_ITEM);
    EXPECT_EQ(CoreNoteDeleteItem(note, "Count", CORE_WHOLE), 0);
    // The first call has already taken the item out of the open note, without an update in
    // between.
    EXPECT_EQ(CoreNoteDeleteItem(note, "Count", CORE_WHOLE), CORE_ERR_NO_SUCH_ITEM);
    TIMEDATE modified;
    CoreNoteInfo(note, CORE_NOTE_INFO_MODIFIED, &modified);
    // Equality is allowed, since the clock may not have moved between the two readings.
    EXPECT_GE(CoreTimeCompare(&modified, &when), 0);
    CoreNoteClose(note);
    EXPECT_EQ(CoreNoteOpen(db, 99, 0, &note), CORE_ERR_NO_SUCH_NOTE);
    CoreDbClose(db);
}

TEST(CoreDatabase, NamesStayInsideTheDataDirectory) {
    CoreEnv env;
    CoreDb db = 0;
    // The first three names lead out of the data directory, the third by going down one level and
    // up two. The last stays inside but does not exist, and all four give the same status.
    for (const char* bad : {"../outside.vdb", "/etc/passwd", "a/../../b.vdb", "missing.vdb"})
        EXPECT_EQ(CoreDbOpen(bad, &db), CORE_ERR_NO_SUCH_DB) << bad;
    testfiles::WriteFile(env.File("plain.vdb"), "not a database at all");
    // Only success is ruled out here; which error a foreign file gives is left open.
    EXPECT_NE(CoreDbOpen("plain.vdb", &db), 0);
    char path[257];
    // Neither "sub" nor the file exists, so the path calls must work from the text alone.
    // CorePathMakeRelative rewrites the buffer in place.
    std::strcpy(path, (env.data() + "/sub/x.vdb").c_str());
    EXPECT_TRUE(CorePathOutsideData(path));
    EXPECT_EQ(CorePathMakeRelative(path, 0), 0);
    EXPECT_STREQ(path, "sub/x.vdb");
    EXPECT_FALSE(CorePathOutsideData(path));
    std::strcpy(path, "/tmp/elsewhere.vdb");
    EXPECT_EQ(CorePathMakeRelative(path, 0), CORE_ERR_NO_SUCH_DB);
    // A database made exclusively: never over one that exists.
    CoreDb made = Create("once.vdb");
    CoreDbClose(made);
    CoreHandle creation = 0;
    // The refusal comes from the first creation step, so there is nothing to finish.
    EXPECT_EQ(CoreDbCreateFromTemplate("once.vdb", nullptr, nullptr, &creation),
              CORE_ERR_DB_EXISTS);
}

TEST(CoreDatabase, DamagedStoredValuesAreRefusedNotBelieved) {
    if (!HaveSqlite()) GTEST_SKIP() << "the sqlite3 program is not installed";
    CoreEnv env;
    ASSERT_EQ(Vldb({"create", "bad.vdb"}).status, 0);
    ASSERT_EQ(Vldb({"note", "bad.vdb", "Subject=ok"}).status, 0);
    // Each of the two notes receives a different kind of damage next to an intact Subject.
    ASSERT_EQ(Vldb({"note", "bad.vdb", "Subject=later"}).status, 0);
    // A list whose lengths run past its end, and a number of the wrong size.
    Sql(env.File("bad.vdb"),
        "INSERT INTO items VALUES(1, 5, 'Tags', 1281, 0, x'0200ff000100616263');"
        "INSERT INTO items VALUES(2, 5, 'Count', 768, 4, x'0102');");
    CoreDb db = 0;
    ASSERT_EQ(CoreDbOpen("bad.vdb", &db), 0);
    CoreNote note = 0;
    // The list in note 1 claims entries of 255 and 1 bytes with only three bytes of text behind
    // it. The number in note 2 has two bytes where eight are needed. One bad item is enough to
    // refuse the whole note.
    EXPECT_EQ(CoreNoteOpen(db, 1, 0, &note), CORE_ERR_NOTE_DAMAGED);
    EXPECT_EQ(CoreNoteOpen(db, 2, 0, &note), CORE_ERR_NOTE_DAMAGED);
    EXPECT_EQ(Vldb({"dump", "bad.vdb"}).out, "");  // skipped, nothing crashes
    CoreDbClose(db);
}

TEST(CoreDatabase, ACoreEndedByAnExitHandlerAfterTheStaticsWentIsSafe) {
    // The helper keeps "mail.box" open, then its exit handler runs CoreTerm once the core's
    // table of kept databases has been destroyed (the sanitizer build sees a use after free).
    CoreEnv env;
    // Only the file is needed, so the handle is closed at once and the helper opens the database
    // by name.
    ASSERT_EQ(CoreDbClose(Create("notes.vdb")), 0);
    // A separate process is needed because the case under test happens while a program exits.
    auto run = hosttest::RunProgram(coretest::Helper(), {"send-at-exit", "notes.vdb"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "sent\n");
    // Finding the message in the stored mail box shows that the send took effect, beyond the
    // helper's own word for it.
    EXPECT_NE(Vldb({"dump", "mail.box"}).out.find("Subject: at exit\n"), std::string::npos);
}

TEST(CoreDatabase, TheMailTemplateAndCollections) {
    CoreEnv env;
    CoreDb db = Create("mail.box", "mailbox.vdt");
    CoreNoteId view = 0;
    // Nothing in this test creates the view, so finding it shows that the template's design was
    // copied into the new database.
    ASSERT_EQ(CoreDesignFind(db, "($MAPI256)", CORE_NOTE_VIEW, &view), 0);
    CoreNoteId none = 0;
    EXPECT_EQ(CoreDesignFind(db, "($Nothing)", CORE_NOTE_VIEW, &none), CORE_ERR_NO_SUCH_NOTE);
    for (int i = 0; i < 3; ++i) {
        CoreNote n = 0;
        CoreNoteCreate(db, &n);
        CoreNoteWriteText(n, "Subject", ("m" + std::to_string(i)).c_str(), CORE_WHOLE);
        EXPECT_EQ(CoreNoteUpdate(n, 0), 0);
        CoreNoteClose(n);
    }
    // The design collection: its ($Inbox) folder is found by flags and title.
    CoreCollection design = 0;
    ASSERT_EQ(CoreCollectionOpen(db, db, CORE_DESIGN_COLLECTION, 0, 0, &design, nullptr, nullptr,
                                 nullptr, nullptr),
              0);
    uint32_t position = 0, entries = 0, length = 0;
    uint16_t signal = 0;
    CoreHandle buffer = 0;
    ASSERT_EQ(CoreCollectionRead(design, &position, 0xFFFFFFFF, 0x8005, &buffer, &length, &entries,
                                 &signal),
              0);
    // The three documents are not counted: this collection holds design notes only.
    EXPECT_EQ(entries, 2u);
    EXPECT_EQ(signal & CORE_SIGNAL_MORE, 0);
    // The entries lie one behind the other with no index. Each has four bytes that are not used
    // here, two bytes of flags with the low byte first, and then a summary that begins with its
    // own size.
    const auto* b = static_cast<const uint8_t*>(CoreHandleLock(buffer));
    bool found_inbox = false;
    size_t at = 0;
    for (uint32_t i = 0; i < entries; ++i) {
        uint16_t flags = static_cast<uint16_t>(b[at + 4] | (b[at + 5] << 8));
        const uint8_t* summary = b + at + 6;
        const void* value = nullptr;
        uint16_t type = 0, value_length = 0;
        ASSERT_TRUE(CoreDesignSummaryItem(summary, "$Flags", &value, &type, &value_length));
        // The title alone would not prove a folder, so the entry's flag bit, the item's type and
        // the match on the flags text must all hold as well.
        bool folder = (flags & 0x8) != 0 && type == CORE_TYPE_TEXT &&
                      CoreFlagsMatch(static_cast<const char*>(value), value_length, "(+-4*F");
        char title[130];
        ASSERT_TRUE(CoreNoteGetTextSummary(summary, "$TITLE", title, sizeof title));
        if (folder && std::strcmp(title, "($Inbox)") == 0) found_inbox = true;
        // The step is the six bytes ahead of the summary plus the summary's size, which counts its
        // own size word. A summary of 50 bytes moves the offset by 56.
        at += 6 + static_cast<size_t>(summary[0] | (summary[1] << 8));
    }
    // Ending exactly at the reported length shows that every entry was stepped over correctly and
    // that no bytes are left over.
    EXPECT_EQ(at, length);
    EXPECT_TRUE(found_inbox);
    CoreHandleFree(buffer);
    CoreCollectionClose(design);
    // A view reads the documents, one at a time here, signalling that more follow.
    CoreCollection documents = 0;
    ASSERT_EQ(
        CoreCollectionOpen(db, db, view, 2, 0, &documents, nullptr, nullptr, nullptr, nullptr), 0);
    // The position is both input and output: the design read may have moved it, so it goes back to
    // 0, and from here on each read continues where the last one stopped.
    position = 0;
    int reads = 0;
    // The third read returns the last document and no longer signals more, which ends the loop.
    // The limit of 10 keeps a signal that never clears from hanging the test.
    do {
        ASSERT_EQ(
            CoreCollectionRead(documents, &position, 1, 0x1, &buffer, &length, &entries, &signal),
            0);
        EXPECT_EQ(entries, 1u);
        EXPECT_EQ(length, 4u);
        // Each read hands over a new buffer, so it is freed within the loop.
        CoreHandleFree(buffer);
        ++reads;
    } while ((signal & CORE_SIGNAL_MORE) != 0 && reads < 10);
    EXPECT_EQ(reads, 3);
    CoreCollectionClose(documents);
    CoreDbClose(db);
}

TEST(CoreDatabase, SearchesSeparateSharedAndPrivateAgents) {
    CoreEnv env;
    ASSERT_EQ(Vldb({"create", "db1.vdb"}).status, 0);
    ASSERT_EQ(
        Vldb({"agent", "db1.vdb", "--name", "Shared", "--trigger", "1", "--flags", "BS"}).status,
        0);
    ASSERT_EQ(Vldb({"agent", "db1.vdb", "--name", "Mine", "--trigger", "1", "--private"}).status,
              0);
    ASSERT_EQ(
        Vldb({"agent", "db1.vdb", "--name", "Manual", "--trigger", "1", "--flags", "X"}).status, 0);
    ASSERT_EQ(Vldb({"note", "db1.vdb", "Subject=a document"}).status, 0);
    // The agents are notes 1 to 3 in order of creation and the document is note 4. The plain
    // search gives the shared agent and the private search only the private one; the third agent
    // appears in neither, but "--all" lists it.
    EXPECT_EQ(Vldb({"search", "db1.vdb", "--class", "0x200", "--flags", "+BS"}).out, "1\n");
    EXPECT_EQ(Vldb({"search", "db1.vdb", "--class", "0x200", "--flags", "+BS", "--private"}).out,
              "2\n");
    EXPECT_EQ(Vldb({"search", "db1.vdb", "--class", "0x200", "--all"}).out, "1\n2\n3\n");
    EXPECT_EQ(Vldb({"search", "db1.vdb", "--class", "1", "--all"}).out, "4\n");
}

TEST(CoreDatabase, ChangesArePostedToTheSchedulersQueues) {
    CoreEnv env;
    CoreDb db = Create("db2.vdb");
    CoreNote note = 0;
    CoreNoteCreate(db, &note);
    EXPECT_EQ(CoreNoteUpdate(note, 0), 0);  // no queue yet: nothing to post, no failure
    CoreNoteClose(note);
    ASSERT_EQ(CoreQueueCreate("SKDocUpdateQueue", 0, 0), 0);
    ASSERT_EQ(CoreQueueCreate("SKAgentDocQueue", 0, 0), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // the core looks again
    // The first note of this test took id 1, so this document is note 2 and the agent below is
    // note 3, the id expected in the agent message.
    ASSERT_EQ(Vldb({"note", "db2.vdb", "Subject=changed"}).status, 0);
    ASSERT_EQ(Vldb({"agent", "db2.vdb", "--name", "A", "--trigger", "5"}).status, 0);
    CoreHandle docs = 0, agents = 0;
    ASSERT_EQ(CoreQueueOpen("SKDocUpdateQueue", 0, &docs), 0);
    ASSERT_EQ(CoreQueueOpen("SKAgentDocQueue", 0, &agents), 0);
    char buffer[300];
    uint16_t length = 0;
    ASSERT_EQ(CoreQueueGet(docs, buffer, sizeof buffer, 0, 0, &length), 0);
    EXPECT_STREQ(buffer, "db2.vdb");
    ASSERT_EQ(CoreQueueGet(agents, buffer, sizeof buffer, 0, 0, &length), 0);
    // The path starts at offset 14, which leaves 257 bytes for it, the size of the path buffers
    // used elsewhere in these tests.
    ASSERT_EQ(length, 271);
    EXPECT_EQ(buffer[0], 1);  // kind 1: one agent note changed
    uint32_t id = 0;
    // Offset 2 need not be aligned for a 32-bit value, so the id is copied out and not read
    // through a cast pointer.
    std::memcpy(&id, buffer + 2, 4);
    EXPECT_EQ(id, 3u);
    EXPECT_STREQ(buffer + 14, "db2.vdb");
    CoreQueueClose(docs, 0);
    CoreQueueClose(agents, 0);
    CoreDbClose(db);
}

TEST(CoreDatabase, InformationOptionsSpecialNotesAndOtherHandles) {
    CoreEnv env;
    CoreDb db = Create("info.vdb");
    CoreDbInfoRecord info{};
    ASSERT_EQ(CoreDbInfo(db, &info), 0);
    EXPECT_STREQ(info.path, "info.vdb");
    EXPECT_STREQ(info.title, "A title");
    EXPECT_EQ(info.version, 20);
    EXPECT_EQ(info.flags1 & CORE_DBFLAG1_NO_AGENTS, 0);
    EXPECT_EQ(CoreDbSetOptions(db, CORE_DBOPTION_NO_BGAGENT, CORE_DBOPTION_NO_BGAGENT), 0);
    uint32_t options = 0;
    CoreDbGetOptions(db, &options);
    EXPECT_EQ(options, CORE_DBOPTION_NO_BGAGENT);
    CoreNoteId acl = 0;
    EXPECT_EQ(CoreDbSpecialNote(db, CORE_SPECIAL_ACL, &acl), CORE_ERR_NO_SPECIAL_NOTE);
    // No note 7 exists in this database. The special note is kept as a bare id and returned
    // unchanged.
    EXPECT_EQ(CoreDbSetSpecialNote(db, CORE_SPECIAL_ACL, 7), 0);
    EXPECT_EQ(CoreDbSpecialNote(db, CORE_SPECIAL_ACL, &acl), 0);
    EXPECT_EQ(acl, 7u);
    CoreDbId id{};
    CoreDbReplicaId(db, &id);
    char found[257];
    // Looks the database up by its replica id and gives back the same relative name it was opened
    // with.
    ASSERT_EQ(CoreDbPathOf(db, &id, found, sizeof found), 0);
    EXPECT_STREQ(found, "info.vdb");
    // Another thread works through a handle of its own on the same database.
    std::thread other([&] {
        CoreDb mine = 0;
        ASSERT_EQ(CoreDbReopen(db, &mine), 0);
        CoreNote n = 0;
        CoreNoteCreate(mine, &n);
        EXPECT_EQ(CoreNoteUpdate(n, 0), 0);
        CoreNoteClose(n);
        CoreDbClose(mine);
    });
    // The join must come before the next open: only then is note 1 sure to be stored. Opening it
    // through the first handle shows that both handles work on the same data.
    other.join();
    CoreNote n = 0;
    EXPECT_EQ(CoreNoteOpen(db, 1, 0, &n), 0);
    CoreNoteClose(n);
    // The fast list leaves out databases without background agents.
    ASSERT_EQ(::mkdir(env.File("sub").c_str(), 0700), 0);
    CoreDbClose(Create("sub/other.vdb"));
    CoreHandle list = 0;
    struct Names {
        std::string all;
    } names;
    // The lambda captures nothing, so it can be passed as a plain function pointer; the string it
    // fills travels in the context argument.
    auto collect = [](void* c, const CoreDbListEntry* e) -> CoreStatus {
        static_cast<Names*>(c)->all += std::string(e->path) + ";";
        return 0;
    };
    ASSERT_EQ(CoreDbListBuild(0, 0, 1, 0, &list), 0);
    CoreDbListEnum(list, collect, &names);
    CoreDbListFree(list);
    // The full list also looks into subdirectories and gives names relative to the data directory.
    EXPECT_EQ(names.all, "info.vdb;sub/other.vdb;");
    names.all.clear();
    ASSERT_EQ(CoreDbListBuildFast(0, 0, 0, 1, 0, &list, 0, 0x20), 0);
    CoreDbListEnum(list, collect, &names);
    CoreDbListFree(list);
    // Only "info.vdb" is missing, because its background agents were switched off by the option
    // set earlier in this test.
    EXPECT_EQ(names.all, "sub/other.vdb;");
    // Read-only databases refuse writes and say so.
    EXPECT_EQ(CoreDbQueryState(db, 13, nullptr, nullptr), 0u);
    EXPECT_EQ(CoreDbSetProperty(db, "readonly", "1"), 0);
    // The property is checked on a fresh handle, so the database is closed and opened again first.
    CoreDbClose(db);
    ASSERT_EQ(CoreDbOpen("info.vdb", &db), 0);
    EXPECT_NE(CoreDbQueryState(db, 13, nullptr, nullptr), 0u);
    CoreNoteCreate(db, &n);
    // Creating a note still works because it touches nothing stored; the update is the step that
    // is refused.
    EXPECT_EQ(CoreNoteUpdate(n, 0), CORE_ERR_READ_ONLY);
    CoreNoteClose(n);
    CoreDbClose(db);
}

}  // namespace
