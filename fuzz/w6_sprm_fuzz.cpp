// Random groups of property modifiers through the Word 6 reader's three appliers and the
// group walk of any kind, inside a real "from" run.
//
// The first byte picks the walk (section, paragraph, character with and without a style
// record, any kind, a piece's modifier word); the rest is the group. Beyond "no crash, no
// hang, no sanitizer report": the run ends with 0 or with 9 (an opcode no applier takes), and
// no record holds more tab stops, cells or boundaries than it has room for.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "modifiers.h"
#include "pvx/runtime.h"
#include "run_internal.h"
#include "scratch_dir.h"

namespace {

using namespace word6::reader;

void Require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}

std::vector<uint8_t> g_input;

void Check(const ParagraphProperties& p) {
    Require(p.tabs.count >= 0 && p.tabs.count <= word6::kMaxTabs, "at most 50 tab stops");
    Require(p.itcMac.v >= 0 && p.itcMac.v <= kMaxCells, "at most 32 cells");
}

int FuzzRoutine(int argc, char** argv) {
    pvx::ParseOptions(argc - 2, argv + 2);
    if (g_input.empty()) return 0;
    const int kind = g_input[0] % 6;
    const uint8_t* group = g_input.data() + 1;
    const size_t length = g_input.size() - 1;
    SectionProperties s;
    ParagraphProperties p;
    CharacterProperties c, style;
    InitSep(s);
    InitPap(p);
    InitChp(c);
    InitChp(style);
    style.fBold.Set(1);
    switch (kind) {
        case 0:
            ApplySectionModifiers(group, length, s);
            break;
        case 1:
            ApplyParagraphModifierBytes(group, length, p);
            break;
        case 2:
            ApplyCharacterModifierBytes(group, length, c, nullptr);
            break;
        case 3:
            ApplyCharacterModifierBytes(group, length, c, &style);
            break;
        case 4:
            ApplyPropertyModifiers(group, length, &s, &p, &c, &style);
            break;
        default:
            if (length >= 2)
                ApplyPrmSprm(static_cast<uint16_t>(group[0] | group[1] << 8), &s, &p, &c, &style);
            break;
    }
    Check(p);
    Require(c.hps.v >= 0, "a size is never negative");
    return 0;
}

constexpr plat::StringResource kStrings[] = {{20, "Fuzz modifiers"}, {21, "0"}, {60, "DOC"}};

}  // namespace

const pvx::FilterDescriptor& pvx::ThisFilter() {
    static const FilterDescriptor descriptor{"PVXFUZZ",   49,      Direction::From, false,
                                             FuzzRoutine, nullptr, kStrings};
    return descriptor;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_input.assign(data, data + size);
    const std::string dir = fuzzscratch::Dir("vorlin-w6-sprm-fuzz");
    const std::string document = dir + "/in.doc";
    const std::string out = dir + "/out.int";
    const char* options[] = {"/DT", nullptr};
    pvx::detail::RunRequest request{document.c_str(), out.c_str(), "0",     options,
                                    nullptr,          nullptr,     nullptr, nullptr};
    int result = pvx::detail::RunInProcess(pvx::Direction::From, request);
    Require(result == 0 || result == 9, "the run ends with 0 or 9");
    return 0;
}
