/*
 * Looks words up in the recent-word cache, the short-word table and the main dictionary, and
 * leaves each hit in the same form: a match list in the walk state and an option byte in the work
 * state's extra. The cache and the short-word table hold no full spelling, just a length, a few
 * flags and hash check bits, so OneEntry rebuilds the single match from a capitalisation type.
 * CacheStore reads the extra and lookup flags that a lookup left behind, so it has to run before
 * another lookup replaces them.
 */
#include "verify/caches.h"

#include "dictionary/short_words.h"
#include "verify/capitalisation.h"

namespace spell::verify {
namespace {

// The entry list becomes one entry of the type, with the mask that type has over the word.
void OneEntry(const Run& r, const uint8_t* word, int length, uint8_t type, uint16_t flags,
              uint32_t attributes) {
    // Set extra before calling, because the entry's option is copied from it. For "paris"
    // CapsInitial sets mask position 0 and CapsAll positions 0 to 4; the other types leave the
    // mask empty.
    dict::WalkState& ws = r.walk();
    dict::Match& m = ws.matches[0];
    m = dict::Match{};
    m.caps.type = type;
    if (type == kCapsInitial) {
        const int first = FirstLetter(word, length, r.classes);
        m.caps.mask.Set(first < 0 ? 0 : first);
    } else if (type == kCapsAll) {
        for (int i = 0; i < length && i < 64; ++i)
            if (r.Letter(word[i])) m.caps.mask.Set(i);
    }
    m.lookup_flags = flags;
    m.attributes = attributes;
    m.option = r.work().extra;
    ws.match_count = 1;
    ws.lookup_flags = flags;
}

// A slot is four bytes and holds one word: there is no probing, so a store overwrites whatever was
// there. The result is nullptr for a missing cache, an empty word or a slot beyond the end.
uint8_t* CacheEntry(const Run& r, const uint8_t* word, int length, dict::WordKey* key) {
    WordPosition& p = r.position();
    if (p.recent_cache.size() < 4 || length <= 0) return nullptr;
    *key = dict::KeyOf(word, length, p.cache_mask);
    const size_t at = static_cast<size_t>(key->slot) * 4;
    if (at + 4 > p.recent_cache.size()) return nullptr;
    return p.recent_cache.data() + at;
}

}  // namespace

int LookupMainDictionary(const Run& r, const uint8_t* word, int length) {
    WorkState& w = r.work();
    dict::WalkState& ws = w.walk;
    // Cleared before the length test, so a word that is too long doesn't keep the previous word's
    // matches.
    ws.match_count = 0;
    ws.lookup_flags = 0;
    w.extra = 0;
    if (length <= 0 || length > r.e->info.header.longest_word) return kResultNotFound;
    ws.dialect_flags = w.dialect_flags;
    ws.work_flags = w.flags;
    const int result = dict::LookupMain(word, length, w.word_caps, r.e->info, &ws);
    if (result == kResultFound && ws.match_count > 0) w.extra = ws.matches[0].option;
    return result;
}

int CacheStore(const Run& r, const uint8_t* word, int length, uint8_t type) {
    if (type == kCapsMixed) return kResultNotFound;
    dict::WordKey key;
    uint8_t* e = CacheEntry(r, word, length, &key);
    if (e == nullptr) return kResultNotFound;
    const uint8_t extra = r.work().extra;
    const uint16_t flags = r.walk().lookup_flags;
    uint8_t high0 = 0;
    uint8_t high2 = 0;
    if (r.engine == kEnglish) {
        high0 = (extra & 0x01) ? 0x80 : 0;
        high2 = (extra & 0x02) ? 0x80 : 0;
    } else {
        if (r.engine == kDutch && (flags & 0x80)) high0 = 0x80;
        if (flags & 0x08) high2 = 0x80;
    }
    // The length takes bits 0-4, the type bits 5-6 and an engine flag bit 7: length 5 with type
    // value 1 gives 0x25, or 0xA5 with the flag.
    e[0] = static_cast<uint8_t>((length & 0x1F) | ((type & 3) << 5) | high0);
    e[1] = word[length - 1];
    e[2] = static_cast<uint8_t>(((key.check >> 8) & 0x7F) | high2);
    e[3] = static_cast<uint8_t>(key.check & 0xFF);
    return kResultFound;
}

int CacheLookup(const Run& r, const uint8_t* word, int length, uint8_t written_type) {
    if (written_type == kCapsMixed) return kResultNotFound;
    dict::WordKey key;
    const uint8_t* e = CacheEntry(r, word, length, &key);
    if (e == nullptr) return kResultNotFound;
    const uint8_t type = (e[0] >> 5) & 3;
    // The five-bit field is compared with the full length, so words of 32 bytes or more never hit.
    // A miss leaves the match list and extra untouched.
    if (type > written_type || (e[0] & 0x1F) != length || e[1] != word[length - 1] ||
        (e[2] & 0x7F) != ((key.check >> 8) & 0x7F) || e[3] != (key.check & 0xFF))
        return kResultNotFound;
    uint16_t flags = 0;
    uint32_t attributes = 0;
    if (r.engine == kEnglish) {
        r.work().extra =
            static_cast<uint8_t>(((e[0] & 0x80) ? 0x01 : 0) | ((e[2] & 0x80) ? 0x02 : 0));
    } else {
        r.work().extra = 0;
        if (r.engine == kDutch && (e[0] & 0x80)) flags |= 0x80;
        if (e[2] & 0x80) {
            flags |= 0x08;
            attributes |= 0x08;
        }
    }
    OneEntry(r, word, length, type, flags, attributes);
    return kResultFound;
}

int LookupShortWord(const Run& r, const uint8_t* word, int first, int last) {
    const Buffer& table = r.e->info.tables[dict::kShortWords];
    const uint32_t n = dict::ShortWordSlots(static_cast<uint32_t>(table.size()));
    const int length = last - first + 1;
    if (n == 0 || length <= 0 || length > dict::kShortWordLongest) return kResultNotFound;
    const uint8_t* lengths = table.data();
    const uint8_t* highs = lengths + n;
    const uint8_t* lows = highs + n;
    const auto mask = static_cast<uint16_t>(n - 1);
    const dict::WordKey key = dict::KeyOf(word + first, length, mask);
    const uint8_t written = r.work().word_caps.type;
    const uint16_t dialects = r.work().dialect_flags & 0xC0;
    uint16_t slot = key.slot;
    for (int probe = 0; probe < dict::kShortWordProbes; ++probe) {
        const uint8_t a = lengths[slot];
        const uint8_t b = highs[slot];
        const uint8_t c = lows[slot];
        // Outside English, bits 6-7 of the length byte are dialect bits and one must be shared
        // with the work state. For English, bits 5-6 hold the option instead, so the test is
        // skipped.
        const bool dialect_ok = r.engine == kEnglish || ((a & 0xC0) & dialects) != 0;
        if ((a & 0x1F) == length && (b & 0x7F) == ((key.check >> 8) & 0x7F) &&
            c == (key.check & 0xFF) && dialect_ok) {
            const bool capital = (b & dict::kShortCapital) != 0;
            // A capitalised entry doesn't fit a word in small letters, but probing goes on, since
            // a later slot may hold the same word without the capital.
            if (!(capital && written == kCapsLower)) {
                r.work().extra = r.engine == kEnglish ? static_cast<uint8_t>((a >> 5) & 3) : 0;
                OneEntry(r, word + first, length, capital ? kCapsInitial : kCapsLower, 0, 0);
                return kResultFound;
            }
        }
        slot = dict::NextShortSlot(slot, key.check, mask);
    }
    r.walk().match_count = 0;
    return kResultNotFound;
}

int LookupShortWords(const Run& r, const uint8_t* word, int length) {
    // A length field of five bits: 32 characters and more are never in the table.
    if (length > dict::kShortWordLongest) return kResultNotFound;
    const int result = LookupShortWord(r, word, 0, length - 1);
    if (result == kResultFound) {
        if (r.Elisions()) r.walk().lookup_flags = 0;
        r.walk().matches[0].lookup_flags = r.walk().lookup_flags;
    }
    return result;
}

}  // namespace spell::verify
