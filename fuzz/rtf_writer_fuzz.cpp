// Random intermediate streams through the RTF writer, each inside a real "to" run.
//
// The first byte picks the variant, whether unknown records are marked in the text and the
// embedded-object mode (the default, kept objects, native data converted, or the "/OD" bit);
// the rest is the stream. Beyond "no crash, no hang, no sanitizer report" each run must end
// normally or with a warning, and a finished document must be one balanced RTF group.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "pvx/runtime.h"
#include "run_internal.h"
#include "scratch_dir.h"
#include "writer/writer_main.h"

namespace {

void Require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}

int WriterRoutine(int argc, char** argv) {
    return pvx::IntermediateToRtf(argc, argv);
}

constexpr plat::StringResource kStrings[] = {{20, "Fuzz RTF"}, {21, "2"}, {60, "RTF"}};

const std::string& ScratchDir() {
    return fuzzscratch::Dir("vorlin-rtfw-fuzz");
}

// The group depth never falls below the document's own group, and ends at 0.
bool Balanced(const std::string& rtf) {
    int depth = 0;
    for (size_t i = 0; i < rtf.size(); ++i) {
        char c = rtf[i];
        if (c == '\\') {
            ++i;  // an escaped byte, or the first letter of a control word
            continue;
        }
        if (c == '{') ++depth;
        if (c == '}' && --depth < 0) return false;
        if (depth == 0 && i + 1 < rtf.size()) return false;
    }
    return depth == 0;
}

}  // namespace

const pvx::FilterDescriptor& pvx::ThisFilter() {
    static const FilterDescriptor descriptor{"PVXFUZZ",     19,      Direction::To, false,
                                             WriterRoutine, nullptr, kStrings};
    return descriptor;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static constexpr const char* kVariants[] = {"2", "2m", "1", "1pa", "1p", "1M", "0", "2"};
    const char* variant = kVariants[data[0] & 7];
    const bool marks = (data[0] & 8) != 0;
    const std::string in = ScratchDir() + "/in.int";
    const std::string out = ScratchDir() + "/out.rtf";
    {
        std::ofstream file(in, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    ::unlink(out.c_str());
    static constexpr const char* kObjectModes[] = {nullptr, "/OO", "/ON", "/OD"};
    const char* options[4] = {"/DT"};
    size_t count = 1;
    if (const char* mode = kObjectModes[(data[0] >> 4) & 3]) options[count++] = mode;
    if (marks) options[count++] = "/PC";
    options[count] = nullptr;
    pvx::detail::RunRequest request{in.c_str(), out.c_str(), variant, options,
                                    nullptr,    nullptr,     nullptr, nullptr};
    int result = pvx::detail::RunInProcess(pvx::Direction::To, request);
    Require(result == 0 || result == 5 || result == 12, "the run ends normally or with a warning");
    if (result != 5) {
        std::ifstream file(out, std::ios::binary);
        std::string rtf((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        Require(rtf.rfind("{\\rtf1\\", 0) == 0, "the document begins with its header");
        Require(Balanced(rtf), "the document is one balanced group");
    }
    return 0;
}
