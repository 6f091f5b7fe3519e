/*
 * Reads, checks and writes the byte layouts of item values, which are handled here without their
 * type word. ListEntries is the one parser of text lists, and ValidValue, ItemText and ItemTexts
 * rely on it; MakeList writes the layout it reads. BuildSummary packs flagged items into a table
 * that FindSummaryItem searches. Nothing here keeps state, and returned views point into the
 * caller's bytes, which must outlive them.
 */
#include "item_values.h"

#include <cmath>
#include <cstdio>

#include "bytes.h"
#include "text_util.h"
#include "timedate_value.h"
#include "vlcore/items.h"
#include "vlcore/richtext.h"

namespace vlcore {
namespace {

// Two 16-bit counts come first, then the singles, then the ranges as pairs. With 8-byte elements,
// 2 singles and 1 range need exactly 4 + 16 + 16 = 36 bytes.
bool ValidRange(std::string_view v, size_t element) {
    if (v.size() < 4) return false;
    size_t singles = Get16(v.data()), ranges = Get16(v.data() + 2);
    return v.size() == 4 + singles * element + ranges * 2 * element;
}

// Walks records with an 8-byte header whose length, at offset 4, does not count the header. Empty
// input is valid.
bool ValidRichText(std::string_view v) {
    size_t at = 0;
    while (at < v.size()) {
        if (v.size() - at < 8) return false;
        uint32_t length = Get32(v.data() + at + 4);
        // Compared by subtraction, since adding a large length to the position could overflow.
        if (length > v.size() - at - 8) return false;
        at += 8 + length;
    }
    return true;
}

// Whole numbers below 1e15 print without a fraction or exponent: 3.0 gives "3" and 2.5 gives
// "2.5". Infinities and NaN give "0".
std::string NumberText(double d) {
    if (!std::isfinite(d)) return "0";
    char text[40];
    if (d == std::floor(d) && std::fabs(d) < 1e15)
        std::snprintf(text, sizeof text, "%.0f", d);
    else
        std::snprintf(text, sizeof text, "%.15g", d);
    return text;
}

}  // namespace

// The layout is a count, one 16-bit length per entry, then the texts back to back. "ab" and "c"
// take 2 + 4 + 3 = 9 bytes. Missing or left-over bytes make the whole list invalid.
std::optional<std::vector<std::string_view>> ListEntries(std::string_view list) {
    if (list.size() < 2) return std::nullopt;
    const size_t count = Get16(list.data());
    if (list.size() < 2 + 2 * count) return std::nullopt;
    std::vector<std::string_view> entries;
    entries.reserve(count);
    size_t at = 2 + 2 * count;
    for (size_t i = 0; i < count; ++i) {
        size_t length = Get16(list.data() + 2 + 2 * i);
        if (length > list.size() - at) return std::nullopt;
        entries.push_back(list.substr(at, length));
        at += length;
    }
    if (at != list.size()) return std::nullopt;
    return entries;
}

// The number of entries and the length of each must fit in 16 bits, as the casts keep no more.
std::string MakeList(const std::vector<std::string>& entries) {
    std::string v;
    Append16(v, static_cast<uint16_t>(entries.size()));
    for (const std::string& e : entries)
        Append16(v, static_cast<uint16_t>(e.size()));
    for (const std::string& e : entries)
        v += e;
    return v;
}

bool ValidValue(uint16_t type, std::string_view v) {
    switch (type) {
        case CORE_TYPE_NUMBER:
        case CORE_TYPE_TIME:
            return v.size() == 8;
        case CORE_TYPE_NUMBER_RANGE:
        case CORE_TYPE_TIME_RANGE:
            return ValidRange(v, 8);
        case CORE_TYPE_TEXT_LIST:
            return ListEntries(v).has_value();
        case CORE_TYPE_RICHTEXT:
            return ValidRichText(v);
        case CORE_TYPE_ATTACHMENT:
            return v.size() >= 2 && Get16(v.data()) <= v.size() - 2;
        default:
            // Types without a check here pass, so true does not mean that the layout is known.
            return true;
    }
}

// Gives nullopt for a malformed value or a type without a text form. A list gives its first entry,
// and an empty list gives empty text, not nullopt.
std::optional<std::string> ItemText(uint16_t type, std::string_view v) {
    switch (type) {
        case CORE_TYPE_TEXT:
            return std::string(v);
        case CORE_TYPE_TEXT_LIST: {
            auto entries = ListEntries(v);
            if (!entries) return std::nullopt;
            return entries->empty() ? std::string() : std::string(entries->front());
        }
        case CORE_TYPE_NUMBER:
            if (v.size() != 8) return std::nullopt;
            return NumberText(GetDouble(v.data()));
        case CORE_TYPE_TIME:
            if (v.size() != 8) return std::nullopt;
            return TimeText(static_cast<int64_t>(Get64(v.data())));
        default:
            return std::nullopt;
    }
}

// An empty text still yields one entry, while a malformed list or another type yields none.
std::vector<std::string> ItemTexts(uint16_t type, std::string_view v) {
    std::vector<std::string> texts;
    if (type == CORE_TYPE_TEXT) {
        texts.emplace_back(v);
    } else if (type == CORE_TYPE_TEXT_LIST) {
        if (auto entries = ListEntries(v))
            for (std::string_view e : *entries)
                texts.emplace_back(e);
    }
    return texts;
}

std::string BuildSummary(const std::vector<Item>& items) {
    std::string body;
    uint16_t count = 0;
    for (const Item& item : items) {
        if ((item.flags & CORE_ITEM_SUMMARY) == 0 || item.type == CORE_TYPE_RICHTEXT ||
            item.type == CORE_TYPE_ATTACHMENT)
            continue;
        const size_t value_length = 2 + item.value.size();
        // Two length words, the name, and the value with its type word: name "Form" and value "ab"
        // take 4 + 4 + 4 = 12 bytes.
        const size_t entry = 4 + item.name.size() + value_length;
        if (item.name.size() > 0xFFFF || value_length > 0xFFFF) continue;
        // The total must fit the 16-bit word at the front. An item that does not fit is left out,
        // but a smaller one after it may still go in.
        if (4 + body.size() + entry > 0xFFFF) continue;
        Append16(body, static_cast<uint16_t>(item.name.size()));
        Append16(body, static_cast<uint16_t>(value_length));
        body += item.name;
        Append16(body, item.type);
        body += item.value;
        ++count;
    }
    std::string summary;
    Append16(summary, static_cast<uint16_t>(4 + body.size()));
    Append16(summary, count);
    return summary + body;
}

// Returns the first entry whose name matches without regard to case. The summary must hold as many
// bytes as its first word says, header included.
std::optional<SummaryItem> FindSummaryItem(const void* summary, std::string_view name) {
    if (summary == nullptr) return std::nullopt;
    const auto* s = static_cast<const char*>(summary);
    const size_t total = Get16(s);
    if (total < 4) return std::nullopt;
    const size_t count = Get16(s + 2);
    size_t at = 4;
    for (size_t i = 0; i < count; ++i) {
        if (total - at < 4) return std::nullopt;
        const size_t name_length = Get16(s + at);
        const size_t value_length = Get16(s + at + 2);
        at += 4;
        // Checked before the name and value are read. A value shorter than its type word, or an
        // entry past the end, stops the search.
        if (name_length + value_length > total - at || value_length < 2) return std::nullopt;
        std::string_view item_name(s + at, name_length);
        if (EqualNoCase(item_name, name)) {
            return SummaryItem{item_name, Get16(s + at + name_length),
                               std::string_view(s + at + name_length + 2, value_length - 2)};
        }
        at += name_length + value_length;
    }
    return std::nullopt;
}

}  // namespace vlcore
