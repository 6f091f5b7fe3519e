/*
 * Gives tests compound files from two sides and ways to examine them. The gsf program builds valid
 * files from named streams, while Crafted lays out header, FAT and directory byte by byte, so a
 * test can set each link itself. Python's olefile reads files back independently of the project's
 * own reader. Failures of these outside programs come back as empty results, not as test failures,
 * so callers have to check for them. The remaining helpers run a body inside a filter run, look
 * for temporaries and corpus files, and start the command-line tools.
 */
#include "cfb_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "host_process.h"
#include "pvx/runtime.h"
#include "test_filter.h"

namespace cfbtest {
namespace {

constexpr char kPython[] = "/usr/bin/python3";
constexpr char kGsf[] = "/usr/bin/gsf";

// Paths go to Python as lists of byte values, so any name survives the trip.
std::string PyPath(const std::vector<std::string>& path) {
    // The name "\x01Ole" becomes [bytes([1,79,108,101,]).decode('latin-1'),]; Python accepts the
    // trailing commas, and latin-1 maps each byte to the character of the same number.
    std::string list = "[";
    for (const std::string& part : path) {
        list += "bytes([";
        // Unsigned, because bytes from 0x80 up would be negative where char is signed, and
        // Python's bytes() refuses negative numbers.
        for (unsigned char c : part)
            list += std::to_string(c) + ",";
        list += "]).decode('latin-1'),";
    }
    return list + "]";
}

hosttest::Outcome Python(const std::string& script) {
    return hosttest::RunProgram(kPython, {"-c", script});
}

}  // namespace

// The period of 251 shares no factor with sector sizes such as 512 or 64, so neighbouring sectors
// differ: offset 0 holds 0, offset 512 holds 10. A misplaced sector shows up in a comparison.
std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(i % 251);
    return s;
}

bool HaveGsf() {
    static const bool have = ::access(kGsf, X_OK) == 0;
    return have;
}

// The answer is kept for the life of the process, since each probe starts an interpreter.
bool HaveOlefile() {
    static const bool have = Python("import olefile").status == 0;
    return have;
}

std::string GsfCompound(const TempDir& dir, const std::string& name,
                        const std::vector<std::pair<std::string, std::string>>& streams) {
    // The files go into a directory of their own, named as the streams are; gsf takes each
    // top-level name and the directories below it.
    std::string tree = dir.File(name + ".tree");
    ::mkdir(tree.c_str(), 0700);
    std::vector<std::string> args = {"createole", dir.File(name)};
    for (const auto& [path, bytes] : streams) {
        std::string at = tree;
        size_t from = 0;
        // For "A/B/c" this makes A, then A/B, and leaves "c" as the file name. A directory that an
        // earlier stream already made is simply used again.
        for (size_t slash; (slash = path.find('/', from)) != std::string::npos; from = slash + 1) {
            at += "/" + path.substr(from, slash - from);
            ::mkdir(at.c_str(), 0700);
        }
        WriteFile(at + "/" + path.substr(from), bytes);
        std::string top = path.substr(0, path.find('/'));
        bool listed = false;
        // The first two arguments are the subcommand and the output file, so names start at index
        // 2. "A/x" and "A/y" list "A" once.
        for (size_t i = 2; i < args.size(); ++i)
            listed = listed || args[i] == top;
        if (!listed) args.push_back(top);
    }
    // Run from inside the tree, because the names in the arguments are relative to it.
    hosttest::Outcome made = hosttest::RunProgram(kGsf, args, tree);
    return made.status == 0 ? dir.File(name) : "";
}

// An empty stream gives an empty string; nullopt means that olefile could not open the file or the
// stream.
std::optional<std::string> OlefileStream(const std::string& file,
                                         const std::vector<std::string>& path) {
    std::string script =
        "import olefile,sys\n"
        "o=olefile.OleFileIO(sys.argv[1])\n"
        "sys.stdout.buffer.write(o.openstream(" +
        PyPath(path) + ").read())\n";
    hosttest::Outcome r = hosttest::RunProgram(kPython, {"-c", script, file});
    if (r.status != 0) return std::nullopt;
    return r.out;
}

std::vector<std::pair<std::vector<std::string>, std::string>> OlefileStreams(
    const std::string& file) {
    // Each stream as: its parts in hex joined by "/", a blank, its bytes in hex.
    std::string script =
        "import olefile,sys\n"
        "o=olefile.OleFileIO(sys.argv[1])\n"
        "for p in o.listdir(streams=True, storages=False):\n"
        "  d=o.openstream(p).read()\n"
        "  print('/'.join(x.encode('latin-1').hex() for x in p), d.hex())\n";
    hosttest::Outcome r = hosttest::RunProgram(kPython, {"-c", script, file});
    std::vector<std::pair<std::vector<std::string>, std::string>> streams;
    if (r.status != 0) return streams;
    auto unhex = [](const std::string& hex) {
        std::string out;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        return out;
    };
    for (const std::string& line : hosttest::Lines(r.out)) {
        size_t blank = line.find(' ');
        // An empty stream still prints its blank, so it is kept, with no bytes.
        if (blank == std::string::npos) continue;
        std::vector<std::string> parts;
        std::string names = line.substr(0, blank);
        size_t from = 0;
        for (size_t slash; (slash = names.find('/', from)) != std::string::npos; from = slash + 1) {
            parts.push_back(unhex(names.substr(from, slash - from)));
        }
        parts.push_back(unhex(names.substr(from)));
        streams.emplace_back(parts, unhex(line.substr(blank + 1)));
    }
    return streams;
}

std::string OlefileListing(const std::string& file) {
    hosttest::Outcome r =
        Python("import olefile\nprint(olefile.OleFileIO('" + file + "').listdir())");
    return r.status == 0 ? r.out : "";
}

// The header comes before sector 0, hence the one extra block: sector s starts at (s + 1) * 512.
// At least two sectors are needed, for the FAT and the directory; with fewer, at() throws.
Crafted::Crafted(int sectors) : bytes_(static_cast<size_t>(sectors + 1) * 512, 0) {
    static const uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(signature, signature + 8, bytes_.begin());
    // Two 16-bit fields in one write, low half first: minor version 0x3E, then major version 3.
    // The next write likewise holds the byte-order mark and the sector shift 9, for 512 bytes.
    Put32(24, 0x0003003E);
    Put32(28, 0x0009FFFE);
    Put32(32, 6);
    Put32(44, 1);  // one FAT sector
    Put32(48, 1);  // the directory at sector 1
    // Streams shorter than this belong in the mini-FAT, which is absent here, so a stream kept in
    // ordinary sectors needs a size of at least 4096.
    Put32(56, 4096);
    Put32(60, 0xFFFFFFFE);  // no mini-FAT
    Put32(68, 0xFFFFFFFE);  // no DIFAT
    // The 109 slots fill the header exactly: 76 + 4 * 109 = 512. Slot 0 is set afterwards to name
    // sector 0 as the FAT; set earlier, it would be overwritten.
    for (int i = 0; i < 109; ++i)
        Put32(76 + 4 * static_cast<size_t>(i), 0xFFFFFFFF);
    Put32(76, 0);
    for (int i = 0; i < 128; ++i)
        Fat(i, -1);
    // As unsigned values, -1 is a free sector, -2 the end of a chain and -3 a sector of the FAT
    // itself.
    Fat(0, -3);
    Fat(1, -2);
    for (int i = 0; i < 4; ++i)
        Entry(i, "", 0, -1, -1, -1, 0, 0);
    Entry(0, "Root Entry", 5, -1, -1, -1, -2, 0);
}

// Little-endian whatever the host; an offset past the end throws instead of writing outside the
// buffer.
void Crafted::Put32(size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes_.at(offset + static_cast<size_t>(i)) = static_cast<uint8_t>(value >> (8 * i));
}

// Only 0 to 127 lie within the FAT sector; 128 would land on the first directory entry.
void Crafted::Fat(int s, int32_t next) {
    Put32(512 + 4 * static_cast<size_t>(s), static_cast<uint32_t>(next));
}

// Entries 0 to 3 fill sector 1. Entry 4 would fall into sector 2, which must then exist and be
// chained to the directory.
void Crafted::Entry(int index, const std::string& name, int type, int32_t left, int32_t right,
                    int32_t child, int32_t start, uint32_t size) {
    size_t at = 2 * 512 + static_cast<size_t>(index) * 128;
    for (size_t i = 0; i < 128; ++i)
        bytes_.at(at + i) = 0;
    // Names are stored as UTF-16, and the high bytes are already zero from the clearing above.
    for (size_t i = 0; i < name.size() && i < 32; ++i)
        bytes_.at(at + 2 * i) = static_cast<uint8_t>(name[i]);
    // The length is in bytes and counts the closing zero: "Root Entry" gives 2 * 10 + 2 = 22.
    // Names of 32 characters or more are cut and get 64, with no closing zero.
    uint32_t length = name.size() < 32 ? static_cast<uint32_t>(2 * name.size() + 2) : 64;
    bytes_.at(at + 64) = static_cast<uint8_t>(name.empty() ? 0 : length);
    bytes_.at(at + 66) = static_cast<uint8_t>(type);
    Put32(at + 68, static_cast<uint32_t>(left));
    Put32(at + 72, static_cast<uint32_t>(right));
    Put32(at + 76, static_cast<uint32_t>(child));
    Put32(at + 116, static_cast<uint32_t>(start));
    Put32(at + 120, size);
}

// Chain(2, 4) links 2 to 3 and 3 to 4, and ends at 4; equal arguments make a chain of one sector.
void Crafted::Chain(int first, int last) {
    for (int s = first; s < last; ++s)
        Fat(s, s + 1);
    Fat(last, -2);
}

namespace {

// The document is the input of a "from" run and the output of a "to" run; the intermediate file in
// dir takes the other place.
int InRun(pvx::Direction direction, const std::string& document, const std::string& dir,
          const std::function<void()>& body) {
    testfilter::RunSpec spec;
    spec.direction = direction;
    std::string intermediate = dir + "/run.int";
    spec.first = direction == pvx::Direction::From ? document : intermediate;
    spec.second = direction == pvx::Direction::From ? intermediate : document;
    spec.options = {"/DT"};
    return testfilter::RunFilter(spec, [&](int argc, char** argv) {
        // Options are parsed before the body, so that it runs with them in effect.
        pvx::ParseOptions(argc - 2, argv + 2);
        body();
    });
}

}  // namespace

int InFromRun(const std::string& document, const std::string& dir,
              const std::function<void()>& body) {
    return InRun(pvx::Direction::From, document, dir, body);
}

int InToRun(const std::string& document, const std::string& dir,
            const std::function<void()>& body) {
    return InRun(pvx::Direction::To, document, dir, body);
}

// The whole name must match: PX000123.TMP counts, PX123.TMP does not.
std::vector<std::string> Temporaries(const TempDir& dir) {
    static const std::regex temp("PX[0-9]{6}\\.TMP");
    std::vector<std::string> found;
    for (const std::string& name : dir.List()) {
        if (std::regex_match(name, temp)) found.push_back(name);
    }
    return found;
}

std::string CorpusDir() {
    const char* given = std::getenv("VORLIN_CORPUS_DIR");
    // A variable that is set but empty counts as unset, and the directory compiled in is used.
    return given != nullptr && *given != '\0' ? given : VORLIN_CORPUS_DIR;
}

std::vector<std::string> CompoundFilesIn(const std::string& dir) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::error_code error;
    // With the error code, a directory that cannot be opened gives an empty list instead of an
    // exception, and an error on the way ends the walk with what was found so far.
    for (fs::recursive_directory_iterator it(dir, error), end; !error && it != end;
         it.increment(error)) {
        if (!it->is_regular_file()) continue;
        // Files are chosen by signature, whatever their extension; one shorter than eight bytes
        // cannot match.
        std::string head = ReadFile(it->path().string()).substr(0, 8);
        if (head == std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
            files.push_back(it->path().string());
    }
    // Directory order is unspecified; sorting makes it repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

// Going through env sets TMPDIR for the child alone and leaves the test's own environment
// unchanged.
Ran RunWithTmpdir(const std::string& program, const std::vector<std::string>& args,
                  const std::string& tmpdir) {
    std::vector<std::string> all = {"TMPDIR=" + tmpdir, program};
    all.insert(all.end(), args.begin(), args.end());
    hosttest::Outcome r = hosttest::RunProgram("/usr/bin/env", all);
    return Ran{r.status, r.out, r.err};
}

std::string Cfbcat() {
    return hosttest::BinDir() + "/cfbcat";
}

std::string Cfbwrite() {
    return hosttest::BinDir() + "/cfbwrite";
}

}  // namespace cfbtest
