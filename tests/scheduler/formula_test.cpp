// The formula functions of agent runs: what the core evaluates, what is refused, platform
// queries, roles, mail through the directory into "mail.box", and web retrieval from the
// fixture pages of the data directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>

#include "common/bytes.h"
#include "executive/agent_classes.h"
#include "executive/formula_functions.h"
#include "executive/run_data.h"
#include "skdr_harness.h"
#include "vlcore/vlcore.h"

namespace {

using namespace skdrtest;
using namespace skdr;

// Formula functions are called in the test's own process through FormulaCallback. Args builds the
// types and value bytes, FormulaRun::Call passes them on with the process's run data and copies
// the result block into an Answer, and NumberOf, ListOf and MailBox take apart what came of it.
// Each test sets up a CoreEnv before its FormulaRun, whose constructor needs VLCORE_DATA to be
// set. The run data is shared by the whole process, so two FormulaRun objects must not live at
// once.
constexpr const char kIni[] = "ServerName=CN=Srv1/O=Acme\nMailServer=CN=Mail1/O=Acme\n";

// Argument values as the core hands them over: the bytes after the type word.
struct Args {
    // `types` and `bytes` run in parallel, one element per argument; each adding method appends to
    // both and returns the object for chaining.
    std::vector<uint16_t> types;
    std::vector<std::string> bytes;
    // Points into `bytes`, so it holds until an argument is added or the Args is copied. Refs()
    // therefore builds it anew for each call.
    std::vector<CoreValueRef> refs;

    Args& Text(const std::string& t) {
        types.push_back(CORE_TYPE_TEXT);
        bytes.push_back(t);
        return *this;
    }
    // The bytes are a count word, the length words, then the texts: {"Team"} takes 2 + 2 + 4 = 8
    // bytes.
    Args& List(const std::vector<std::string>& entries) {
        std::string v(2, '\0');
        Put16(v.data(), static_cast<uint16_t>(entries.size()));
        for (const std::string& e : entries) {
            char b[2];
            Put16(b, static_cast<uint16_t>(e.size()));
            v.append(b, 2);
        }
        for (const std::string& e : entries)
            v += e;
        types.push_back(CORE_TYPE_TEXT_LIST);
        bytes.push_back(v);
        return *this;
    }
    Args& Number(double d) {
        std::string v(8, '\0');
        std::memcpy(v.data(), &d, 8);
        types.push_back(CORE_TYPE_NUMBER);
        bytes.push_back(v);
        return *this;
    }
    // Takes a type and bytes that need not fit each other, for values the other methods cannot
    // make.
    Args& Raw(uint16_t type, const std::string& v) {
        types.push_back(type);
        bytes.push_back(v);
        return *this;
    }
    const CoreValueRef* Refs() {
        refs.clear();
        for (const std::string& b : bytes)
            refs.push_back(CoreValueRef{b.data(), static_cast<uint32_t>(b.size())});
        return refs.data();
    }
};

// `value` stays empty when the call gives no result block.
struct Answer {
    CoreStatus status = 0;
    std::string value;  // the result block's bytes, type word first
};

// A run's formula calls, on the run data of db1.vdb.
class FormulaRun {
  public:
    // Creates db1.vdb only if it is not there yet, so a test may put notes into it before the run
    // begins.
    FormulaRun() {
        if (::access((std::string(std::getenv("VLCORE_DATA")) + "/db1.vdb").c_str(), F_OK) != 0)
            Vldb({"create", "db1.vdb"});
        EXPECT_EQ(CoreDbOpen("db1.vdb", &db_), 0);
        EXPECT_EQ(PrepareRunData(ProcessRunData(), "db1.vdb", db_, nullptr), 0);
    }
    // The run data was prepared with db_ and is freed while that database is still open.
    ~FormulaRun() {
        FreeRunData(ProcessRunData());
        CoreDbClose(db_);
    }
    CoreDb db() const { return db_; }

    // Without `current` the function gets note handle 0, that is, no current note. `args` is a
    // copy, so its refs are built here from its own strings.
    Answer Call(uint16_t function, Args args = Args{}, CoreNote current = 0) {
        Answer a;
        CoreHandle result = 0;
        uint32_t length = 0;
        const uint16_t argc = static_cast<uint16_t>(args.types.size());
        const CoreValueRef* refs = args.Refs();
        a.status = FormulaCallback(nullptr, ProcessRunData(), function, current, argc,
                                   args.types.data(), refs, &result, &length);
        // The result block belongs to the caller: its bytes are copied out under the lock, then it
        // is freed, also when the status is an error.
        if (result != 0) {
            // Function 242 is exempt from the check of the block's type.
            EXPECT_EQ(CoreHandleType(result) == CORE_RESULT_TYPE || function == 242, true);
            // The block may be larger than the answer; `length` says how many of its bytes count.
            EXPECT_LE(length, CoreHandleSize(result));
            a.value.assign(static_cast<const char*>(CoreHandleLock(result)), length);
            CoreHandleUnlock(result);
            CoreHandleFree(result);
        }
        return a;
    }

  private:
    CoreDb db_ = 0;
};

// A number answer is 10 bytes, the type word and a double. Any other size gives -1, which no test
// expects as an answer.
double NumberOf(const Answer& a) {
    EXPECT_EQ(a.value.size(), 10u);
    EXPECT_EQ(Get16(a.value.data()), CORE_TYPE_NUMBER);
    double d = -1;
    if (a.value.size() == 10) std::memcpy(&d, a.value.data() + 2, 8);
    return d;
}

// Expects the list without its type word, so callers pass value.substr(2). For "[Editor]" and
// "[Reader]" the count is 2, the texts start at 2 + 2 * 2 = 6, and the second one at 6 + 8 = 14.
std::vector<std::string> ListOf(const std::string& list) {
    std::vector<std::string> entries;
    if (list.size() < 2) return entries;
    const uint16_t count = Get16(list.data());
    size_t at = 2 + 2u * count;
    for (uint16_t i = 0; i < count && at <= list.size(); ++i) {
        const uint16_t n = Get16(list.data() + 2 + 2 * i);
        entries.push_back(list.substr(at, n));
        at += n;
    }
    return entries;
}

// The documents of mail.box: each one's text items by name.
std::vector<std::map<std::string, std::string>> MailBox() {
    std::vector<std::map<std::string, std::string>> notes;
    CoreDb box = 0;
    // A mail.box that cannot be opened counts as empty, which is the state before the first mail
    // is sent.
    if (CoreDbOpen("mail.box", &box) != 0) return notes;
    std::vector<CoreNoteId> ids;
    // The search just collects ids, and the notes are opened once it is over. The callback
    // captures nothing and reaches `ids` through the context pointer.
    CoreDbSearch(
        box, CORE_NOTE_DOCUMENT, nullptr, CORE_SEARCH_ALL,
        [](void* c, const void*, CoreNoteId id, uint16_t) -> CoreStatus {
            static_cast<std::vector<CoreNoteId>*>(c)->push_back(id);
            return 0;
        },
        &ids);
    for (CoreNoteId id : ids) {
        CoreNote n = 0;
        if (CoreNoteOpen(box, id, 0, &n) != 0) continue;
        std::map<std::string, std::string> items;
        for (const char* name : {"SendTo", "CopyTo", "$MailSign", "$MailEncrypt", "$MailServer",
                                 "Subject", "RecipientGroupsExpanded"}) {
            char text[512];
            // An item without text to get has no key, and at() then throws in the test. An empty
            // "$MailServer" must therefore still be present in the note.
            if (CoreNoteGetText(n, name, text, sizeof text) != 0) items[name] = text;
        }
        notes.push_back(items);
        CoreNoteClose(n);
    }
    CoreDbClose(box);
    return notes;
}

TEST(SkdrFormula, CodesTheCoreEvaluatesRefusedAndUnknown) {
    CoreEnv env("", kIni);
    FormulaRun run;
    // The number is turned into text on the way: "a", 2 and "c" give "a2c". substr(2) skips the
    // type word.
    Answer joined = run.Call(131, Args{}.Text("a").Number(2).Text("c"));
    EXPECT_EQ(joined.status, 0);
    EXPECT_EQ(joined.value.substr(2), "a2c");
    EXPECT_EQ(NumberOf(run.Call(185, Args{}.Number(2).Number(3.5))), 5.5);
    // The database of a replica id, through the run's own database-open callback.
    CoreDbId id{};
    ASSERT_EQ(CoreDbReplicaId(run.db(), &id), 0);
    char hex[17];
    // Two digits per byte in the order of the bytes, 16 in all. The size 3 leaves room for the
    // terminator, which the next pair overwrites.
    for (int i = 0; i < 8; ++i)
        std::snprintf(hex + 2 * i, 3, "%02X", id.bytes[i]);
    Answer path = run.Call(170, Args{}.Text(hex));
    EXPECT_EQ(path.status, 0);
    EXPECT_EQ(path.value.substr(2), "db1.vdb");
    EXPECT_EQ(run.Call(170, Args{}.Text("0123456789ABCDEF")).status, CORE_ERR_NO_SUCH_DB);
    EXPECT_NE(RunDataWord(ProcessRunData(), rd::kFormulaContext), 0u);  // made once, kept
    // Refused codes answer 1368 and unknown ones 1349. Both are called without arguments, so the
    // code alone must decide.
    for (uint16_t refused : {176, 177, 182, 183, 184, 186, 200, 223, 228, 233, 236, 238, 240, 241})
        EXPECT_EQ(run.Call(refused).status, 1368) << refused;
    for (uint16_t unknown : {0, 130, 175, 219, 239, 243, 9999})
        EXPECT_EQ(run.Call(unknown).status, 1349) << unknown;
}

TEST(SkdrFormula, PlatformQueriesReadTheFeatureWord) {
    CoreEnv env("", kIni);
    FormulaRun run;
    // A reference to the core's own word, so the cases change what the next call reads.
    uint32_t& features = *CoreFeatureFlags();
    const uint32_t saved = features;
    // For 218 the bit 0x10000000 outweighs 0x800: both together answer 2, not 1. 217 goes by
    // 0x1000 and is not moved by 216's bit 0x2000.
    struct Case {
        uint32_t features;
        uint16_t function;
        double answer;
    } cases[] = {{0, 215, 0},      {0x100000, 215, 1},   {0x2000, 216, 1},
                 {0x1000, 217, 1}, {0x2000, 217, 0},     {0, 218, 0},
                 {0x800, 218, 1},  {0x10000000, 218, 2}, {0x10000800, 218, 2}};
    for (const Case& c : cases) {
        features = c.features;
        Answer a = run.Call(c.function);
        EXPECT_EQ(a.status, 0);
        EXPECT_EQ(NumberOf(a), c.answer) << c.function << " with " << std::hex << c.features;
    }
    // The loop uses EXPECT throughout, so a failed case still gets here and later tests find the
    // word as it was.
    features = saved;
}

TEST(SkdrFormula, RolesAreTheBracketedEntriesOfTheNameList) {
    CoreEnv env("", kIni);
    FormulaRun run;
    // A type word with no text after it. The length 2 has to be given because the first byte is
    // zero and would end the string.
    const std::string empty_text("\x00\x05", 2);
    EXPECT_EQ(run.Call(231).value, empty_text);  // no such note
    Vldb({"note", "db1.vdb", "--class", "64", "--special", "0x8040", "Form=ACL"});
    EXPECT_EQ(run.Call(231).value, empty_text);  // no "$NameList"
    // The run data is not prepared again between the calls, so each answer has to come from the
    // note as it now stands.
    Vldb({"note", "db1.vdb", "--class", "64", "--special", "0x8040",
          "$NameList:list=Admin,[Editor],[Reader]"});
    Answer roles = run.Call(231);
    ASSERT_EQ(roles.status, 0);
    ASSERT_GE(roles.value.size(), 2u);
    EXPECT_EQ(Get16(roles.value.data()), CORE_TYPE_TEXT_LIST);
    EXPECT_EQ(ListOf(roles.value.substr(2)), (std::vector<std::string>{"[Editor]", "[Reader]"}));
    Vldb({"note", "db1.vdb", "--class", "64", "--special", "0x8040", "$NameList:list=Admin,Staff"});
    // A name list without any bracketed entry answers an empty text, not a list of no entries.
    EXPECT_EQ(run.Call(231).value, empty_text);
}

TEST(SkdrFormula, MailResolvesItsNamesAndSignsAsTheServerAsks) {
    CoreEnv env("", kIni);
    Vldb({"person", "--name", "CN=Ann Lee/O=Acme", "--short", "ann"});
    Vldb({"person", "--name", "CN=Bob Brown/O=Acme", "--short", "bob"});
    Vldb({"group", "--name", "Team", "ann", "bob"});
    FormulaRun run;
    // `sign`, `encrypt` and `server` are compared just for cases with status 0. "secure" shows
    // that SecureMail=1 outweighs the note's own zeros. MailServer=* sends with an empty server,
    // while a missing MailServer is the error 3596.
    struct Case {
        const char* what;
        std::string ini;
        std::vector<std::string> items;  // of the current note
        CoreStatus status;
        const char* sign;
        const char* encrypt;
        const char* server;
        bool workstation = false;
    } cases[] = {
        {"plain", kIni, {"SendTo=ann"}, 0, "0", "0", "CN=Mail1/O=Acme"},
        {"sign asked", kIni, {"SendTo=ann", "Sign=1"}, 0, "1", "0", "CN=Mail1/O=Acme"},
        {"secure",
         std::string(kIni) + "SecureMail=1\n",
         {"SendTo=ann", "Encrypt=0", "Sign=0"},
         0,
         "1",
         "1",
         "CN=Mail1/O=Acme"},
        {"no server",
         "ServerName=CN=Srv1/O=Acme\nMailServer=*\n",
         {"SendTo=ann", "Encrypt=1"},
         0,
         "0",
         "1",
         ""},
        {"workstation", kIni, {"SendTo=ann"}, 0, "0", "0", "", true},
        {"no setting", "ServerName=CN=Srv1/O=Acme\n", {"SendTo=ann"}, 3596, "", "", ""},
        {"no SendTo", kIni, {"CopyTo=ann"}, 3590, "", "", ""},
        {"nobody known", kIni, {"SendTo=zed"}, 3589, "", "", ""},
    };
    size_t sent = 0;
    for (const Case& c : cases) {
        // The case's name goes in as a comment line, so the file's content differs even between
        // cases with equal settings.
        env.WriteIni(c.ini + "; " + c.what + "\n");
        CoreNote note = 0;
        ASSERT_EQ(CoreNoteCreate(0, &note), 0);
        for (const std::string& item : c.items) {
            // Split at the first '=': "SendTo=ann" gives the item SendTo with the text "ann".
            const size_t eq = item.find('=');
            ASSERT_EQ(CoreNoteWriteText(note, item.substr(0, eq).c_str(),
                                        item.substr(eq + 1).c_str(), CORE_WHOLE),
                      0);
        }
        // The bit is set for this one call and cleared after it. With it the mail goes without a
        // server although the settings name one.
        if (c.workstation) *CoreFeatureFlags() |= CORE_FEATURE_WORKSTATION;
        EXPECT_EQ(run.Call(178, Args{}, note).status, c.status) << c.what;
        *CoreFeatureFlags() &= ~CORE_FEATURE_WORKSTATION;
        CoreNoteClose(note);
        const auto box = MailBox();
        if (c.status != 0) {
            // A refused mail must leave nothing in mail.box, so the count is still that of the
            // mails sent before.
            EXPECT_EQ(box.size(), sent) << c.what;
            continue;
        }
        // `sent` goes up inside the check: a good case adds exactly one mail. After the five good
        // cases it is 5, and the mail with arguments below makes 6.
        ASSERT_EQ(box.size(), ++sent) << c.what;
        const auto& m = box.back();
        // The short name "ann" was looked up and replaced by the person's full name.
        EXPECT_EQ(m.at("SendTo"), "CN=Ann Lee/O=Acme") << c.what;
        EXPECT_EQ(m.at("$MailSign"), c.sign) << c.what;
        EXPECT_EQ(m.at("$MailEncrypt"), c.encrypt) << c.what;
        EXPECT_EQ(m.at("$MailServer"), c.server) << c.what;
    }
    EXPECT_EQ(LogWith(env, "Skdr: Unable to send mail to zed, no match found in Directory").size(),
              1u);
    // With arguments the mail is a note of its own: the group is expanded and kept.
    env.WriteIni(kIni);
    // No current note is passed: the first argument names the recipients and the second becomes
    // the Subject.
    Answer a = run.Call(178, Args{}.List({"Team"}).Text("Hello"));
    EXPECT_EQ(a.status, 0);
    const auto box = MailBox();
    ASSERT_EQ(box.size(), sent + 1);
    EXPECT_EQ(box.back().at("Subject"), "Hello");
    EXPECT_EQ(box.back().at("RecipientGroupsExpanded"), "Team");
}

TEST(SkdrFormula, AnAmbiguousNameIsChosenOnlyWhenItsMatchesLookAlike) {
    CoreEnv env("", kIni);
    // Two entries of one display text (the same person entered twice), and two people.
    Vldb({"person", "--name", "Alice Smith", "--short", "asmith"});
    Vldb({"person", "--name", "Alice Smith", "--short", "alice"});
    Vldb({"person", "--name", "Carl Jones", "--short", "cj", "--alias", "Carl"});
    Vldb({"person", "--name", "Carl Jonas", "--short", "cjo", "--alias", "Carl"});
    FormulaRun run;
    // Two entries match, but both read "Alice Smith", so either will do and the mail is sent.
    EXPECT_EQ(run.Call(178, Args{}.Text("Alice Smith").Text("s")).status, 0);
    // "Carl" is an alias of Carl Jones and of Carl Jonas, whose names differ. The status is the
    // same 3589 as for an unknown name, and the log line tells the two apart.
    EXPECT_EQ(run.Call(178, Args{}.Text("Carl").Text("s")).status, 3589);
    EXPECT_EQ(LogWith(env, "Skdr: Unable to send mail to Carl, multiple matches found in Directory")
                  .size(),
              1u);
    EXPECT_TRUE(LogWith(env, "Alice Smith, multiple matches").empty());
}

// Lays out pages as web/<host>/<path> in the data directory, with one file outside that folder and
// a link to it from inside. The folders are made parent first.
class WebFixture {
  public:
    explicit WebFixture(const CoreEnv& env) {
        ::mkdir(env.File("web").c_str(), 0700);
        ::mkdir(env.File("web/example.com").c_str(), 0700);
        ::mkdir(env.File("web/example.com/news").c_str(), 0700);
        // Two lines hold "Price", so a search that did not stop at the first would show 43. The
        // stream is a temporary, closed at the end of the statement, so the page is written before
        // anything reads it.
        std::ofstream(env.File("web/example.com/news/today.txt"))
            << "Weather: rain\nPrice: 42\nPrice: 43\n";
        std::ofstream(env.File("web/example.com/index.html")) << "<p>home</p>\n";
        // The text holds the "P" that the cases search for. If this file were reached, the call
        // would find a line and not answer CORE_ERR_WEB.
        std::ofstream(env.File("secret.txt")) << "Price: 99\n";
        EXPECT_EQ(
            ::symlink(env.File("secret.txt").c_str(), env.File("web/example.com/out.txt").c_str()),
            0);
    }
};

TEST(SkdrFormula, WebRetrievalReadsOnlyTheFixturePages) {
    CoreEnv env("", kIni);
    WebFixture pages(env);
    FormulaRun run;
    const std::string today = "http://example.com/news/today.txt";
    // 242: the first line holding the text, as a text list.
    Answer line = run.Call(242, Args{}.Text(today).Text("Price"));
    // The page exists, but the function needs web.vdx as well. The same call succeeds once that
    // database is created.
    EXPECT_EQ(line.status, 2328);  // no web database yet
    Vldb({"create", "web.vdx"});
    line = run.Call(242, Args{}.Text(today).Text("Price"));
    ASSERT_EQ(line.status, 0);
    ASSERT_GE(line.value.size(), 2u);
    EXPECT_EQ(Get16(line.value.data()), CORE_TYPE_TEXT_LIST);
    EXPECT_EQ(ListOf(line.value.substr(2)), std::vector<std::string>{"Price: 42"});
    // For 242 a wrong number of arguments is 1286 and an empty or non-text one 1340. For 224 no
    // argument at all is 1340, and a second one that is not a number 1283. Addresses that lead to
    // no page under their host's folder share CORE_ERR_WEB.
    struct Case {
        const char* what;
        uint16_t function;
        Args args;
        CoreStatus status;
    } cases[] = {
        {"one argument", 242, Args{}.Text(today), 1286},
        {"three arguments", 242, Args{}.Text(today).Text("a").Text("b"), 1286},
        {"empty address", 242, Args{}.Text("").Text("Price"), 1340},
        {"empty text", 242, Args{}.Text(today).Text(""), 1340},
        {"number address", 242, Args{}.Number(1).Text("Price"), 1340},
        {"no such page", 242, Args{}.Text("http://example.com/none").Text("x"), CORE_ERR_WEB},
        {"up and out", 242, Args{}.Text("http://example.com/../../secret.txt").Text("P"),
         CORE_ERR_WEB},
        {"another scheme", 242, Args{}.Text("file:secret.txt").Text("P"), CORE_ERR_WEB},
        {"a link out", 242, Args{}.Text("http://example.com/out.txt").Text("P"), CORE_ERR_WEB},
        {"a folder", 242, Args{}.Text("http://example.com/news").Text("P"), CORE_ERR_WEB},
        {"no host", 242, Args{}.Text("http:///secret.txt").Text("P"), CORE_ERR_WEB},
        {"no arguments", 224, Args{}, 1340},
        {"text option", 224, Args{}.Text(today).Text("x"), 1283},
        {"stored", 224, Args{}.Text(today), 0},
        {"stored with a form", 224,
         Args{}.Text("http://EXAMPLE.com/").Number(3).Text(std::string(40, 'F')), 0},
    };
    for (Case& c : cases)
        EXPECT_EQ(run.Call(c.function, c.args).status, c.status) << c.what;
    // The two pages stored in web.vdx, the form cut at 31 characters.
    std::string dump = Vldb({"dump", "web.vdx"});
    EXPECT_NE(dump.find(today), std::string::npos) << dump;
    EXPECT_NE(dump.find("http://example.com/index.html"), std::string::npos) << dump;
    EXPECT_NE(dump.find(std::string(31, 'F')), std::string::npos);
    // Together with the check above this fixes the cut exactly: of the 40 letters given, 31 are
    // kept.
    EXPECT_EQ(dump.find(std::string(32, 'F')), std::string::npos);
}

TEST(SkdrFormula, ArgumentsOfTheWrongShape) {
    CoreEnv env("", kIni);
    FormulaRun run;
    char text[8];
    bool empty = false;
    // A list whose lengths run past its bytes has no first entry; its text is "?".
    std::string broken(
        "\x02\x00\x05\x00\x05\x00"
        "abc",
        9);
    // The count says two entries of 5 bytes each, which would need 2 + 4 + 10 = 16 bytes, and
    // there are 9. The literal is split before "abc" because those letters would otherwise be read
    // as hex digits of the last escape.
    FormulaArg list{CORE_TYPE_TEXT_LIST, reinterpret_cast<const uint8_t*>(broken.data()),
                    static_cast<uint32_t>(broken.size())};
    // The status is 0 even for the broken list, so a caller learns of the missing entry from
    // `empty` and not from the status or the text.
    EXPECT_EQ(ArgAsText(list, text, sizeof text, &empty), 0);
    EXPECT_TRUE(empty);
    EXPECT_STREQ(text, "?");
    // A text cut on a whole character: "ab" and not half of the "é".
    std::string accented = "ab\xC3\xA9";
    FormulaArg t{CORE_TYPE_TEXT, reinterpret_cast<const uint8_t*>(accented.data()), 4};
    // A room of 4 leaves 3 bytes beside the terminator, and the third is the first half of the
    // two-byte "é". It is dropped too, and "ab" remains.
    EXPECT_EQ(ArgAsText(t, text, 4, &empty), 0);
    EXPECT_STREQ(text, "ab");
    // A number needs 8 bytes and this one has 2, so reading it as a number or as text is refused
    // alike.
    FormulaArg number{CORE_TYPE_NUMBER, reinterpret_cast<const uint8_t*>("\0\0"), 2};
    int32_t value = 0;
    EXPECT_EQ(ArgAsNumber(number, &value), 1340);
    EXPECT_EQ(ArgAsText(number, text, sizeof text), 1340);
    // A time is no address, so it gets the same status as a number in that place.
    EXPECT_EQ(run.Call(242, Args{}.Raw(CORE_TYPE_TIME, std::string(8, '\0')).Text("x")).status,
              1340);
}

}  // namespace
