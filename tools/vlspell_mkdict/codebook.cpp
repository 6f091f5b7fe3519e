/*
 * Learns a code book of short byte strings from sample records and codes records with it. Learn
 * gives each byte value a direct code, then merges frequent neighbouring pairs into longer codes,
 * so each composite is made of two earlier ones. It ends by building a trie of the code texts,
 * which Encode walks for the longest match, while Tables writes the codes out packed. Learn has to
 * run before the other two, and code 0 means "no code" to the trie.
 */
#include "codebook.h"

#include <algorithm>
#include <unordered_map>

namespace mkdict {
namespace {

// Limit on the bytes one code stands for: texts of 40 and 24 may merge, 40 and 25 may not.
constexpr size_t kMaxExpansion = 64;
constexpr int kMergesPerRound = 200;

}  // namespace

void Codebook::Learn(const std::vector<std::string>& records) {
    // Every byte value has a direct code, so any record can be coded, also one whose bytes
    // the samples lack (the first record of a block keeps nothing of a previous word).
    direct_.clear();
    // Code 0 is an empty placeholder, so byte b gets code b + 1 (the letter a is 98) and the first
    // merge gets 257.
    codes_.assign(1, Code{});
    for (int b = 0; b < 256; ++b) {
        direct_.push_back(static_cast<uint8_t>(b));
        byte_code_[b] = static_cast<uint16_t>(codes_.size());
        codes_.push_back(Code{0, 0, std::string(1, static_cast<char>(b))});
    }

    std::vector<std::vector<uint16_t>> tokens;
    tokens.reserve(records.size());
    for (const auto& r : records) {
        std::vector<uint16_t> t;
        for (unsigned char b : r)
            t.push_back(byte_code_[b]);
        tokens.push_back(std::move(t));
    }
    // Rounds of merges of the most frequent pairs until every code is taken.
    while (codes_.size() < kCodeCount) {
        std::unordered_map<uint32_t, uint32_t> counts;
        for (const auto& t : tokens)
            for (size_t i = 1; i < t.size(); ++i)
                ++counts[(uint32_t{t[i - 1]} << 16) | t[i]];
        std::vector<std::pair<uint32_t, uint32_t>> ranked(counts.begin(), counts.end());
        // Equal counts are ordered by the pair itself; otherwise the order of the hash map would
        // decide the codes, and the same records could give different books.
        std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
            return a.second != b.second ? a.second > b.second : a.first < b.first;
        });
        std::unordered_map<uint32_t, uint16_t> merges;
        for (const auto& [pair, count] : ranked) {
            // The list is sorted, so the first count below 2 ends the round. A pair that is too
            // long is only passed over, as a shorter one may follow.
            if (count < 2 || codes_.size() >= kCodeCount ||
                merges.size() >= static_cast<size_t>(kMergesPerRound))
                break;
            auto a = static_cast<uint16_t>(pair >> 16);
            auto b = static_cast<uint16_t>(pair & 0xFFFF);
            if (codes_[a].text.size() + codes_[b].text.size() > kMaxExpansion) continue;
            merges[pair] = static_cast<uint16_t>(codes_.size());
            codes_.push_back(Code{a, b, codes_[a].text + codes_[b].text});
        }
        // Without this the loop would never end on records with too few repeated pairs to fill the
        // book.
        if (merges.empty()) break;
        for (auto& t : tokens) {
            std::vector<uint16_t> out;
            out.reserve(t.size());
            for (size_t i = 0; i < t.size(); ++i) {
                // Replaces from left to right without overlap: with aa as 257, aaa goes from 98 98
                // 98 to 257 98.
                if (i + 1 < t.size()) {
                    auto it = merges.find((uint32_t{t[i]} << 16) | t[i + 1]);
                    if (it != merges.end()) {
                        out.push_back(it->second);
                        ++i;
                        continue;
                    }
                }
                out.push_back(t[i]);
            }
            t = std::move(out);
        }
    }
    BuildTrie();
}

void Codebook::BuildTrie() {
    trie_.assign(1, TrieNode{});
    for (size_t c = 1; c < codes_.size(); ++c) {
        int32_t node = 0;
        for (unsigned char b : codes_[c].text) {
            // Nodes are linked by index, because growing the vector can move them and would leave
            // pointers dangling.
            if (trie_[node].child[b] < 0) {
                trie_[node].child[b] = static_cast<int32_t>(trie_.size());
                trie_.emplace_back();
            }
            node = trie_[node].child[b];
        }
        // Two merges can spell the same text, as ab + c and a + bc do; the lower code keeps the
        // node.
        if (trie_[node].code == 0) trie_[node].code = static_cast<uint16_t>(c);
    }
}

std::vector<uint16_t> Codebook::Encode(const std::string& record) const {
    std::vector<uint16_t> out;
    size_t i = 0;
    while (i < record.size()) {
        int32_t node = 0;
        uint16_t best = 0;
        size_t best_length = 0;
        for (size_t j = i; j < record.size(); ++j) {
            node = trie_[node].child[static_cast<unsigned char>(record[j])];
            if (node < 0) break;
            // A node without a code can still lead to a longer match: with codes for ab and abcd
            // only, abcd passes through abc, while abcx falls back to ab.
            if (trie_[node].code != 0) {
                best = trie_[node].code;
                best_length = j - i + 1;
            }
        }
        out.push_back(best);
        i += best_length == 0 ? 1 : best_length;
    }
    return out;
}

void Codebook::Tables(std::string* code_table, std::string* code_lengths, std::string* pool) const {
    const size_t n = codes_.size();
    // Goes into the two bytes of code 0, which has no text of its own, high byte first.
    const uint32_t composites = kCodeCount - 1 - static_cast<uint32_t>(direct_.size());
    code_table->assign(2 * n, '\0');
    code_lengths->assign(n, '\0');
    pool->assign(direct_.begin(), direct_.end());
    (*code_table)[0] = static_cast<char>(composites >> 8);
    (*code_table)[1] = static_cast<char>(composites & 0xFF);
    for (size_t c = 1; c < n; ++c) {
        const Code& code = codes_[c];
        // Byte 0x41 is code 66 with pool offset 65, stored as 41 00 and length 1. A composite of
        // 0x123 and 0x456 is stored as 34 12, with 0x56 in the length table, so both parts must
        // fit 12 bits.
        if (c <= direct_.size()) {
            // The pool offset, least significant byte first.
            uint32_t offset = static_cast<uint32_t>(c - 1);
            (*code_table)[2 * c] = static_cast<char>(offset & 0xFF);
            (*code_table)[2 * c + 1] = static_cast<char>(offset >> 8);
            (*code_lengths)[c] = 1;
        } else {
            // first = e1 x 16 + (e0 >> 4), second = (e0 & 0x0F) x 256 + length byte.
            (*code_table)[2 * c] =
                static_cast<char>(((code.first & 0x0F) << 4) | ((code.second >> 8) & 0x0F));
            (*code_table)[2 * c + 1] = static_cast<char>(code.first >> 4);
            (*code_lengths)[c] = static_cast<char>(code.second & 0xFF);
        }
    }
}

}  // namespace mkdict
