/*
 * Turns a parsed stream into text, one line for each entry: its offset in hex, an indent for its
 * depth, then quoted text or a record's letters, name and parameters. FormatListing first groups
 * the problems by entry, so that each prints under the line it concerns. Numeric and hex values
 * that fit their slot's kind appear bare, and other values go through Quoted.
 */
#include "listing.h"

#include <algorithm>
#include <cstdio>

#include "text_escape.h"

namespace pvxdump {

namespace {

constexpr int kMaxIndentLevels = 20;
constexpr size_t kHexShown = 32;  // digits of a long run of hex pairs that the line shows

std::string Offset(size_t offset) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%08zX", offset);
    return buffer;
}

// Puts each nested record back at its mark, so the bytes "abcd" with a mark at 2 for letters K
// give "ab\[K]cd" in quotes. Marks must be in rising order, since each piece starts where the last
// mark stood.
std::string Quoted(const Parsed& parsed, const Param& p) {
    std::string out = "\"";
    size_t from = 0;
    for (const NestedMark& mark : p.nested) {
        out += Escape(std::string_view(p.bytes).substr(from, mark.at - from));
        std::string letters = Escape(parsed.entries[mark.entry].letters);
        std::string shown;
        for (char c : letters) {
            // A ']' in the letters would otherwise look like the end of the bracket.
            shown += c == ']' ? std::string("\\x5D") : std::string(1, c);
        }
        out += "\\[" + shown + "]";
        from = mark.at;
    }
    out += Escape(std::string_view(p.bytes).substr(from));
    return out + "\"";
}

bool IsBareKind(pvx::ParamKind kind) {
    switch (kind) {
        case pvx::ParamKind::Dec:
        case pvx::ParamKind::DecOrAuto:
        case pvx::ParamKind::Dec32:
        case pvx::ParamKind::Number:
        case pvx::ParamKind::Hex8:
        case pvx::ParamKind::Hex16:
        case pvx::ParamKind::HexPairs:
            return true;
        default:
            return false;
    }
}

std::string FormatParam(const Parsed& parsed, const Entry& e, size_t k) {
    const Param& p = e.params[k];
    // There can be more parameters than slots; the extra ones take a default slot instead of
    // reading past the end.
    pvx::ParamSlot slot = k < e.slots.size() ? e.slots[k] : pvx::ParamSlot{};
    std::string out;
    bool named = !slot.name.empty() && slot.kind != pvx::ParamKind::Any;
    if (named) {
        out += slot.name;
        if (slot.repeat > 0) out += "[" + std::to_string(slot.repeat) + "]";
        out += "=";
    }
    pvx::ParamView view{p.bytes, !p.nested.empty(), p.terminated};
    // An empty value is quoted, since bare it would leave nothing visible after the '='.
    bool bare = named && IsBareKind(slot.kind) && !p.bytes.empty() &&
                pvx::ParamFitsKind(slot.kind, view, slot.optional);
    if (!bare) return out + Quoted(parsed, p);
    // A run of 40 digits shows as "[20 bytes] ", its first 32 digits and "...".
    if (slot.kind == pvx::ParamKind::HexPairs && p.bytes.size() > kHexShown) {
        return out + "[" + std::to_string(p.bytes.size() / 2) + " bytes] " +
               p.bytes.substr(0, kHexShown) + "...";
    }
    return out + p.bytes;
}

std::string FormatEntry(const Parsed& parsed, const Entry& e) {
    std::string line = Offset(e.offset) + " ";
    line.append(2 * static_cast<size_t>(std::min(e.depth, kMaxIndentLevels)), ' ');
    if (!e.is_record) return line + "\"" + Escape(e.text) + "\"";
    line += Escape(e.letters);
    line += " ";
    line += e.name != nullptr ? e.name : "?";
    for (size_t k = 0; k < e.params.size(); ++k) {
        line += " " + FormatParam(parsed, e, k);
    }
    return line;
}

}  // namespace

std::string FormatListing(const Parsed& parsed) {
    // The problems of each entry, in offset order, to print below its line.
    std::vector<std::vector<const Problem*>> below(parsed.entries.size());
    for (const Problem& p : parsed.problems) {
        // A problem whose entry is outside the list has no line to stand under and is left out
        // here.
        if (p.entry < below.size()) below[p.entry].push_back(&p);
    }
    std::string out;
    for (size_t i = 0; i < parsed.entries.size(); ++i) {
        out += FormatEntry(parsed, parsed.entries[i]);
        out += '\n';
        for (const Problem* p : below[i]) {
            out += Offset(p->offset) + " ! " + p->message + "\n";
        }
    }
    return out;
}

}  // namespace pvxdump
