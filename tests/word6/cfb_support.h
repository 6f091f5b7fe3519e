// Compound files for the tests: made by gsf (libgsf-bin) and read back by python3-olefile as
// the oracles, or built byte by byte for the damaged cases; runs of the test filter around
// the code under test.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "test_files.h"

namespace cfbtest {

using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::WriteFile;

// n bytes, byte i being i mod 251.
std::string Pattern(size_t n);

// Whether the oracle programs are there.
bool HaveGsf();
bool HaveOlefile();

// A compound file made by `gsf createole` from the streams given as (path, bytes), the path's
// parts joined by "/" naming storages; its file name, or "" when gsf fails.
std::string GsfCompound(const TempDir& dir, const std::string& name,
                        const std::vector<std::pair<std::string, std::string>>& streams);

// What python3-olefile reads: openstream(path).read(), or nullopt when it cannot.
std::optional<std::string> OlefileStream(const std::string& file,
                                         const std::vector<std::string>& path);
// Every stream of the file as olefile lists it: (path parts, bytes).
std::vector<std::pair<std::vector<std::string>, std::string>> OlefileStreams(
    const std::string& file);
// olefile's listdir() of the file, as Python prints it.
std::string OlefileListing(const std::string& file);

// A compound file put together byte by byte: 512-byte header, sector s at (s + 1) * 512.
// By default sector 0 is the one FAT sector and sector 1 the directory (root entry only).
class Crafted {
  public:
    explicit Crafted(int sectors);
    uint8_t* Header() { return bytes_.data(); }
    uint8_t* Sector(int s) { return bytes_.data() + (s + 1) * 512; }
    void Put32(size_t offset, uint32_t value);
    void Fat(int s, int32_t next);
    // Entry index of the directory at sector 1 (and behind it).
    void Entry(int index, const std::string& name, int type, int32_t left, int32_t right,
               int32_t child, int32_t start, uint32_t size);
    // Chains sectors first, first + 1, ..., last and ends the chain there.
    void Chain(int first, int last);
    std::string Bytes() const { return std::string(bytes_.begin(), bytes_.end()); }

  private:
    std::vector<uint8_t> bytes_;
};

// Runs body inside a "from" run on document, the intermediate file (never written) in dir;
// the run's result.
int InFromRun(const std::string& document, const std::string& dir,
              const std::function<void()>& body);
// The same as a "to" run with target document.
int InToRun(const std::string& document, const std::string& dir, const std::function<void()>& body);

// The names in dir that look like the runtime's temporaries ("PX" + six digits + ".TMP").
std::vector<std::string> Temporaries(const TempDir& dir);

// The sample corpus: VORLIN_CORPUS_DIR from the environment, else ../shared/corpus beside the
// source tree.
std::string CorpusDir();
// Every file below dir that begins with the compound-file signature.
std::vector<std::string> CompoundFilesIn(const std::string& dir);

// A program run with TMPDIR set to tmpdir.
struct Ran {
    int status = -1;
    std::string out;
    std::string err;
};
Ran RunWithTmpdir(const std::string& program, const std::vector<std::string>& args,
                  const std::string& tmpdir);

// The programs under test.
std::string Cfbcat();
std::string Cfbwrite();

}  // namespace cfbtest
