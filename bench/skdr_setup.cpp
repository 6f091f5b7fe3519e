// skdr_bench_setup DBS AGENTS [ACTION] [KIND WINDOW_START_MINUTE]: makes DBS databases
// ("bench1.vdb" ...) of AGENTS agents each in VLCORE_DATA, every 5 minutes (kind 1) or daily
// (kind 2) at a minute of the day, running on the server of vorlin.ini; one process, so that
// ten thousand agents take seconds.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "vlcore/vlcore.h"

// Fills the data directory with databases of agent notes that differ only in their titles, for a
// scheduler to run. It reads the arguments first, then starts the core and asks it for the server
// name, which goes into every note. Each database is created, finished, opened, filled and closed
// before the next one is begun, and the first failing call that is checked ends the program with
// 1.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: skdr_bench_setup DBS AGENTS [ACTION] [KIND MINUTE]\n");
        return 64;
    }
    const int dbs = std::atoi(argv[1]);
    const int agents = std::atoi(argv[2]);
    const std::string action = argc > 3 ? argv[3] : "sleep 50";
    const int kind = argc > 4 ? std::atoi(argv[4]) : 1;
    const int minute = argc > 5 ? std::atoi(argv[5]) : 0;
    if (CoreInit(argc, argv) != 0) return 1;
    char server[257];
    if (CoreServerName(server) != 0) return 1;
    for (int d = 1; d <= dbs; ++d) {
        const std::string path = "bench" + std::to_string(d) + ".vdb";
        CoreHandle creation = 0;
        // Creation takes two calls, and the second runs only if the first returned 0 and so gave a
        // handle to finish.
        if (CoreDbCreateFromTemplate(path.c_str(), nullptr, "bench", &creation) != 0 ||
            CoreDbCreateFinish(creation) != 0)
            return 1;
        CoreDb db = 0;
        if (CoreDbOpen(path.c_str(), &db) != 0) return 1;
        for (int a = 1; a <= agents; ++a) {
            CoreNote note = 0;
            if (CoreNoteCreate(db, &note) != 0) return 1;
            const uint16_t cls = CORE_NOTE_AGENT;
            CoreNoteWriteInfo(note, CORE_NOTE_INFO_CLASS, &cls);
            // The database number is part of the title, so titles stay unique across databases:
            // agent 15 of the second is "B2-15".
            const std::string name = "B" + std::to_string(d) + "-" + std::to_string(a);
            CoreNoteWriteText(note, "$TITLE", name.c_str(), CORE_WHOLE);
            CoreNoteWriteText(note, "$Flags", "BS", CORE_WHOLE);
            CoreNoteWriteText(note, "$AssistOwner", "CN=Bench/O=Acme", CORE_WHOLE);
            CoreNoteWriteText(note, "$AssistServer", server, CORE_WHOLE);
            CoreNoteWriteText(note, "$AssistAction", action.c_str(), CORE_WHOLE);
            // The start is a time of day in hundredths of a second, 6000 to the minute: minute 90
            // gives 540000, which is 01:30.
            const NUMBER trigger = 1, k = kind, interval = 5, start = minute * 6000.0;
            CoreNoteWriteNumber(note, "$AssistTrigger", &trigger);
            CoreNoteWriteNumber(note, "$AssistKind", &k);
            CoreNoteWriteNumber(note, "$AssistInterval", &interval);
            CoreNoteWriteNumber(note, "$AssistStart", &start);
            if (CoreNoteUpdate(note, 0) != 0) return 1;
            CoreNoteClose(note);
        }
        CoreDbClose(db);
    }
    CoreTerm();
    return 0;
}
