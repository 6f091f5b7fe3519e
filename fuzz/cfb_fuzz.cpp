// Random bytes as compound files, inside a real "from" run: the reader opens them, lists every
// directory entry, opens each entry by its name and by its path from the root storage, and
// reads every stream to its end; the compound-file library opens them in read mode and reads
// each stream by name as well.
//
// Beyond "no crash, no hang, no sanitizer report": a stream never gives more bytes than its
// size says, a stream read again from its start gives the same bytes, nothing read through
// the library's read mode outlasts the stream's size, and the run leaves no temporary behind.
//
// Run it with a small ASan quarantine (ASAN_OPTIONS=quarantine_size_mb=16) or the process
// holds on to every block each run frees; TMPDIR=/dev/shm spares the runs their disk writes.
#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "cfb_read.h"
#include "cfb_write.h"
#include "pvx/runtime.h"
#include "run_internal.h"
#include "scratch_dir.h"

namespace {

void Require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}

void Ignore(int /*code*/) {}

const std::string& ScratchDir() {
    return fuzzscratch::Dir("vorlin-cfb-fuzz");
}

std::string Document() {
    return ScratchDir() + "/in.cfb";
}

std::string ReadWhole(int stream) {
    std::string bytes;
    for (int b; (b = cfb::CfbReadByte(stream)) >= 0;)
        bytes.push_back(static_cast<char>(b));
    return bytes;
}

void CheckStream(int stream) {
    if (stream < 0) return;
    std::string first = ReadWhole(stream);
    Require(static_cast<int64_t>(first.size()) <= cfb::CfbReadSize(stream),
            "no more bytes than the size");
    Require(cfb::CfbReadTell(stream) == static_cast<int64_t>(first.size()), "tell at the end");
    // Again from the start, in pieces that cross sector boundaries.
    cfb::CfbReadSeek(stream, 0);
    std::string again;
    uint8_t piece[997];
    for (int n; (n = cfb::CfbReadBytes(stream, piece, sizeof piece)) > 0;)
        again.append(reinterpret_cast<const char*>(piece), static_cast<size_t>(n));
    Require(again == first, "read again, the same bytes");
    cfb::CfbReadSeek(stream, cfb::CfbReadSize(stream));
    Require(cfb::CfbReadByte(stream) == -1, "nothing past the size");
    cfb::CfbReadCloseStream(stream);
}

std::string NameOf(const cfb::CfbEntry& e) {
    std::string name;
    for (int i = 0; i < e.name_units; ++i)
        name.push_back(static_cast<char>(e.name[i] & 0xFF));
    return name;
}

void Reader(const std::string& path) {
    int file = cfb::CfbReadOpen(path.c_str(), Ignore);
    if (file < 0) return;
    int count = cfb::CfbReadEntryCount(file);
    std::vector<cfb::CfbEntry> entries(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (cfb::CfbReadEntryAt(file, i, entries[static_cast<size_t>(i)]) != 0)
            entries[static_cast<size_t>(i)] = cfb::CfbEntry{};
    }
    // Paths from the root storage down, each entry once.
    std::vector<std::string> paths(static_cast<size_t>(count));
    std::vector<bool> seen(static_cast<size_t>(count), false);
    struct Visit {
        int32_t entry;
        std::string parent;
    };
    std::vector<Visit> pending;
    if (count > 0) pending.push_back({entries[0].child, ""});
    while (!pending.empty()) {
        Visit v = pending.back();
        pending.pop_back();
        if (v.entry < 0 || v.entry >= count || seen[static_cast<size_t>(v.entry)]) continue;
        seen[static_cast<size_t>(v.entry)] = true;
        const cfb::CfbEntry& e = entries[static_cast<size_t>(v.entry)];
        std::string path = v.parent + NameOf(e) + '\0';
        paths[static_cast<size_t>(v.entry)] = path;
        pending.push_back({e.right, v.parent});
        pending.push_back({e.left, v.parent});
        pending.push_back({e.child, path});
    }
    for (int i = 0; i < count; ++i) {
        const cfb::CfbEntry& e = entries[static_cast<size_t>(i)];
        if (e.name_units < 0) continue;
        CheckStream(cfb::CfbReadOpenStream(file, NameOf(e).c_str()));
        if (seen[static_cast<size_t>(i)]) {
            std::string path = paths[static_cast<size_t>(i)] + '\0';
            CheckStream(cfb::CfbReadFindStream(file, path.data()));
        }
    }
    cfb::CfbReadClose(file);
}

void Library(const std::string& path) {
    int file = cfb::CfbOpen(path.c_str(), cfb::kCfbModeRead, 0, Ignore);
    if (file < 0) return;
    int reader = cfb::CfbReadOpen(path.c_str(), Ignore);
    int count = reader < 0 ? 0 : cfb::CfbReadEntryCount(reader);
    for (int i = 0; i < count; ++i) {
        cfb::CfbEntry e;
        if (cfb::CfbReadEntryAt(reader, i, e) != 0 || e.name_units <= 0) continue;
        int s = cfb::CfbOpenStream(file, NameOf(e).c_str(), cfb::kStreamOpen, 0);
        if (s < 0) continue;
        int32_t size = cfb::CfbSize(file, s);
        std::vector<char> buffer(1000);
        int64_t total = 0;
        for (int32_t n; (n = cfb::CfbRead(file, s, buffer.data(), 1000)) > 0;)
            total += n;
        Require(total <= size, "the library reads no more than the size");
        Require(cfb::CfbWrite(file, s, "x", 1) == -1, "no writes in read mode");
        cfb::CfbCloseStream(file, s);
    }
    cfb::CfbReadClose(reader);
    cfb::CfbClose(file);
}

int FuzzRoutine(int argc, char** argv) {
    pvx::ParseOptions(argc - 2, argv + 2);
    pvx::CacheInit(40, nullptr);
    Reader(Document());
    Library(Document());
    pvx::CacheCloseAll();
    return 0;
}

constexpr plat::StringResource kStrings[] = {{20, "Fuzz compound file"}, {21, "0"}, {60, "DOC"}};

bool OnlyTheDocument() {
    DIR* dir = ::opendir(ScratchDir().c_str());
    if (dir == nullptr) return false;
    bool only = true;
    while (const dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != ".." && name != "in.cfb") only = false;
    }
    ::closedir(dir);
    return only;
}

}  // namespace

const pvx::FilterDescriptor& pvx::ThisFilter() {
    static const FilterDescriptor descriptor{"PVXFUZZ",   49,      Direction::From, false,
                                             FuzzRoutine, nullptr, kStrings};
    return descriptor;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string document = Document();
    {
        std::ofstream file(document, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::string out = ScratchDir() + "/out.int";
    const char* options[] = {"/DT", nullptr};
    pvx::detail::RunRequest request{document.c_str(), out.c_str(), "0",     options,
                                    nullptr,          nullptr,     nullptr, nullptr};
    int result = pvx::detail::RunInProcess(pvx::Direction::From, request);
    Require(result == 0, "the run ends normally");
    Require(OnlyTheDocument(), "no temporary is left behind");
    return 0;
}
