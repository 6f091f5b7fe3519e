/*
 * Expands a block's packed codes into bytes and assembles those bytes into word records, each
 * built on top of the one before. ReadWord and ReadFlags both pull from NextByte, which keeps its
 * place in the bit stream and in the current code's text, so a record may begin or end in the
 * middle of a text. The caller passes the same record again for each word, and calls ReadFlags
 * before the next ReadWord.
 */
#include "dictionary/block_reader.h"

#include <cstring>

#include "charset/classes.h"

namespace spell::dict {

BlockReader::BlockReader(const DictionaryInfo& info, const uint8_t* block, uint32_t usable)
    : info_(info), block_(block), usable_bits_(usable * 8u) {}

int BlockReader::NextByte() {
    while (text_left_ == 0) {
        if (ended_) return -1;
        const uint32_t bits = info_.header.bits_per_code;
        if (bit_ + bits > usable_bits_) {
            ended_ = true;
            return -1;
        }
        // The code's bits lie in at most three bytes (16 bits at most, most significant first).
        const uint32_t first = bit_ >> 3;
        // With 12-bit codes and bit_ at 10, the code covers bits 10 to 21: bytes 1 and 2 are
        // gathered, then shifted right by 24 - 22 = 2.
        const uint32_t last = (bit_ + bits - 1) >> 3;
        uint32_t window = 0;
        for (uint32_t i = first; i <= last; ++i)
            window = (window << 8) | block_[i];
        const uint32_t code = (window >> ((last + 1) * 8 - (bit_ + bits))) & ((1u << bits) - 1u);
        text_start_bit_ = bit_;
        bit_ += bits;
        // Code 0 and undefined codes both end the stream for good; only JumpTo clears ended_. A
        // code with an empty text just sends the loop on to the next code.
        const CodeSpan* span = code == 0 ? nullptr : info_.Span(code);
        if (span == nullptr) {
            ended_ = true;
            return -1;
        }
        text_ = info_.SpanText(*span);
        text_left_ = span->length;
    }
    --text_left_;
    return *text_++;
}

bool BlockReader::ReadWord(Record* r) {
    // The record starts at the code that holds its header byte.
    int h = NextByte();
    if (h < 0) return false;
    r->start_bit = text_start_bit_;
    r->header = static_cast<uint8_t>(h);
    int kept;
    if (forced_kept_ >= 0) {
        kept = forced_kept_;
        forced_kept_ = -1;
    } else {
        // After a 5-letter word, 0x02 in the low six bits keeps 3 letters. A fresh record has
        // length 0, so the first header of a block must hold 0 there.
        int previous = r->length < 63 ? r->length : 63;
        kept = previous - (h & 0x3F);
        if (kept < 0) return false;
    }
    const uint32_t* classes = info_.classes;
    const bool per_letter = (h & 0x40) != 0;
    CapsMask mask = r->caps.mask;
    if (per_letter)
        mask.KeepFirst(kept);
    else
        mask = CapsMask{};
    int length = kept;
    int b;
    while ((b = NextByte()) > 3) {
        if (length >= kMaxWord) return false;
        auto ch = static_cast<uint8_t>(b);
        if (per_letter && (classes[ch] & kClassUpper)) {
            mask.Set(length);
            ch = static_cast<uint8_t>(ch + 32);
        }
        r->word[length++] = ch;
    }
    // The loop also stops on -1, the end of the data inside a word. Otherwise b is 0 to 3, which
    // fits the three flag bytes of the record.
    if (b < 0) return false;
    r->word[length] = 0;
    r->length = length;
    r->kept = kept;
    r->flag_count = b;

    // The capitalisation as the word is written.
    int capitals = 0;
    int small = 0;
    int first_letter = -1;
    if (!per_letter && (h & 0x80)) {
        for (int i = 0; i < length; ++i) {
            if (classes[r->word[i]] & kClassLetter) {
                first_letter = i;
                break;
            }
        }
        mask.Set(first_letter < 0 ? 0 : first_letter);
        r->caps.type = kCapsInitial;
    } else {
        bool first_is_capital = false;
        for (int i = 0; i < length; ++i) {
            bool letter = (classes[r->word[i]] & kClassLetter) != 0;
            if (!letter) continue;
            if (mask.Has(i)) {
                ++capitals;
                if (first_letter < 0) first_is_capital = true;
            } else {
                ++small;
            }
            if (first_letter < 0) first_letter = i;
        }
        // Tested before the all-capitals case, so a word whose only letter is a capital counts as
        // initial, not as all capitals.
        if (capitals == 1 && first_is_capital)
            r->caps.type = kCapsInitial;
        else if (capitals > 0 && small == 0)
            r->caps.type = kCapsAll;
        else if (capitals > 0)
            r->caps.type = kCapsMixed;
        else
            r->caps.type = kCapsLower;
    }
    r->caps.mask = mask;
    return true;
}

// Flag bytes lie in the same stream as the words: left unread, the first of them would be taken
// for the next record's header.
bool BlockReader::ReadFlags(Record* r) {
    for (int i = 0; i < r->flag_count; ++i) {
        int b = NextByte();
        if (b < 0) return false;
        r->flags[i] = static_cast<uint8_t>(b);
    }
    return true;
}

bool BlockReader::JumpTo(uint32_t bit, uint32_t skip, int kept, const Record& current) {
    const uint32_t bits = info_.header.bits_per_code;
    // Requiring a later code than the current record's makes each jump go forward.
    if (bit <= current.start_bit || bit + bits > usable_bits_) return false;
    if (kept > current.length || kept > 63) return false;
    bit_ = bit;
    text_left_ = 0;
    ended_ = false;
    if (skip > 0) {
        // The record begins inside the text of the code there.
        if (NextByte() < 0) return false;
        ++text_left_;
        --text_;
        if (skip >= text_left_) return false;
        text_ += skip;
        text_left_ -= skip;
    }
    // Used once, by the next ReadWord, in place of the count in that record's header, which refers
    // to a word the jump passed over.
    forced_kept_ = kept;
    return true;
}

}  // namespace spell::dict
