/*
 * Compares two readings of one document, the source's and ours, and fails the running test when
 * they differ in a way nobody listed. Compare takes the two string lists of each kind and passes
 * them to CompareItems, which appends what it finds to one result vector.
 * ExpectOnlyKnownDifferences then checks those results against the expectations through Covers, in
 * both directions: an uncovered difference fails, and so does an expectation that covered nothing.
 * The text helpers work on UTF-8 held in plain strings, and nothing is kept between calls.
 */
#include "comparison.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace interop {
namespace {

// The tail must be strictly shorter than the string, so a string does not end with itself. Covers
// relies on this to have at least one byte left over for a label.
bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() > tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A continuation byte or any other byte below 0xC0 counts as length 1, so a scan over malformed
// text still moves forward.
size_t Utf8Length(unsigned char lead) {
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

uint32_t DecodeUtf8(const std::string& s, size_t at, size_t length) {
    auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(s[i])); };
    // A sequence cut off by the end of the string yields its lead byte alone instead of reading
    // past the end.
    if (length == 1 || at + length > s.size()) return byte(at);
    // The mask drops the length bits of the lead byte. For C3 A9, 0xC3 & 0x1F is 3, then 3 << 6 |
    // 0x29 gives 0xE9.
    uint32_t code = byte(at) & (0x7F >> length);
    for (size_t i = 1; i < length; ++i)
        code = (code << 6) | (byte(at + i) & 0x3F);
    return code;
}

// The characters of the Windows character set (code page 1252) above 127.
bool InWindowsSet(uint32_t code) {
    static constexpr uint32_t kExtras[] = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x017D, 0x2018,
                                           0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC,
                                           0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};
    // The codes 0x80 to 0x9F are left out here and are not in the table either, so they count as
    // outside the set.
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return true;
    for (uint32_t extra : kExtras) {
        if (extra == code) return true;
    }
    return false;
}

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Whether ours is the source with each letter outside the Windows set left out or replaced
// by one stand-in: "?" or a plain letter (its base letter, "L" for "\u0141").
bool MatchesWithStandIns(const std::string& source, size_t s, const std::string& ours, size_t o,
                         int budget) {
    while (s < source.size()) {
        const size_t length = Utf8Length(static_cast<unsigned char>(source[s]));
        if (InWindowsSet(DecodeUtf8(source, s, length))) {
            // Characters inside the set must agree byte for byte; only those outside it may vary.
            if (ours.compare(o, length, source, s, length) != 0) return false;
            s += length;
            o += length;
            continue;
        }
        // Where ours could hold a stand-in both choices are tried, within a budget that
        // keeps long texts quick.
        if (o < ours.size() && (ours[o] == '?' || IsAsciiLetter(ours[o]))) {
            // Running out of budget counts as no match, so the difference stays uncovered and is
            // reported rather than excused.
            if (--budget < 0) return false;
            if (MatchesWithStandIns(source, s + length, ours, o + 1, budget)) return true;
        }
        s += length;
    }
    // Text left over in ours has no counterpart in the source, so it is no match.
    return o == ours.size();
}

// Ours as it stands, or "" when the item was lost: a source item of nothing but such
// letters and blanks leaves nothing behind.
bool HasLetterOutsideWindowsSet(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const size_t length = Utf8Length(static_cast<unsigned char>(text[i]));
        if (!InWindowsSet(DecodeUtf8(text, i, length))) return true;
        i += length;
    }
    return false;
}

// A label: one word of one to four characters.
bool IsLabel(const std::string& s) {
    if (s.empty() || s.find(' ') != std::string::npos) return false;
    size_t characters = 0;
    // Steps by whole characters, so a bullet of three bytes counts as one.
    for (size_t i = 0; i < s.size(); i += Utf8Length(static_cast<unsigned char>(s[i])))
        ++characters;
    return characters <= 4;
}

std::vector<std::string> Words(const std::string& s) {
    std::vector<std::string> words;
    for (size_t at = 0; at < s.size();) {
        size_t end = s.find(' ', at);
        if (end == std::string::npos) end = s.size();
        // Leading, trailing and repeated blanks produce no empty words, so they don't disturb the
        // word counts that Akin compares.
        if (end > at) words.push_back(s.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// Whether our item stands for the source's: it ends with it (a label in front), or it has
// as many words and the same first word (letters changed inside).
bool Akin(const std::string& source, const std::string& ours) {
    if (EndsWith(ours, source)) return true;
    const std::vector<std::string> a = Words(source), b = Words(ours);
    return !a.empty() && a.size() == b.size() && a.front() == b.front();
}

// Takes the difference of the two lists as multisets, then decides how to pair what is left over.
// Source {a, a, b} against ours {a, b, c} leaves balances a 1, b 0, c -1: one a is lost and c is
// added, and since both sides have one item, they are reported as a turned into c.
void CompareItems(Kind kind, const std::vector<std::string>& source,
                  const std::vector<std::string>& ours, std::vector<Difference>& found) {
    std::map<std::string, int> balance;
    for (const std::string& item : source)
        ++balance[item];
    for (const std::string& item : ours)
        --balance[item];
    std::vector<std::string> lost, added;
    for (const std::string& item : source) {
        // The lookup always succeeds, because both lists were counted into the map above.
        auto at = balance.find(item);
        if (at->second <= 0) continue;
        // Moving the balance back to zero reports just the surplus copies of a repeated item, not
        // each occurrence.
        --at->second;
        lost.push_back(item);
    }
    for (const std::string& item : ours) {
        auto at = balance.find(item);
        if (at->second >= 0) continue;
        ++at->second;
        added.push_back(item);
    }
    // Equal multisets mean equal lengths, so ours[i] below is in range. Only the first misplaced
    // item is reported, since one move shifts many that follow.
    if (lost.empty() && added.empty()) {
        for (size_t i = 0; i < source.size(); ++i) {
            if (source[i] != ours[i]) {
                found.push_back({kind, source[i], "out of order: " + ours[i]});
                return;
            }
        }
        return;
    }
    // With equal counts the leftovers are paired by position, without asking whether they resemble
    // each other.
    if (lost.size() == added.size()) {
        for (size_t i = 0; i < lost.size(); ++i)
            found.push_back({kind, lost[i], added[i]});
        return;
    }
    // With unequal counts each lost item takes the first added item akin to it that is still free;
    // the flags keep an added item from being used twice.
    std::vector<bool> paired(added.size(), false);
    for (const std::string& item : lost) {
        size_t match = 0;
        while (match < added.size() && (paired[match] || !Akin(item, added[match])))
            ++match;
        if (match < added.size()) {
            paired[match] = true;
            found.push_back({kind, item, added[match]});
        } else {
            found.push_back({kind, item, "", Difference::kLost});
        }
    }
    for (size_t i = 0; i < added.size(); ++i) {
        if (!paired[i]) found.push_back({kind, "", added[i], Difference::kAdded});
    }
}

// The paragraph formats of these whose text the other reading has too.
std::vector<std::string> WithSharedText(const std::vector<std::string>& these,
                                        const std::vector<std::string>& other) {
    // Only membership matters here, so repeated entries in these are all kept and still compared
    // by count.
    std::set<std::string> texts;
    for (const std::string& entry : other)
        texts.insert(ParagraphFormatText(entry));
    std::vector<std::string> shared;
    for (const std::string& entry : these) {
        if (texts.count(ParagraphFormatText(entry)) != 0) shared.push_back(entry);
    }
    return shared;
}

}  // namespace

const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::kParagraphs:
            return "paragraph";
        case Kind::kEmphasis:
            return "bold/italic words";
        case Kind::kCells:
            return "table cell";
        case Kind::kHeadersFooters:
            return "header/footer";
        case Kind::kNotes:
            return "note";
        case Kind::kImages:
            return "picture";
        case Kind::kPageSizes:
            return "page size";
        case Kind::kParagraphFormat:
            return "paragraph format";
    }
    return "?";
}

// The reference points into the reading, which must outlive its use.
const std::vector<std::string>& Items(const OdfReading& reading, Kind kind) {
    switch (kind) {
        case Kind::kParagraphs:
            return reading.paragraphs;
        case Kind::kEmphasis:
            return reading.emphasis;
        case Kind::kCells:
            return reading.cells;
        case Kind::kHeadersFooters:
            return reading.headers_footers;
        case Kind::kNotes:
            return reading.notes;
        case Kind::kImages:
            return reading.images;
        case Kind::kPageSizes:
            return reading.page_sizes;
        case Kind::kParagraphFormat:
            return reading.paragraph_formats;
    }
    return reading.paragraphs;
}

// Compares paragraph formats in full, unlike the overload that takes a list of kinds.
std::vector<Difference> Compare(const OdfReading& source, const OdfReading& ours) {
    std::vector<Difference> found;
    for (Kind kind : kAllKinds)
        CompareItems(kind, Items(source, kind), Items(ours, kind), found);
    return found;
}

std::vector<Difference> Compare(const OdfReading& source, const OdfReading& ours,
                                const std::vector<Kind>& kinds) {
    std::vector<Difference> found;
    for (Kind kind : kinds) {
        if (kind == Kind::kParagraphFormat) {
            // Filtering both sides keeps a paragraph whose text was lost or changed from showing
            // up a second time as a format difference.
            CompareItems(kind, WithSharedText(source.paragraph_formats, ours.paragraph_formats),
                         WithSharedText(ours.paragraph_formats, source.paragraph_formats), found);
            continue;
        }
        CompareItems(kind, Items(source, kind), Items(ours, kind), found);
    }
    return found;
}

std::string Describe(const Difference& d) {
    std::string out = KindName(d.kind);
    if (d.side == Difference::kLost) return out + " lost: \"" + d.source + "\"";
    if (d.side == Difference::kAdded) return out + " added: \"" + d.ours + "\"";
    return out + " \"" + d.source + "\" became \"" + d.ours + "\"";
}

bool Covers(const Expected& e, const Difference& d) {
    if (e.kind != d.kind) return false;
    switch (e.cover) {
        case Cover::kContaining:
            return d.source.find(e.text) != std::string::npos ||
                   d.ours.find(e.text) != std::string::npos;
        case Cover::kSourceContaining:
            return !d.source.empty() && d.source.find(e.text) != std::string::npos;
        case Cover::kOursContaining:
            return !d.ours.empty() && d.ours.find(e.text) != std::string::npos;
        // For source "Intro" and ours "1. Intro", the cut keeps 8 - 5 - 1 = 2 bytes, "1.", which
        // passes as a label. EndsWith comes first so that the subtraction can't wrap below zero.
        case Cover::kListLabel:
            return d.side == Difference::kChanged && EndsWith(d.ours, " " + d.source) &&
                   IsLabel(d.ours.substr(0, d.ours.size() - d.source.size() - 1));
        // Requires at least one letter outside the set. For a lost item ours is empty, so it is
        // covered only if every character of the source is outside the set.
        case Cover::kLettersOutsideWindowsSet:
            return d.side != Difference::kAdded && HasLetterOutsideWindowsSet(d.source) &&
                   MatchesWithStandIns(d.source, 0, d.ours, 0, 64);
        case Cover::kEmptyAdded:
            return d.side == Difference::kAdded && d.ours.empty();
        case Cover::kAll:
            return true;
    }
    return false;
}

void ExpectOnlyKnownDifferences(const std::string& document, Variant variant,
                                const std::vector<Difference>& found,
                                const std::vector<Expected>& expected) {
    // Entries for another document or variant neither excuse a difference nor count as outdated.
    auto applies = [&](const Expected& e) {
        return e.document == document && (e.variant == Variant::kEither || e.variant == variant);
    };
    std::vector<bool> used(expected.size(), false);
    std::string report;
    for (const Difference& d : found) {
        bool known = false;
        for (size_t i = 0; i < expected.size(); ++i) {
            if (!applies(expected[i]) || !Covers(expected[i], d)) continue;
            // The loop goes on after a match, so every entry covering this difference is marked
            // used and overlapping entries are not reported as outdated.
            used[i] = true;
            known = true;
        }
        if (!known) report += "\n  " + Describe(d);
    }
    for (size_t i = 0; i < expected.size(); ++i) {
        const Expected& e = expected[i];
        if (!applies(e) || used[i]) continue;
        report += "\n  the expected " + std::string(KindName(e.kind)) + " difference (" + e.reason +
                  ") no longer shows: take it out of the expectations";
    }
    // Everything is gathered into one non-fatal failure, so a single run shows all the differences
    // of the document.
    if (!report.empty()) {
        ADD_FAILURE() << document << (variant == Variant::kWinWord6 ? " (WinWord 6)" : "") << ":"
                      << report;
    }
}

}  // namespace interop
