// Random "WordDocument" streams through the whole Word 6 reader, inside a valid compound file
// made here, in real "from" runs.
//
// Beyond "no crash, no hang, no sanitizer report": the run ends with one of the reader's
// results, a stream it writes passes pvxdump's checker, and no temporary is left behind.
//
// Run it with a small ASan quarantine (ASAN_OPTIONS=quarantine_size_mb=16) and TMPDIR=/dev/shm;
// seed it with the generated documents' streams (fuzz/make_seeds.sh).
#include <dirent.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "dump.h"
#include "pvx/runtime.h"
#include "reader.h"
#include "run_internal.h"
#include "scratch_dir.h"

namespace {

// Aborts rather than returning an error, so the fuzzer records the input as a crash; unlike
// assert, it also works in builds with NDEBUG.
void Require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}

const std::string& ScratchDir() {
    return fuzzscratch::Dir("vorlin-w6-reader-fuzz");
}

// Stores the low byte first, as the compound file format requires, and checks no bounds: at + 1
// must lie inside b.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Writes an ASCII name as UTF-16 into a 128-byte directory entry. The length field at offset 64
// counts bytes including the terminator, so "WordDocument" (12 letters) gives 26; the terminator
// itself comes from the zeroed buffer.
void Name(std::vector<uint8_t>& b, size_t entry, const char* name) {
    size_t n = std::strlen(name);
    for (size_t i = 0; i < n; ++i)
        Put16(b, entry + 2 * i, static_cast<uint8_t>(name[i]));
    Put16(b, entry + 64, static_cast<uint16_t>(2 * (n + 1)));
}

// A version 3 compound file holding the stream as "WordDocument", padded past 4096 bytes so
// it lies in the big sectors: FAT sectors first, then the directory, then the stream.
std::vector<uint8_t> Compound(std::vector<uint8_t> stream) {
    // A stream below the 4096-byte cutoff written into the header would be looked up in the mini
    // stream, which this file doesn't have. An empty input therefore becomes 4096 zero bytes.
    if (stream.size() < 4096) stream.resize(4096, 0);
    const uint32_t sectors = static_cast<uint32_t>((stream.size() + 511) / 512);
    uint32_t fat = 1;
    // The table must also describe its own sectors and the directory's, so its size depends on
    // itself. With 126 stream sectors one FAT sector is just enough (126 + 1 + 1 = 128 entries);
    // with 127 it takes two.
    while (128 * fat < sectors + 1 + fat)
        ++fat;
    // The header fills the first 512 bytes, so sector s starts at byte 512 * (1 + s). Zero filling
    // also pads the stream's last sector.
    std::vector<uint8_t> b(512 * (1 + fat + 1 + sectors), 0);
    const uint8_t signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(b.data(), signature, 8);
    Put16(b, 24, 0x3E);
    Put16(b, 26, 3);
    Put16(b, 28, 0xFFFE);
    Put16(b, 30, 9);
    Put16(b, 32, 6);
    Put32(b, 44, fat);
    Put32(b, 48, fat);  // the directory's sector
    Put32(b, 56, 4096);
    Put32(b, 60, 0xFFFFFFFE);
    Put32(b, 68, 0xFFFFFFFE);
    for (uint32_t i = 0; i < 109; ++i)
        Put32(b, 76 + 4 * i, i < fat ? i : 0xFFFFFFFF);
    // The FAT sectors are contiguous from sector 0, so entry s can be addressed directly, without
    // going through the header's list.
    auto fat_entry = [&](uint32_t s, uint32_t next) { Put32(b, 512 + 4 * s, next); };
    for (uint32_t i = 0; i < 128 * fat; ++i)
        fat_entry(i, 0xFFFFFFFF);
    // FAT sectors carry their own mark, and the one-sector directory after them is a chain that
    // ends at once.
    for (uint32_t i = 0; i < fat; ++i)
        fat_entry(i, 0xFFFFFFFD);
    fat_entry(fat, 0xFFFFFFFE);
    // Chains the stream's sectors in order. For 4096 bytes and one FAT sector, they are 2 to 9:
    // entry 2 holds 3, and entry 9 holds the end mark.
    for (uint32_t i = 0; i < sectors; ++i)
        fat_entry(fat + 1 + i, i + 1 < sectors ? fat + 2 + i : 0xFFFFFFFE);
    size_t dir = 512 * (1 + fat);
    // Sibling and child links need the "none" value in all four entries, the unused ones too,
    // because a zero would point to entry 0, the root.
    for (size_t e = 0; e < 4; ++e) {
        Put32(b, dir + 128 * e + 68, 0xFFFFFFFF);
        Put32(b, dir + 128 * e + 72, 0xFFFFFFFF);
        Put32(b, dir + 128 * e + 76, 0xFFFFFFFF);
    }
    Name(b, dir, "Root Entry");
    b[dir + 66] = 5;
    b[dir + 67] = 1;
    // The root's child is entry 1, the stream; its start is the end mark because there is no mini
    // stream.
    Put32(b, dir + 76, 1);
    Put32(b, dir + 116, 0xFFFFFFFE);
    Name(b, dir + 128, "WordDocument");
    b[dir + 128 + 66] = 2;
    b[dir + 128 + 67] = 1;
    Put32(b, dir + 128 + 116, fat + 1);
    Put32(b, dir + 128 + 120, static_cast<uint32_t>(stream.size()));
    std::memcpy(b.data() + 512 * (2 + fat), stream.data(), stream.size());
    return b;
}

// A missing output passes, since a failed run need not leave one, but a directory that can't be
// opened counts as a failure.
bool OnlyTheDocumentAndOutput() {
    DIR* dir = ::opendir(ScratchDir().c_str());
    if (dir == nullptr) return false;
    bool only = true;
    while (const dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != ".." && name != "in.doc" && name != "out.int") only = false;
    }
    ::closedir(dir);
    return only;
}

constexpr plat::StringResource kStrings[] = {
    {20, "MS Word for Windows 6.0-7.0"}, {21, "0"}, {60, "DOC"}};

}  // namespace

const pvx::FilterDescriptor& pvx::ThisFilter() {
    // Static because the caller gets a reference that must outlive this call.
    static const FilterDescriptor descriptor{"PVX49F",
                                             49,
                                             Direction::From,
                                             false,
                                             word6::reader::ConvertWord6Document,
                                             word6::reader::Word6Cleanup,
                                             kStrings};
    return descriptor;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string document = ScratchDir() + "/in.doc";
    const std::string out = ScratchDir() + "/out.int";
    // Removes the previous input's output, so the checker can't examine a stale stream.
    std::remove(out.c_str());
    {
        // The inner scope closes the file, flushing it to disk before the run opens it.
        std::vector<uint8_t> file = Compound(std::vector<uint8_t>(data, data + size));
        std::ofstream f(document, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(file.data()),
                static_cast<std::streamsize>(file.size()));
    }
    pvx::detail::RunRequest request{document.c_str(), out.c_str(), "0",     nullptr,
                                    nullptr,          nullptr,     nullptr, nullptr};
    int result = pvx::detail::RunInProcess(pvx::Direction::From, request);
    Require(
        result == 0 || result == 5 || result == 8 || result == 9 || result == 12 || result == 15,
        "one of the reader's results");
    // Only these results have their output checked; after 8, 9 or 15 its content is ignored.
    if (result == 0 || result == 5 || result == 12) {
        std::ifstream f(out, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        pvxdump::Parsed parsed = pvxdump::Examine(bytes);
        // Printed before the check below, whose abort message can't carry the checker's finding.
        if (!parsed.problems.empty())
            std::fprintf(stderr, "checker: %s\n", parsed.problems.front().message.c_str());
        Require(parsed.problems.empty(), "the stream passes the checker");
    }
    // Checked after every accepted result, so runs that fail must clean up too.
    Require(OnlyTheDocumentAndOutput(), "no temporary is left behind");
    return 0;
}
