/*
 * Runs the writer on an intermediate stream and takes apart the file it leaves, next to helpers
 * that build the bytes to compare with. ConvertIn() writes the stream to a directory, runs
 * WriteWp6Document() through the filter harness, reads the output if there is one and hands it to
 * Parse(). Convert() does the same in a directory of its own. Function(), W16() and B() spell out
 * expected bytes, and Content() drops the fixed opening from the body.
 */
#include "writer_harness.h"

#include <cstdio>
#include <memory>

#include "shared/wp6_file.h"
#include "wp6_oracle.h"
#include "writer/writer_main.h"

namespace wp6wtest {

namespace {

uint32_t U32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(s[at + static_cast<size_t>(i)]);
    return v;
}

void Parse(Written& w) {
    const std::string& f = w.file;
    if (f.size() < 30) return;
    pvx::wp6::Wp6Header header;
    if (pvx::wp6::ReadWp6Header(reinterpret_cast<const uint8_t*>(f.data()), f.size(), &header) != 0)
        return;
    w.minor_version = header.minor_version;
    w.body_offset = header.document_offset;
    const auto* bytes = reinterpret_cast<const uint8_t*>(f.data());
    const pvx::wp6::Wp6IndexHeader index = pvx::wp6::ReadIndexHeader(bytes + 16);
    // The slot count includes the index header itself, so 5 slots mean 4 entries. A count of 0 is
    // caught first, as the subtraction would wrap to a huge number.
    const size_t n = index.slot_count > 0 ? index.slot_count - 1u : 0u;
    if (30 + 14 * n > f.size()) return;
    for (size_t i = 0; i < n; ++i) {
        const pvx::wp6::Wp6IndexEntry e = pvx::wp6::ReadIndexEntry(bytes + 30 + 14 * i);
        Entry entry;
        entry.flags = e.flags;
        entry.type = e.type;
        entry.uses = e.use_count;
        entry.size = e.size;
        entry.offset = e.offset;
        if (static_cast<size_t>(e.offset) + e.size > f.size()) return;
        entry.data = f.substr(e.offset, e.size);
        w.entries.push_back(entry);
    }
    if (w.body_offset > f.size()) return;
    w.body = f.substr(w.body_offset);
    // Set last, so an early return above leaves valid false even when some entries are already
    // filled in.
    w.valid = U32(f, 4) == w.body_offset;
}

}  // namespace

// The pointers lead into entries itself, which is what lets IndexOf() work out a position by
// subtraction. They hold only while this Written lives and its entries are unchanged.
std::vector<const Entry*> Written::OfType(int type) const {
    std::vector<const Entry*> found;
    for (const Entry& e : entries)
        if (e.type == type) found.push_back(&e);
    return found;
}

Written ConvertIn(const testfilter::TempDir& dir, const std::string& intermediate,
                  const std::string& version, const std::vector<std::string>& options) {
    testfilter::RunSpec spec;
    spec.first = dir.File("in.int");
    spec.second = dir.File("out.wpd");
    spec.format = version;
    spec.options = options;
    testfilter::WriteFile(spec.first, intermediate);
    Written w;
    w.result = testfilter::RunFilter(
        spec, [](int argc, char** argv) { return pvx::wp6::writer::WriteWp6Document(argc, argv); });
    if (testfilter::Exists(spec.second)) w.file = testfilter::ReadFile(spec.second);
    Parse(w);
    return w;
}

Written Convert(const std::string& intermediate, const std::string& version,
                const std::vector<std::string>& options) {
    testfilter::TempDir dir;
    return ConvertIn(dir, intermediate, version, options);
}

std::string Content(const Written& w) {
    constexpr size_t kOpening = 16 + 10;
    return w.body.size() >= kOpening ? w.body.substr(kOpening) : std::string();
}

std::string B(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes)
        s += static_cast<char>(b);
    return s;
}

// The size covers the data and 8 bytes of frame: group, subgroup, size and flags make 5 in front,
// size and group 3 behind. Four data bytes give 12, written as 0x0C 0x00 at both ends.
std::string Function(int group, int subgroup, int flags, const std::string& data) {
    const int size = static_cast<int>(data.size()) + 8;
    std::string s = B({group, subgroup, size & 0xFF, size >> 8, flags});
    s += data;
    s += B({size & 0xFF, size >> 8, group});
    return s;
}

std::string W16(int value) {
    return B({value & 0xFF, (value >> 8) & 0xFF});
}

std::string RunTool(const std::string& tool, const std::string& path) {
    const std::string program = wp6test::FindProgram(tool);
    if (program.empty()) return {};
    const std::string command = program + " '" + path + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return {};
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        out.append(buffer, n);
    return out;
}

}  // namespace wp6wtest
