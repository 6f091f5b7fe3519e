// Random documents through the Tarnly Pro reader, each inside a real "from" run.
//
// Input that does not begin with a Tarnly Pro header is put behind one, so that most runs reach
// the section part and the body; input that does is taken as it stands, refusals included.
// The input's length picks the run: to the intermediate file, or with a style sheet beside the
// document that the input's "[sty]" sections can name. Beyond "no crash, no hang, no sanitizer
// report", a run ends normally, with a warning or by refusing the format, and every stream it
// writes is well formed: pvxdump's checker finds nothing.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "pvx/runtime.h"
#include "reader/tarnly_reader.h"
#include "run_internal.h"
#include "scratch_dir.h"
#include "stream_check.h"
#include "stream_parser.h"

namespace {

void Require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}

constexpr plat::StringResource kStrings[] = {{20, "Fuzz Tarnly"}, {21, "0"}, {60, "TNY"}};

const std::string& ScratchDir() {
    return fuzzscratch::Dir("vorlin-tnyr-fuzz");
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A sheet of two styles for "[sty]" lines that name S.STY.
constexpr char kSheet[] =
    "[ver]\r\n\t4\r\n[tag]\r\n\tQuote\r\n\t0\r\n\t[fnt]\r\n\t\tArial\r\n\t\t200\r\n\t\t255\r\n"
    "\t\t2\r\n\t[algn]\r\n\t\t4\r\n\t\t1\r\n\t\t360\r\n\t\t0\r\n\t\t0\r\n[tag]\r\n\tList\r\n";

}  // namespace

const pvx::FilterDescriptor& pvx::ThisFilter() {
    static const FilterDescriptor descriptor{
        "PVXFUZZ", 33, Direction::From, false, pvx::TarnlyReaderMain, nullptr, kStrings};
    return descriptor;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string document(reinterpret_cast<const char*>(data), size);
    if (document.rfind("[ver]", 0) != 0 && document.rfind("[encrypt]", 0) != 0)
        document = "[ver]\r\n\t4\r\n" + document;
    const std::string in = ScratchDir() + "/in.tny";
    const std::string out = ScratchDir() + "/out.int";
    WriteFile(in, document);
    if ((size & 1) != 0) {
        WriteFile(ScratchDir() + "/S.STY", kSheet);
    } else {
        ::unlink((ScratchDir() + "/S.STY").c_str());
    }
    ::unlink(out.c_str());
    static const char* const kNoOptions[] = {nullptr};
    pvx::detail::RunRequest request{in.c_str(), out.c_str(), "0",     kNoOptions,
                                    nullptr,    nullptr,     nullptr, nullptr};
    int result = pvx::detail::RunInProcess(pvx::Direction::From, request);
    Require(result == 0 || result == 5 || result == 9 || result == 12 || result == 15,
            "the run ends normally, with a warning or refusing the format");
    if (result == 0 || result == 5 || result == 12) {
        std::ifstream file(out, std::ios::binary);
        std::string stream((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
        pvxdump::Parsed parsed = pvxdump::ParseStream(stream);
        pvxdump::CheckRecords(parsed);
        Require(parsed.problems.empty(), "the stream is well formed");
    }
    return 0;
}
