// vldb server, person, group, id: the directory "directory.vdb" and the user ID.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vldb.h"

namespace vldb {
namespace {

// These three tables give a type to keys written without one. WriteServerItem tries them in order:
// times, numbers, then lists.
const char* const kTimeItems[] = {"ReloadTime", "StartTime", "EndTime", "MaxStartTime",
                                  "MaxEndTime"};
const char* const kNumberItems[] = {"ConcurrentAgents",    "MaxExecution",    "PercentTime",
                                    "MaxConcurrentAgents", "MaxMaxExecution", "MaxPercentTime"};
const char* const kListItems[] = {"CreateAccess",     "PrivateList", "RestrictedList",
                                  "UnrestrictedList", "AllowAccess", "DenyAccess"};

// The array size is deduced, so a table can grow without a count to update. Case is ignored in the
// match, but the item is written with the spelling the user typed.
template <size_t N>
bool In(const char* const (&names)[N], const std::string& name) {
    for (const char* n : names)
        if (strcasecmp(n, name.c_str()) == 0) return true;
    return false;
}

// An id of 0 after the search means that no server record matched.
struct FindServer {
    std::string name;
    CoreNoteId id = 0;
};

// The form must be exactly "Server", while the server name is compared by CoreNamesEqual. The
// first test keeps other documents that happen to carry a ServerName from matching.
CoreStatus MatchServer(void* context, const void* summary, CoreNoteId id, uint16_t) {
    auto* f = static_cast<FindServer*>(context);
    char form[32], name[257];
    if (CoreNoteGetTextSummary(summary, "Form", form, sizeof form) &&
        std::strcmp(form, "Server") == 0 &&
        CoreNoteGetTextSummary(summary, "ServerName", name, sizeof name) &&
        CoreNamesEqual(name, f->name.c_str())) {
        f->id = id;
        return 1;
    }
    return 0;
}

CoreStatus WriteList(CoreNote note, const std::string& name,
                     const std::vector<std::string>& entries, uint16_t flags) {
    std::string list = ListValue(entries);
    // The old item is deleted first because the new one is appended; otherwise running the command
    // again on a record could leave two lists under one name.
    CoreNoteDeleteItem(note, name.c_str(), CORE_WHOLE);
    return CoreNoteAppendText(note, flags, name.c_str(), CORE_WHOLE, CORE_TYPE_TEXT_LIST,
                              list.data(), static_cast<uint32_t>(list.size()));
}

// A server item from "Key=value", typed as the server record's items are.
CoreStatus WriteServerItem(CoreNote note, const std::string& spec, std::string* error) {
    size_t eq = spec.find('=');
    std::string key = eq == std::string::npos ? spec : spec.substr(0, eq);
    std::string value = eq == std::string::npos ? "" : spec.substr(eq + 1);
    // A colon in the key means that the type was spelled out, so the spec is passed on untouched.
    // Only the key is searched: in "StartTime=22:00" the colon belongs to the value, and the
    // tables below still apply.
    if (key.find(':') != std::string::npos || eq == std::string::npos)
        return WriteItemSpec(note, spec, error);
    if (In(kTimeItems, key)) {
        uint32_t tod = 0;
        if (!ParseTimeOfDay(value, &tod)) {
            *error = "not a time of day (HH:MM): " + value;
            return CORE_ERR_BAD_ARGUMENT;
        }
        TIMEDATE t;
        // Only the time of day matters for these items, so the date part is given as
        // CORE_ANY_DATE.
        CoreTimeFromTimeOfDay(CORE_ANY_DATE, tod, &t);
        return CoreNoteWriteTime(note, key.c_str(), &t);
    }
    // Adds the type to the spec: "MaxExecution=30" becomes "MaxExecution:number=30".
    if (In(kNumberItems, key)) return WriteItemSpec(note, key + ":number=" + value, error);
    // One semicolon anywhere makes it the separator, so that names containing commas can be
    // listed: "a,b" is two entries, while "a,b;c" is "a,b" and "c".
    if (In(kListItems, key))
        return WriteList(note, key, Split(value, value.find(';') != std::string::npos ? ';' : ','),
                         CORE_ITEM_SUMMARY | CORE_ITEM_NAMES);
    return WriteItemSpec(note, spec, error);
}

// The shared ending of Server, Person and Group. It takes over the open note and database and
// closes both on every path, the note first. A nonzero result from the caller skips the save and
// is returned as it is.
int Finish(CoreDb db, CoreNote note, int result, const char* what) {
    if (result == 0) {
        CoreStatus s = CoreNoteUpdate(note, 0);
        if (s != 0) result = Fail(what, s);
    }
    if (result == 0) {
        CoreNoteId id = 0;
        CoreNoteInfo(note, CORE_NOTE_INFO_ID, &id);
        std::printf("note %u\n", id);
    }
    CoreNoteClose(note);
    CoreDbClose(db);
    return result;
}

}  // namespace

int Server(const Args& a) {
    const std::string name = a.Get("--name");
    if (name.empty()) return Usage();
    CoreDb db = 0;
    CoreStatus s = OpenOrCreate(CORE_DIRECTORY_DB, true, &db);
    if (s != 0) return Fail(CORE_DIRECTORY_DB, s);
    FindServer find{name, 0};
    // The status of the search is not used; find.id alone decides between reopening the record and
    // creating one. Running the command again for a server thus updates its record.
    CoreDbSearch(db, CORE_NOTE_DOCUMENT, nullptr, CORE_SEARCH_ALL, MatchServer, &find);
    CoreNote note = 0;
    s = find.id != 0 ? CoreNoteOpen(db, find.id, 0, &note) : CoreNoteCreate(db, &note);
    if (s != 0) {
        CoreDbClose(db);
        return Fail(name, s);
    }
    CoreNoteWriteText(note, "Form", "Server", CORE_WHOLE);
    CoreNoteWriteText(note, "ServerName", name.c_str(), CORE_WHOLE);
    int result = 0;
    for (const std::string& spec : a.words()) {
        std::string error;
        s = WriteServerItem(note, spec, &error);
        if (s != 0) {
            // As in NoteCommand, a message from the parser means exit code 64 and a bare status
            // means 1. Either one makes Finish close without saving, so the earlier items of this
            // run are not stored.
            result = error.empty() ? Fail(spec, s)
                                   : (std::fprintf(stderr, "vldb: %s\n", error.c_str()), 64);
            break;
        }
    }
    return Finish(db, note, result, name.c_str());
}

// Creates a new note each time without looking for an existing one, unlike Server.
int Person(const Args& a) {
    const std::string name = a.Get("--name");
    if (name.empty()) return Usage();
    CoreDb db = 0;
    CoreStatus s = OpenOrCreate(CORE_DIRECTORY_DB, true, &db);
    if (s != 0) return Fail(CORE_DIRECTORY_DB, s);
    CoreNote note = 0;
    s = CoreNoteCreate(db, &note);
    if (s != 0) {
        CoreDbClose(db);
        return Fail(name, s);
    }
    // The main name comes first in FullName, followed by the values of the repeatable --alias
    // option.
    std::vector<std::string> full{name};
    for (const std::string& alias : a.All("--alias"))
        full.push_back(alias);
    CoreNoteWriteText(note, "Form", "Person", CORE_WHOLE);
    s = WriteList(note, "FullName", full, CORE_ITEM_SUMMARY | CORE_ITEM_NAMES);
    const char* const texts[][2] = {{"--short", "ShortName"},
                                    {"--mailfile", "MailFile"},
                                    {"--mailserver", "MailServer"},
                                    {"--domain", "MailDomain"}};
    // Only options that were given become items, and the first failed write stops the rest; Finish
    // then skips the save.
    for (const auto& t : texts)
        if (s == 0 && a.Has(t[0]))
            s = CoreNoteWriteText(note, t[1], a.Get(t[0]).c_str(), CORE_WHOLE);
    return Finish(db, note, s == 0 ? 0 : Fail(name, s), name.c_str());
}

// The plain words are the members, and having none is accepted. As with Person, a new note is
// created on each run.
int Group(const Args& a) {
    const std::string name = a.Get("--name");
    if (name.empty()) return Usage();
    CoreDb db = 0;
    CoreStatus s = OpenOrCreate(CORE_DIRECTORY_DB, true, &db);
    if (s != 0) return Fail(CORE_DIRECTORY_DB, s);
    CoreNote note = 0;
    s = CoreNoteCreate(db, &note);
    if (s != 0) {
        CoreDbClose(db);
        return Fail(name, s);
    }
    CoreNoteWriteText(note, "Form", "Group", CORE_WHOLE);
    CoreNoteWriteText(note, "ListName", name.c_str(), CORE_WHOLE);
    s = WriteList(note, "Members", a.words(), CORE_ITEM_SUMMARY | CORE_ITEM_NAMES);
    return Finish(db, note, s == 0 ? 0 : Fail(name, s), name.c_str());
}

// Works on the user ID through CoreIdWrite alone and does not open the directory. Only --user is
// required.
int Id(const Args& a) {
    const std::string user = a.Get("--user");
    if (user.empty()) return Usage();
    CoreStatus s = CoreIdWrite(user.c_str(), a.Get("--password").c_str(),
                               a.Get("--mailserver").c_str(), a.Get("--mailfile").c_str());
    if (s != 0) return Fail("user.id", s);
    std::printf("id %s\n", user.c_str());
    return 0;
}

}  // namespace vldb
