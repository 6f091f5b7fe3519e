/*
 * Builds the binary tables of the suggestion passes. BuildGenerator reduces the words to their
 * distinct four-byte beginnings and has Encode pack them, leaving out rare ones when the result is
 * too large. ReadSuggestionSources works apart from it: ReadLines splits each text source into
 * fields, ToEngineWord converts the words, and the results go into the caller's SuggestionTables.
 * Both report failure through a false return and an error text.
 */
#include "suggestion_tables.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace mkdict {
namespace {

using Key = std::array<uint8_t, 4>;

constexpr size_t kTableLimit = 0xFFFF;
constexpr size_t kLetterCodes = 255;  // entry byte 255 spells its letters out

void Put16(std::string* t, size_t at, size_t v) {
    (*t)[at] = static_cast<char>((v >> 8) & 0xFF);
    (*t)[at + 1] = static_cast<char>(v & 0xFF);
}

// The table of the keys (sorted), as the library's generator reader expects it.
std::string Encode(const std::vector<Key>& keys) {
    // Each pair of first letters opens one group. Only the last group is compared, so the keys
    // must arrive sorted or a pair would open a second group.
    std::vector<std::pair<uint8_t, uint8_t>> groups;
    std::map<std::pair<uint8_t, uint8_t>, size_t> tail_counts;
    for (const Key& k : keys) {
        if (groups.empty() || groups.back() != std::make_pair(k[0], k[1]))
            groups.emplace_back(k[0], k[1]);
        ++tail_counts[{k[2], k[3]}];
    }
    std::vector<std::pair<size_t, std::pair<uint8_t, uint8_t>>> by_count;
    for (const auto& [tail, n] : tail_counts)
        by_count.emplace_back(n, tail);
    // The commonest pairs of last letters get codes 0 to 254, and their entries take one byte. A
    // key with another pair takes three: 255 and its two letters. Ties keep the map's order, so
    // the same keys give the same table.
    std::stable_sort(by_count.begin(), by_count.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::map<std::pair<uint8_t, uint8_t>, uint8_t> code_of;
    for (size_t i = 0; i < by_count.size() && i < kLetterCodes; ++i)
        code_of[by_count[i].second] = static_cast<uint8_t>(i);

    // One slot more than there are groups, because each group ends where the next begins and the
    // last needs an end too. With two groups g is 3, bounds starts at 12, tails at 18 and the
    // entries at 530. No keys at all still give 522 bytes.
    const size_t g = groups.size() + 1;
    const size_t letters = 6;
    const size_t bounds = letters + 2 * g;
    const size_t tails = letters + 4 * g;
    std::string t(tails + 512, '\0');
    Put16(&t, 0, letters + 1);
    Put16(&t, 2, g);
    Put16(&t, 4, tails + 2);
    for (const auto& [tail, code] : code_of) {
        // A letter 0 would repeat the previous entry's; blanks and letters are never 0.
        t[tails + code] = static_cast<char>(tail.first);
        t[tails + 256 + code] = static_cast<char>(tail.second);
    }
    std::vector<size_t> bound;
    // Positions count from 1, so with two groups the first entry is at 531.
    bound.push_back(t.size() + 1);
    size_t at = 0;
    for (const auto& grp : groups) {
        t[letters + bound.size() - 1] = static_cast<char>(grp.first);
        t[letters + g + bound.size() - 1] = static_cast<char>(grp.second);
        while (at < keys.size() && keys[at][0] == grp.first && keys[at][1] == grp.second) {
            const auto it = code_of.find({keys[at][2], keys[at][3]});
            if (it != code_of.end()) {
                t += static_cast<char>(it->second);
            } else {
                t += static_cast<char>(255);
                t += static_cast<char>(keys[at][2]);
                t += static_cast<char>(keys[at][3]);
            }
            ++at;
        }
        bound.push_back(t.size() + 1);
    }
    // High and low bytes go into separate arrays: 531 is 0x0213, so 0x02 lands at bounds and 0x13
    // at bounds + g.
    for (size_t k = 0; k < g; ++k) {
        t[bounds + k] = static_cast<char>((bound[k] >> 8) & 0xFF);
        t[bounds + g + k] = static_cast<char>(bound[k] & 0xFF);
    }
    return t;
}

bool ReadLines(const std::string& path, std::vector<std::vector<std::string>>* rows, bool* found,
               std::string* error) {
    std::ifstream in(path);
    *found = static_cast<bool>(in);
    // An absent source is no error: no rows are added and its table stays empty.
    if (!in) return true;
    std::string line;
    while (std::getline(in, line)) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream fields(line);
        std::vector<std::string> row;
        std::string f;
        while (fields >> f)
            row.push_back(f);
        if (!row.empty()) rows->push_back(row);
    }
    if (in.bad()) {
        *error = "cannot read " + path;
        return false;
    }
    return true;
}

}  // namespace

bool BuildGenerator(const std::vector<Word>& words, std::string* table, size_t* dropped,
                    std::string* error) {
    // The map counts the words behind each beginning and also yields the keys sorted, as Encode
    // needs them.
    std::map<Key, size_t> counts;
    for (const Word& w : words) {
        Key k{' ', ' ', ' ', ' '};
        for (size_t i = 0; i < 4 && i < w.lower.size(); ++i)
            k[i] = static_cast<uint8_t>(w.lower[i]);
        ++counts[k];
    }
    std::vector<Key> keys;
    keys.reserve(counts.size());
    for (const auto& kv : counts)
        keys.push_back(kv.first);
    *dropped = 0;
    *table = Encode(keys);
    if (table->size() <= kTableLimit) return true;
    // Too big for the 16-bit size field: leave out the rarest beginnings until it fits.
    std::vector<std::pair<size_t, Key>> rare;
    for (const auto& kv : counts)
        rare.emplace_back(kv.second, kv.first);
    std::stable_sort(rare.begin(), rare.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Searches for how many of the rarest keys to leave out. This works because removing a key
    // never makes the table larger: the entries lose at least a byte and no group is added. hi
    // starts at leaving out all of them, which gives the 522-byte table and needs no trial.
    size_t lo = 0;
    size_t hi = rare.size();
    while (lo < hi) {  // the fewest rare keys to leave out
        const size_t mid = (lo + hi) / 2;
        std::vector<Key> kept;
        std::vector<Key> gone;
        for (size_t i = 0; i < mid; ++i)
            gone.push_back(rare[i].second);
        std::sort(gone.begin(), gone.end());
        for (const Key& k : keys)
            if (!std::binary_search(gone.begin(), gone.end(), k)) kept.push_back(k);
        if (Encode(kept).size() <= kTableLimit)
            hi = mid;
        else
            lo = mid + 1;
    }
    std::vector<Key> gone;
    for (size_t i = 0; i < lo; ++i)
        gone.push_back(rare[i].second);
    std::sort(gone.begin(), gone.end());
    std::vector<Key> kept;
    for (const Key& k : keys)
        if (!std::binary_search(gone.begin(), gone.end(), k)) kept.push_back(k);
    *table = Encode(kept);
    *dropped = lo;
    if (table->size() > kTableLimit) {
        *error = "the generator table does not fit 65535 bytes";
        return false;
    }
    return true;
}

bool ReadSuggestionSources(const std::string& dir, int engine_code, SuggestionTables* out,
                           std::string* error) {
    // The pairs and misspellings are appended to out, so it should come in empty. After a failure
    // it may hold what earlier sources gave.
    std::vector<std::vector<std::string>> rows;
    bool found = false;
    // Substitution pairs: "written wanted", groups of one to four characters.
    if (!ReadLines(dir + "/pairs.txt", &rows, &found, error)) return false;
    std::vector<std::string> pairs;
    for (const auto& row : rows) {
        std::string a;
        std::string b;
        if (row.size() != 2 || !ToEngineWord(row[0], engine_code, &a) ||
            !ToEngineWord(row[1], engine_code, &b) || a.size() > 4 || b.size() > 4) {
            *error = dir + "/pairs.txt: a line is not two groups of one to four letters";
            return false;
        }
        // Each record is eight bytes, both groups filled up with blanks: f and ph become f, three
        // blanks, ph, two blanks. ToEngineWord lets no blank through, so the padding cannot be
        // taken for a letter.
        a.resize(4, ' ');
        b.resize(4, ' ');
        pairs.push_back(a + b);
    }
    // Only the written group is compared, and the stable sort leaves several replacements for one
    // group in the order of the file.
    std::stable_sort(pairs.begin(), pairs.end(), [](const std::string& x, const std::string& y) {
        return x.compare(0, 4, y, 0, 4) < 0;
    });
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    for (const std::string& p : pairs)
        out->pairs += p;

    rows.clear();
    if (!ReadLines(dir + "/misspellings.txt", &rows, &found, error)) return false;
    for (const auto& row : rows) {
        std::string a;
        std::string b;
        if (row.size() != 2 || !ToEngineWord(row[0], engine_code, &a) ||
            !ToEngineWord(row[1], engine_code, &b)) {
            *error = dir + "/misspellings.txt: a line is not a misspelling and its correction";
            return false;
        }
        // Zero bytes end both words. ToEngineWord has refused every byte up to 0x20, so none can
        // occur inside a word.
        out->misspellings += a + '\0' + b + '\0';
    }

    rows.clear();
    if (!ReadLines(dir + "/passes.txt", &rows, &found, error)) return false;
    const size_t passes = rows.size();
    if (passes > 254) {
        *error = dir + "/passes.txt: more than 254 passes";
        return false;
    }
    // The table is laid out by setting, not by pass: with 3 passes, setting 2 of pass 1 is at 2 *
    // 3 + 1 = 7. The twelve settings fill 36 of the 39 bytes, and the thirteenth row stays zero.
    out->passes.assign(13 * passes, '\0');
    for (size_t j = 0; j < passes; ++j) {
        if (rows[j].size() != 12) {
            *error = dir + "/passes.txt: a pass has twelve settings";
            return false;
        }
        for (size_t r = 0; r < 12; ++r) {
            const int v = std::atoi(rows[j][r].c_str());
            if (v < 0 || v > 255) {
                *error = dir + "/passes.txt: a setting is 0 to 255";
                return false;
            }
            out->passes[r * passes + j] = static_cast<char>(v);
        }
    }
    // The pass table needs no check, being at most 13 * 254 = 3302 bytes. At eight bytes a record
    // the limit allows 8191 pairs.
    if (out->misspellings.size() > kTableLimit || out->pairs.size() > kTableLimit) {
        *error = "a suggestion table does not fit 65535 bytes";
        return false;
    }
    return true;
}

}  // namespace mkdict
