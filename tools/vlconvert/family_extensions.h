// File name extensions of the filter families whose string tables name none.
#pragma once

#include <string>
#include <vector>

namespace vlconvert {

// The extra extensions (lower case, without the dot) of a filter family; empty for the
// families whose filters name their own.
std::vector<std::string> ExtraExtensions(const std::string& family);

}  // namespace vlconvert
