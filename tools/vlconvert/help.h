// The text of --help: the usage, then the formats this build reads and writes, from the
// filters found beside the program.
#pragma once

#include <string>

#include "filter_catalog.h"

namespace vlconvert {

std::string HelpText(const FilterCatalog& catalog);

}  // namespace vlconvert
