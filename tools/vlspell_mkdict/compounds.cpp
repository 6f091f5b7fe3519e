/*
 * Reads the compound source into fixed-size tables, marks list words as beginnings and ends of
 * compounds, and hashes the beginnings into the entry flag table. ReadCompoundSource comes first,
 * because DeriveCompounds needs its joint texts and default groups. DeriveCompounds then writes
 * class, group and use count into the words themselves. EntryFlagTable reads those marks and
 * counts, so it must run after the marking is complete.
 */
#include "compounds.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "charset/classes.h"
#include "charset/tables.h"
#include "dictionary/compound_table.h"

namespace mkdict {
namespace {

// A word keeps its class in the low four bits of compound_first, hence 16 classes.
constexpr int kClasses = 16;
// The link group has five bits in compound_attr, and the value 31 means no group, so real groups
// run from 0 to 30.
constexpr int kGroups = 31;

// Base 0 lets a source write 16, 0x10 or 020 for the same value. The range is tested on the long
// before it is narrowed, and on failure *out stays as it was.
bool Number(const std::string& text, int low, int high, int* out) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 0);
    if (text.empty() || *end != 0 || v < low || v > high) return false;
    *out = static_cast<int>(v);
    return true;
}

// Fills four bytes that must already exist in the table: a shorter text is padded with zeros, so
// "s" becomes 's', 0, 0, 0.
void Put4(std::string* table, size_t at, const std::string& text) {
    for (size_t i = 0; i < 4; ++i)
        (*table)[at + i] = i < text.size() ? text[i] : '\0';
}

}  // namespace

// Sets every table to its full size with "none" values first, so a class or group the source
// leaves out still has a valid entry. The first bad line stops the reading with path and line
// number in *error, and *out is then only partly filled.
bool ReadCompoundSource(const std::string& path, int engine_code, CompoundSource* out,
                        std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    out->joint_of.assign(kClasses, "");
    out->default_group.assign(kClasses, spell::dict::kNoLinkGroup);
    out->joints.assign(4 * kClasses, '\0');
    out->links.assign(kClasses, '\0');
    out->groups.assign(4 * 3 * kGroups, '\0');
    std::string line;
    size_t number = 0;
    while (std::getline(in, line)) {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream fields(line);
        std::vector<std::string> f;
        std::string x;
        while (fields >> x)
            f.push_back(x);
        if (f.empty()) continue;
        const std::string where = path + ":" + std::to_string(number) + ": ";
        int index = 0;
        if (f[0] == "class" && f.size() == 4 && Number(f[1], 0, kClasses - 1, &index)) {
            std::string joint;
            int link = 0;
            // The length is tested after conversion, so it counts bytes of the engine code and not
            // of the UTF-8 source. A "-" skips the conversion and leaves the joint empty.
            if (f[2] != "-" && (!ToEngineWord(f[2], engine_code, &joint) || joint.size() > 4)) {
                *error = where + "a joint text has one to four characters";
                return false;
            }
            if (!Number(f[3], 0, 255, &link)) {
                *error = where + "a class link byte is 0 to 255";
                return false;
            }
            out->joint_of[static_cast<size_t>(index)] = joint;
            Put4(&out->joints, 4 * static_cast<size_t>(index), joint);
            out->links[static_cast<size_t>(index)] = static_cast<char>(link);
            // The link byte counts groups from 1: link 5 names group 4 and link 31 names group 30,
            // while 0 and anything above 31 give no group.
            out->default_group[static_cast<size_t>(index)] =
                link != 0 && link - 1 < kGroups ? link - 1 : spell::dict::kNoLinkGroup;
        } else if (f[0] == "group" && f.size() >= 3 && f.size() <= 5 &&
                   Number(f[1], 0, kGroups - 1, &index)) {
            for (size_t t = 2; t < f.size(); ++t) {
                std::string text;
                if (!ToEngineWord(f[t], engine_code, &text) || text.size() > 4) {
                    *error = where + "a linking element has one to four characters";
                    return false;
                }
                // Each group owns three texts of four bytes: the second text of group 2 (t = 3)
                // goes to byte 4 * (6 + 1) = 28.
                Put4(&out->groups, 4 * (3 * static_cast<size_t>(index) + t - 2), text);
            }
        } else {
            *error = where + "a line is \"class C JOINT LINK\" or \"group G TEXT...\"";
            return false;
        }
    }
    return true;
}

// An open-addressed hash table that stores one check byte per spelling and not the text, with 0
// for a free slot.
std::string EntryFlagTable(const std::vector<Word>& words, int engine_code) {
    std::string table(spell::dict::kEntryFlagSlots, '\0');
    const uint32_t* classes = spell::charset::ClassTableFor(engine_code);
    // The table's 8192 bytes hold a few thousand beginnings: the ones that begin the most
    // compounds go in first. It is filled to half its slots at most: the probe of a text it
    // does not hold then mostly ends at an empty slot at once, so few words are taken for
    // beginnings by chance (a full table answers nearly every probe).
    constexpr size_t kFillLimit = spell::dict::kEntryFlagSlots / 2;
    size_t filled = 0;
    std::vector<const Word*> order;
    for (const Word& w : words)
        if (w.compound_first & 0x10) order.push_back(&w);
    // The stable sort leaves words with equal use counts in list order, so the same list gives the
    // same table.
    std::stable_sort(order.begin(), order.end(), [](const Word* a, const Word* b) {
        return a->compound_uses > b->compound_uses;
    });
    for (const Word* p : order) {
        if (filled >= kFillLimit) break;
        const Word& w = *p;
        // German looks every beginning up as capitalised; the others as lower case and as
        // capitalised.
        for (int pass = 1; pass <= (engine_code == 6 ? 1 : 2) && filled < kFillLimit; ++pass) {
            spell::dict::PrefixHash h;
            for (size_t i = 0; i < w.lower.size(); ++i) {
                auto c = static_cast<uint8_t>(w.lower[i]);
                // Only a first letter whose capital lies 32 below it is raised. For other words
                // both passes hash the same text, and the second stops at the byte the first left.
                if (pass == 1 && i == 0 && (classes[c] & spell::kClassLower) && c >= 32 &&
                    (classes[c - 32] & spell::kClassUpper))
                    c = static_cast<uint8_t>(c - 32);
                h.Add(c);
            }
            uint32_t slot = h.Slot();
            const uint8_t b = h.Check();
            uint32_t step = 3u + b;
            for (int probe = 0; probe < spell::dict::kEntryFlagProbes; ++probe) {
                auto& v = reinterpret_cast<uint8_t&>(table[slot]);
                // An equal check byte already answers yes for this spelling, even if another word
                // put it there, so nothing is added. If every probe meets a different byte, the
                // spelling is left out of the table.
                if (v == b) break;
                if (v == 0) {
                    v = b;
                    ++filled;
                    break;
                }
                slot = spell::dict::NextEntryFlagSlot(slot, &step, b);
            }
        }
    }
    return table;
}

size_t DeriveCompounds(const CompoundSource& source, std::vector<Word>* words) {
    // Every entry of a lower-case form (Stau and stau) takes the marks.
    std::map<std::string, size_t> index;
    // Keyed by the first word with a given lower-case form, which index also returns, and lists
    // all words sharing that form.
    std::map<size_t, std::vector<size_t>> same;
    for (size_t i = 0; i < words->size(); ++i) {
        const auto it = index.emplace((*words)[i].lower, i).first;
        same[it->second].push_back(i);
    }
    std::map<size_t, std::map<int, size_t>> classes_of;  // beginning -> class -> times seen
    std::vector<size_t> ends;
    size_t seen = 0;
    for (size_t w = 0; w < words->size(); ++w) {
        const std::string& t = (*words)[w].lower;
        // A list form after a hyphen (-umschwung, as in Auf- und -umschwung) shows an end.
        if (t.size() > 2 && t[0] == '-') {
            const auto end = index.find(t.substr(1));
            if (end != index.end()) ends.push_back(end->second);
            continue;
        }
        bool compound = false;
        // Both parts need at least two characters. The shortest first part that leads to a full
        // split wins, then the lowest class, and each word counts once. With "staat" and "rat"
        // listed and "s" as the joint of class 1, "staatsrat" splits at i = 5 and counts for class
        // 1 of "staat".
        for (size_t i = 2; i + 2 <= t.size() && !compound; ++i) {
            const auto first = index.find(t.substr(0, i));
            if (first == index.end()) continue;
            for (int c = 0; c < kClasses; ++c) {
                const std::string& j = source.joint_of[static_cast<size_t>(c)];
                // Only class 0 may join two parts with nothing between them; an empty joint in
                // another class means the class is not in use.
                if (c > 0 && j.empty()) continue;
                if (t.compare(i, j.size(), j) != 0 || i + j.size() + 2 > t.size()) continue;
                const auto second = index.find(t.substr(i + j.size()));
                if (second == index.end()) continue;
                ++classes_of[first->second][c];
                ends.push_back(second->second);
                compound = true;
                break;
            }
        }
        seen += compound ? 1 : 0;
    }
    for (const auto& [word, counts] : classes_of) {
        // The class seen most often wins, and a tie goes to the lowest number. Counts of 3 for
        // class 0 and 5 for class 2 give class 2 with 8 uses.
        int best = 0;
        size_t most = 0;
        for (const auto& [c, n] : counts)
            if (n > most) {
                best = c;
                most = n;
            }
        size_t uses = 0;
        for (const auto& [c, n] : counts)
            uses += n;
        for (const size_t i : same[word]) {
            Word& b = (*words)[i];
            if (b.compound_first & 0x10) continue;  // marked in the list
            b.compound_uses = static_cast<uint32_t>(uses);
            b.compound_first = static_cast<uint8_t>((b.compound_first & 0x20) | 0x10 | best);
            // Mask 0x83 clears bits 2 to 6, where the group goes, and keeps the rest: group 4 is
            // stored as 0x10.
            b.compound_attr = static_cast<uint8_t>(
                (b.compound_attr & 0x83) | (source.default_group[static_cast<size_t>(best)] << 2));
        }
    }
    // A word may stand in ends many times; setting the bit again changes nothing.
    for (const size_t e : ends)
        for (const size_t i : same[e])
            (*words)[i].compound_first |= 0x20;
    return seen;
}

}  // namespace mkdict
