#include "family_extensions.h"

#include <array>
#include <string_view>

namespace vlconvert {
namespace {

struct FamilyExtensions {
    std::string_view family;
    std::array<std::string_view, 3> extensions;
};

// The WordPerfect filters' string tables carry no extension. Every other filter names its own;
// one that lands later is found by its extension without an entry here.
constexpr FamilyExtensions kTable[] = {
    {"WordPerfect", {"wpd", "wp6", "wp"}},
};

}  // namespace

std::vector<std::string> ExtraExtensions(const std::string& family) {
    std::vector<std::string> out;
    for (const FamilyExtensions& row : kTable) {
        if (row.family != family) continue;
        for (std::string_view e : row.extensions) {
            if (!e.empty()) out.emplace_back(e);
        }
    }
    return out;
}

}  // namespace vlconvert
