// Random documents through the RTF reader, each inside a real "from" run.
//
// Input that does not begin like RTF is put behind "{\rtf1 " so that most runs reach the
// reader proper; input that does is taken as it stands, refusals included. The input's length
// picks the embedded-object mode (the default, objects kept with pictures as records, native
// data converted, or the "/OD" bit), so that mutations reach every object path without a byte
// of the document being spent on it. Beyond "no crash, no hang, no sanitizer report", a run
// ends normally, with a warning or by refusing the format, and every stream it writes is well
// formed: pvxdump's checker finds nothing.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "pvx/runtime.h"
#include "reader/rtf_reader.h"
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

constexpr plat::StringResource kStrings[] = {{20, "Fuzz RTF"}, {21, "0"}, {60, "RTF"}};

const std::string& ScratchDir() {
    return fuzzscratch::Dir("vorlin-rtfr-fuzz");
}

}  // namespace

const pvx::FilterDescriptor& pvx::ThisFilter() {
    static const FilterDescriptor descriptor{
        "PVXFUZZ", 19, Direction::From, false, pvx::RtfToIntermediate, nullptr, kStrings};
    return descriptor;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string document(reinterpret_cast<const char*>(data), size);
    if (document.rfind("{\\rtf", 0) != 0) document = "{\\rtf1 " + document;
    const std::string in = ScratchDir() + "/in.rtf";
    const std::string out = ScratchDir() + "/out.int";
    {
        std::ofstream file(in, std::ios::binary | std::ios::trunc);
        file.write(document.data(), static_cast<std::streamsize>(document.size()));
    }
    ::unlink(out.c_str());
    static const char* const kOptionSets[][3] = {
        {nullptr}, {"/OO", "/G1", nullptr}, {"/ON", nullptr}, {"/OD", nullptr}};
    const char* const* options = kOptionSets[size & 3];
    pvx::detail::RunRequest request{in.c_str(), out.c_str(), "0",     options,
                                    nullptr,    nullptr,     nullptr, nullptr};
    int result = pvx::detail::RunInProcess(pvx::Direction::From, request);
    Require(result == 0 || result == 5 || result == 12 || result == 9,
            "the run ends normally, with a warning or refusing the format");
    if (result == 0) {
        std::ifstream file(out, std::ios::binary);
        std::string stream((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
        pvxdump::Parsed parsed = pvxdump::ParseStream(stream);
        pvxdump::CheckRecords(parsed);
        Require(parsed.problems.empty(), "the stream is well formed");
    }
    return 0;
}
