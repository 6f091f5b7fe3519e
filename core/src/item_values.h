// Item values: checks of what a database holds, their texts, and summaries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vlcore {

struct Item {
    std::string name;
    uint16_t type = 0;
    uint16_t flags = 0;
    std::string value;  // the bytes after the type word
};

// Whether the value bytes are a whole value of the type.
bool ValidValue(uint16_t type, std::string_view value);
// The entries of a text list value (unprefixed); nothing when it is not whole.
std::optional<std::vector<std::string_view>> ListEntries(std::string_view list);
// An unprefixed text list value of the entries.
std::string MakeList(const std::vector<std::string>& entries);
// The item as text: a text as it is, a list's first entry, a number in decimal, a time as
// CoreTimeToText writes it; nothing for other types.
std::optional<std::string> ItemText(uint16_t type, std::string_view value);
// Every entry of a text or text list value (one for a text).
std::vector<std::string> ItemTexts(uint16_t type, std::string_view value);

// A summary of the items that carry the summary flag (and fit in 64 KB less one).
std::string BuildSummary(const std::vector<Item>& items);
struct SummaryItem {
    std::string_view name;
    uint16_t type;
    std::string_view value;  // after the type word
};
// The item of a summary by name (ignoring case); the summary is bounded by its own length.
std::optional<SummaryItem> FindSummaryItem(const void* summary, std::string_view name);

}  // namespace vlcore
