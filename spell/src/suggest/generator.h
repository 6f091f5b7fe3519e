// The candidate generator table: every four-letter beginning of the dictionary's words, by
// groups of equal first two letters, in ascending order.
//
// Layout (positions are bytes of the table): three big-endian 16-bit numbers a, b, c; with
// G = b and L = a - 1, the first letters of the groups at L .. L + G - 1, their second letters
// at L + G .., the high bytes of G group bounds at L + 2G .., their low bytes at L + 3G ..;
// group i (1 to G - 1) runs from bound i - 1 less one to bound i less one. An entry is a byte
// e: 255 followed by the third and fourth letters, or an index into the letter tables at
// c - 2 (third letters) and c - 2 + 256 (fourth letters). A letter 0 repeats the previous
// entry's. A blank ends a shorter key.
#pragma once

#include <cstdint>

namespace spell::suggest {

class Generator {
  public:
    // An empty view when the table's numbers or bounds lie outside it.
    Generator(const uint8_t* table, uint32_t size);

    bool valid() const { return valid_; }
    int groups() const { return valid_ ? groups_ - 1 : 0; }
    // The letters of group i (1 to groups()).
    uint8_t First(int i) const { return table_[letters_ + i - 1]; }
    uint8_t Second(int i) const { return table_[letters_ + groups_ + i - 1]; }

    // Calls visit(key) for every key of group i in order, stopping when it returns false.
    // False when the group's entries run past it.
    template <class Visit>
    bool ForEachKey(int i, Visit visit) const {
        uint32_t at = Bound(i - 1) - 1;
        const uint32_t end = Bound(i) - 1;
        uint8_t key[4] = {First(i), Second(i), 0, 0};
        uint8_t third = ' ';
        uint8_t fourth = ' ';
        while (at < end) {
            const uint8_t e = table_[at++];
            uint8_t t3;
            uint8_t t4;
            if (e == 255) {
                if (at + 2 > end) return false;
                t3 = table_[at];
                t4 = table_[at + 1];
                at += 2;
            } else {
                t3 = table_[pairs_ + e];
                t4 = table_[pairs_ + 256 + e];
            }
            third = t3 != 0 ? t3 : third;
            fourth = t4 != 0 ? t4 : fourth;
            key[2] = third;
            key[3] = fourth;
            if (!visit(key)) return true;
        }
        return true;
    }

    // The length of a key: 4, or less for the blanks at its end.
    static int KeyLength(const uint8_t key[4]);

  private:
    uint32_t Bound(int k) const {
        return (static_cast<uint32_t>(table_[bounds_ + k]) << 8) | table_[bounds_ + groups_ + k];
    }

    const uint8_t* table_ = nullptr;
    bool valid_ = false;
    int groups_ = 0;        // G
    uint32_t letters_ = 0;  // L
    uint32_t bounds_ = 0;   // L + 2G
    uint32_t pairs_ = 0;    // c - 2
};

}  // namespace spell::suggest
