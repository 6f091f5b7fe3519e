#pragma once

#include <string>
#include <vector>

namespace pvx::detail {

struct FormatEntry {
    std::string name;  // display name in the current language
    std::string code;  // version code
};
using FormatList = std::vector<FormatEntry>;

// The variants of the filter's string table in the current language, up to 20.
FormatList LoadFormats();
// A string of the filter's table, at most max_length bytes; empty when missing.
std::string LoadFilterString(unsigned id, int max_length = 79);

}  // namespace pvx::detail

namespace pvx::detail {
void SetLanguageIndex(int language);
}
