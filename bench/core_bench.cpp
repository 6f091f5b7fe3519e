// The core library against plain SQLite, and its queues between two processes.
//
//   bench_core                       the benchmarks (in a private namespace and data directory)
//   bench_core --echo QUEUE REPLY    (internal) the other process of the round trips
//
// BM_NoteWrite writes one note of four items per iteration through vlcore (one transaction
// each); BM_SqliteInsert writes the same rows with a plain prepared-statement loop on the same
// schema and settings (WAL, synchronous NORMAL, one transaction each). Their ratio is the
// core's overhead. BM_QueueRoundTrip sends a 271-byte message to the other process and
// waits for it to come back.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "test_files.h"
#include "vlcore/vlcore.h"

namespace {

// Times three loops in one process, to which main first gives a private namespace and data
// directory. The two write loops each fill a database file of their own in that directory. The
// queue loop needs a second process, which it gets by forking and running this same executable
// with --echo; main then acts as the echo instead of running benchmarks. The child inherits the
// environment set before CoreInit, so both sides open the two queues by name in the same
// namespace.
std::string g_self;

void BM_NoteWrite(benchmark::State& state) {
    CoreHandle creation = 0;
    CoreDbCreateFromTemplate("notes.vdb", nullptr, nullptr, &creation);
    CoreDbCreateFinish(creation);
    CoreDb db = 0;
    if (CoreDbOpen("notes.vdb", &db) != 0) {
        state.SkipWithError("no database");
        return;
    }
    NUMBER n = 3;
    for (auto _ : state) {
        CoreNote note = 0;
        CoreNoteCreate(db, &note);
        CoreNoteWriteText(note, "Form", "Memo", CORE_WHOLE);
        CoreNoteWriteText(note, "Subject", "A subject of a usual length", CORE_WHOLE);
        CoreNoteWriteText(note, "From", "CN=Ann Lee/O=Acme", CORE_WHOLE);
        CoreNoteWriteNumber(note, "Count", &n);
        if (CoreNoteUpdate(note, 0) != 0) state.SkipWithError("update failed");
        CoreNoteClose(note);
    }
    // One item is one whole note with its transaction, not one of its four values, so the rate
    // compares directly with that of the plain insert.
    state.SetItemsProcessed(state.iterations());
    CoreDbClose(db);
}
BENCHMARK(BM_NoteWrite)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_SqliteInsert(benchmark::State& state) {
    char data[257];
    CoreDataDirectory(data);
    const std::string file = std::string(data) + "/plain.db";
    sqlite3* db = nullptr;
    ::sqlite3_open(file.c_str(), &db);
    ::sqlite3_exec(db,
                   "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                   "CREATE TABLE notes(id INTEGER PRIMARY KEY, class INTEGER NOT NULL,"
                   " modified INTEGER NOT NULL);"
                   "CREATE TABLE items(note INTEGER NOT NULL, seq INTEGER NOT NULL, name TEXT NOT"
                   " NULL COLLATE NOCASE, type INTEGER NOT NULL, flags INTEGER NOT NULL, value BLOB"
                   " NOT NULL, PRIMARY KEY(note, seq));"
                   "CREATE INDEX items_name ON items(name, note);",
                   nullptr, nullptr, nullptr);
    sqlite3_stmt* note = nullptr;
    sqlite3_stmt* item = nullptr;
    ::sqlite3_prepare_v2(db, "INSERT INTO notes(class, modified) VALUES(1, ?)", -1, &note, nullptr);
    ::sqlite3_prepare_v2(db, "INSERT INTO items VALUES(?, ?, ?, 1280, 4, ?)", -1, &item, nullptr);
    const char* names[] = {"Form", "Subject", "From", "Count"};
    // The last value begins with a zero byte, so strlen would give 0 for it; the loop binds 8
    // bytes when i is 3. All the strings are literals and outlive the bindings, as SQLITE_STATIC
    // requires.
    const char* values[] = {"Memo", "A subject of a usual length", "CN=Ann Lee/O=Acme",
                            "\0\0\0\0\0\0\x08\x40"};
    for (auto _ : state) {
        ::sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        ::sqlite3_bind_int64(note, 1, 12345);
        ::sqlite3_step(note);
        ::sqlite3_reset(note);
        // Read before the items go in: each item insert sets a new last row id, which would
        // replace the note's.
        const sqlite3_int64 id = ::sqlite3_last_insert_rowid(db);
        for (int i = 0; i < 4; ++i) {
            ::sqlite3_bind_int64(item, 1, id);
            ::sqlite3_bind_int(item, 2, i);
            ::sqlite3_bind_text(item, 3, names[i], -1, SQLITE_STATIC);
            ::sqlite3_bind_blob(item, 4, values[i],
                                i == 3 ? 8 : static_cast<int>(std::strlen(values[i])),
                                SQLITE_STATIC);
            ::sqlite3_step(item);
            ::sqlite3_reset(item);
        }
        ::sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    state.SetItemsProcessed(state.iterations());
    ::sqlite3_finalize(note);
    ::sqlite3_finalize(item);
    ::sqlite3_close(db);
}
BENCHMARK(BM_SqliteInsert)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_QueueRoundTrip(benchmark::State& state) {
    CoreQueueCreate("BenchOut", 0, 0);
    CoreQueueCreate("BenchBack", 0, 0);
    // The child only replaces itself with a fresh image. If that fails it leaves through _exit,
    // which runs none of the exit handlers copied from the parent.
    pid_t echo = ::fork();
    if (echo == 0) {
        ::execl(g_self.c_str(), g_self.c_str(), "--echo", "BenchOut", "BenchBack", nullptr);
        ::_exit(127);
    }
    CoreHandle out = 0, back = 0;
    CoreQueueOpen("BenchOut", 0, &out);
    CoreQueueOpen("BenchBack", 0, &back);
    char message[271] = {1};
    char reply[300];
    for (auto _ : state) {
        CoreQueuePut(out, 0, message, sizeof message, 0);
        uint16_t length = 0;
        if (CoreQueueGet(back, reply, sizeof reply, 0, 10000, &length) != 0) {
            state.SkipWithError("no reply");
            // In a ranged loop SkipWithError only marks the run as failed; the break is what ends
            // it.
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    // Sent after a failed round trip too, because waitpid below returns only once the echo has
    // ended. The 271-byte messages cannot be taken for it, since the echo also checks for a length
    // of 3.
    CoreQueuePut(out, 0, "END", 3, 0);
    int status = 0;
    ::waitpid(echo, &status, 0);
    CoreQueueClose(out, 1);
    CoreQueueClose(back, 1);
}
BENCHMARK(BM_QueueRoundTrip)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

int Echo(const char* in_name, const char* out_name) {
    CoreInit(0, nullptr);
    CoreHandle in = 0, out = 0;
    CoreQueueOpen(in_name, 0, &in);
    CoreQueueOpen(out_name, 0, &out);
    char buffer[300];
    for (;;) {
        uint16_t length = 0;
        // Any nonzero result ends the loop as well, so the echo does not depend on END alone to
        // stop.
        if (CoreQueueGet(in, buffer, sizeof buffer, 0, 30000, &length) != 0) break;
        if (length == 3 && std::memcmp(buffer, "END", 3) == 0) break;
        CoreQueuePut(out, 0, buffer, length, 0);
    }
    CoreTerm();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    char self[4096];
    // readlink adds no terminator, so the string takes its length from n and stays empty on
    // failure.
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    g_self.assign(self, n > 0 ? static_cast<size_t>(n) : 0);
    // Must come before the setenv calls: the echo has to keep the inherited namespace, not build
    // another from its own process id.
    if (argc == 4 && std::strcmp(argv[1], "--echo") == 0) return Echo(argv[2], argv[3]);
    testfiles::TempDir dir;
    const std::string ns = "bench" + std::to_string(::getpid());
    ::setenv("VLCORE_NS", ns.c_str(), 1);
    ::setenv("VLCORE_DATA", dir.path().c_str(), 1);
    ::setenv("VLCORE_LOG", dir.path().c_str(), 1);
    ::unsetenv("VLCORE_CLOCK");
    if (CoreInit(0, nullptr) != 0) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CoreTerm();
    CoreNamespaceClean(ns.c_str(), nullptr);
    return 0;
}
