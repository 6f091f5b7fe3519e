// Wp6LanguageTable: WordPerfect's two-letter language codes and their Windows language ids.
// The writer uses the same table.
#pragma once

#include <cstdint>
#include <span>

namespace pvx::wp6 {

struct LanguageRow {
    uint32_t id;
    char code[3];
};

// 33 rows; the end marker (id 0xFFFF) is not among them.
std::span<const LanguageRow> Wp6LanguageTable();
// The id of a code (its first exact match), or the first row's id when none matches.
uint32_t LanguageIdOf(int first, int second);

}  // namespace pvx::wp6
