// The codes of a compiled dictionary: one direct code per byte value the records use, and
// composite codes (pairs of codes) learnt by merging the most frequent neighbouring pairs, as
// many as the code width allows. Records are cut into codes by longest match.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkdict {

inline constexpr int kBitsPerCode = 12;
inline constexpr uint32_t kCodeCount = 1u << kBitsPerCode;

class Codebook {
  public:
    // Learns the codes from sample records.
    void Learn(const std::vector<std::string>& records);

    // The codes of one record (every byte of it must be known).
    std::vector<uint16_t> Encode(const std::string& record) const;

    uint16_t direct_count() const { return static_cast<uint16_t>(direct_.size()); }
    // The code table, the code length table and the code string pool, as the file holds them.
    void Tables(std::string* code_table, std::string* code_lengths, std::string* pool) const;

  private:
    struct Code {
        uint16_t first = 0;  // composite: its two parts
        uint16_t second = 0;
        std::string text;
    };
    struct TrieNode {
        int32_t child[256];
        uint16_t code = 0;
        TrieNode() {
            for (int32_t& c : child)
                c = -1;
        }
    };
    void BuildTrie();

    std::vector<uint8_t> direct_;  // code 1 + i stands for byte direct_[i]
    std::vector<Code> codes_;      // index = code; 0 unused
    uint16_t byte_code_[256] = {};
    std::vector<TrieNode> trie_;
};

}  // namespace mkdict
