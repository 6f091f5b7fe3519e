// The code catalogue as a page for people: docs/catalogue.md, made from the catalogue table,
// the meanings of its parameters and the dispatch tables of the writers that are built.
#pragma once

#include <string>
#include <vector>

namespace catalogue_page {

// The whole page, in Markdown.
std::string Page();

// What keeps the page from being complete: a parameter without a meaning, a meaning that
// names no parameter of its code, a section that starts at no code. Empty when all is well.
std::vector<std::string> Problems();

}  // namespace catalogue_page
