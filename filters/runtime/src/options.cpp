// Conversion options.
#include "pvx/options.h"

#include <cstring>

#include "pvx/stream.h"

namespace pvx {
namespace {

RunOptions g_options;

}  // namespace

RunOptions& Options() {
    return g_options;
}

void ResetOptions() {
    g_options = RunOptions{};
}

int OptionResetHook() {
    return 0;
}

int ParseOptions(int argc, char** argv) {
    OptionResetHook();
    g_options.program_name = argv[-2] != nullptr ? argv[-2] : "";
    g_options.document_name = argv[-1] != nullptr ? argv[-1] : "";
    g_options.option_word = kOptAlways;
    for (int i = 0; i < argc; ++i) {
        if (argv[i] != nullptr) g_options.option_word |= ParseOption(argv[i]);
    }
    return 0;
}

uint32_t ParseOption(const char* s) {
    while (*s == ' ' || *s == '\t') ++s;
    if (*s != '/' && *s != '-') return 0;
    ++s;
    if (s[0] == 'T' || s[0] == 't') {
        if (s[1] == '=') g_options.intermediate_name = s + 2;
        return 0;
    }
    if ((s[0] == 'D' || s[0] == 'd') && (s[1] == 'T' || s[1] == 't')) {
        g_options.keep_intermediate = true;
        return 0;
    }
    if (s[0] == 'V' || s[0] == 'v') {
        g_options.version_code = std::string(s + 1).substr(0, 29);
        return 0;
    }
    if (s[0] == 'N' || s[0] == 'n') return kOptNoProgress;
    if (s[0] == 'B' || s[0] == 'b') return kOptAlways;
    return 0;
}

}  // namespace pvx
