// vldb agent: an agent note in a database.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "vldb.h"

namespace vldb {
namespace {

// The value is copied into a NUMBER because the write call takes a pointer, and callers pass plain
// integers and constants.
CoreStatus Number(CoreNote note, const char* name, double value) {
    NUMBER n = value;
    return CoreNoteWriteNumber(note, name, &n);
}

// The fallback is for an absent option only. An option that is present but does not start with a
// number gives 0, as strtod does.
double Option(const Args& a, const char* option, double fallback) {
    return a.Has(option) ? std::strtod(a.Get(option).c_str(), nullptr) : fallback;
}

}  // namespace

// Checks the window and dates before opening the database, so bad input there leaves it untouched.
// After that s carries the first failure through the chain of writes: each later step is skipped,
// including CoreNoteUpdate, and control still reaches the two closes at the end.
int Agent(const Args& a) {
    if (a.words().size() != 1 || !a.Has("--name") || !a.Has("--trigger")) return Usage();
    const std::string path = a.words()[0];
    uint32_t start = 0, end = 0;
    if (a.Has("--window")) {
        std::string w = a.Get("--window");
        // The split is at the first dash: "09:00-17:30" gives "09:00" and "17:30". Without
        // --window both ends stay 0 and are still written below.
        size_t dash = w.find('-');
        if (dash == std::string::npos || !ParseTimeOfDay(w.substr(0, dash), &start) ||
            !ParseTimeOfDay(w.substr(dash + 1), &end)) {
            std::fprintf(stderr, "vldb: a window is HH:MM-HH:MM: %s\n", w.c_str());
            return 64;
        }
    }
    TIMEDATE first{}, last{};
    if (a.Has("--first") && !ParseTime(a.Get("--first"), &first)) return Usage();
    if (a.Has("--last") && !ParseTime(a.Get("--last"), &last)) return Usage();
    CoreDb db = 0;
    CoreStatus s = CoreDbOpen(path.c_str(), &db);
    if (s != 0) return Fail(path, s);
    CoreNote note = 0;
    // Base 0 lets the ID be decimal or hexadecimal, so "2294" and "0x8F6" open the same note.
    s = a.Has("--id")
            ? CoreNoteOpen(db,
                           static_cast<CoreNoteId>(std::strtoul(a.Get("--id").c_str(), nullptr, 0)),
                           0, &note)
            : CoreNoteCreate(db, &note);
    if (s != 0) {
        CoreDbClose(db);
        return Fail(path, s);
    }
    uint16_t cls = CORE_NOTE_AGENT;
    CoreNoteWriteInfo(note, CORE_NOTE_INFO_CLASS, &cls);
    s = CoreNoteWriteText(note, "$TITLE", a.Get("--name").c_str(), CORE_WHOLE);
    // From here on, an omitted option is written as its default even when --id reopened an
    // existing note. Changing one setting of an agent therefore means passing the others again.
    if (s == 0) s = CoreNoteWriteText(note, "$Flags", a.Get("--flags", "BS").c_str(), CORE_WHOLE);
    if (s == 0) s = CoreNoteWriteText(note, "$AssistOwner", a.Get("--owner").c_str(), CORE_WHOLE);
    if (s == 0) s = CoreNoteWriteText(note, "$AssistServer", a.Get("--server").c_str(), CORE_WHOLE);
    if (s == 0) s = CoreNoteWriteText(note, "$AssistAction", a.Get("--action").c_str(), CORE_WHOLE);
    if (s == 0) s = Number(note, "$AssistTrigger", Option(a, "--trigger", 1));
    if (s == 0) s = Number(note, "$AssistKind", Option(a, "--kind", 0));
    if (s == 0) s = Number(note, "$AssistInterval", Option(a, "--interval", 0));
    if (s == 0) s = Number(note, "$AssistStart", start);
    if (s == 0) s = Number(note, "$AssistEnd", end);
    if (s == 0) s = Number(note, "$AssistWeekday", Option(a, "--weekday", 0));
    if (s == 0) s = Number(note, "$AssistMonthDay", Option(a, "--monthday", 0));
    if (s == 0) s = Number(note, "$AssistScheduleFlags", a.Has("--skip-weekends") ? 1 : 0);
    if (s == 0) s = Number(note, "$AssistEnabled", a.Has("--disabled") ? 0 : 1);
    if (s == 0) s = Number(note, "$AssistFlagWord", a.Has("--private") ? CORE_AGENT_PRIVATE : 0);
    if (s == 0)
        s = Number(note, "$AssistKindWord",
                   a.Has("--script") ? CORE_AGENT_SCRIPT : CORE_AGENT_FORMULA);
    if (s == 0)
        s = Number(note, "$AssistInfoFlags", a.Has("--everyone") ? CORE_AGENT_INFO_EVERYONE : 0);
    // The dates are the exception to the defaults: without the option no write is made, since a
    // zeroed TIMEDATE would otherwise be stored as if it had been given.
    if (s == 0 && a.Has("--first")) s = CoreNoteWriteTime(note, "$AssistFirstDate", &first);
    if (s == 0 && a.Has("--last")) s = CoreNoteWriteTime(note, "$AssistLastDate", &last);
    if (s == 0) s = CoreNoteUpdate(note, 0);
    int result = s == 0 ? 0 : Fail(path, s);
    if (result == 0) {
        // The ID is asked for only after a successful update, and while the note is still open.
        CoreNoteId id = 0;
        CoreNoteInfo(note, CORE_NOTE_INFO_ID, &id);
        std::printf("note %u\n", id);
    }
    CoreNoteClose(note);
    CoreDbClose(db);
    return result;
}

}  // namespace vldb
