/*
 * Stores a user dictionary as entries appended to one text area and finds them through an
 * open-addressed hash index of text offsets, with a check byte beside each slot. UserDictCall runs
 * one command on a copy of the state and copies the result back, while UserDictLookup searches the
 * caller's state directly. The text area is the authority: the index is rebuilt from it after
 * growth and at the end of a reading. During a reading the index slots hold the reading order
 * instead, so adding is refused until the end of the list has been reported.
 */
#include "userdict/user_dict.h"

#include <cstring>

#include "charset/tables.h"
#include "engine/memory.h"
#include "userdict/spill.h"

namespace spell::user {
namespace {

// The slots an entry may occupy, in probe order.
class ProbeSequence {
  public:
    // The sizes are held by reference, so they must outlive the sequence and stay unchanged while
    // it runs.
    ProbeSequence(const Sizes& sizes, const TextHash& hash) : sizes_(sizes) {
        slot_ = static_cast<uint16_t>(hash.x & sizes.slot_mask);
        // The mask is below twice the slot count, so one subtraction brings the number into range.
        if (slot_ >= sizes.slots) slot_ = static_cast<uint16_t>(slot_ - sizes.slots);
        check_ = static_cast<uint8_t>(hash.h & 0xFF);
        // Next adds twice the check byte before each use, so the steps are 3 + check, 3 + 3 *
        // check and so on. A check byte of 5 gives 8, 18, 28; the 16-bit wrap of the negative
        // start cancels out.
        step_ = static_cast<uint16_t>(3 - check_);
    }
    uint8_t check() const { return check_; }
    // The next slot to examine; false after the probe limit.
    bool Next(uint16_t* slot) {
        if (probes_ >= sizes_.max_probes || sizes_.slots == 0) return false;
        ++probes_;
        uint16_t s = slot_;
        step_ = static_cast<uint16_t>(step_ + 2 * check_);
        uint16_t next = static_cast<uint16_t>((s + step_) & sizes_.slot_mask);
        if (next >= sizes_.slots) next = static_cast<uint16_t>(next - sizes_.slots);
        // A step that leads back to the same slot would waste a probe, so a neighbour is taken
        // instead. With a single slot the neighbour does not exist and the next line returns to 0.
        if (next == s) next = s == 0 ? 1 : static_cast<uint16_t>(s - 1);
        if (next >= sizes_.slots) next = 0;
        slot_ = next;
        *slot = s;
        return true;
    }

  private:
    const Sizes& sizes_;
    uint16_t slot_ = 0;
    uint16_t step_ = 0;
    uint8_t check_ = 0;
    uint16_t probes_ = 0;
};

// Texts compare equal when every byte agrees with bit 0x20 set.
bool SameLetters(const uint8_t* a, int a_length, const uint8_t* b, int b_length) {
    if (a_length != b_length) return false;
    for (int i = 0; i < a_length; ++i)
        if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
    return true;
}

// Counts up to the NUL, the end of the area or kMaxWord + 1 characters, whichever comes first. The
// flag byte before the text and the NUL after it are not counted, so callers advance by the length
// plus 2.
int EntryLength(const uint8_t* word, const uint8_t* end) {
    int n = 0;
    while (word + n < end && word[n] != 0 && n < kMaxWord + 1)
        ++n;
    return n;
}

// The characters of an entry's text that are its word: all of them, or those before the marker
// code when the entries carry optional parts.
int WordPart(const UserDictState* s, const uint8_t* text, int length) {
    // With marker code 3 and optional parts switched on, the bytes "teh", 3, "the" have a word
    // part of 3 characters. Only that part is hashed and compared.
    if (s->optional_flag == 0) return length;
    for (int i = 0; i < length; ++i)
        if (text[i] == s->marker_code) return i;
    return length;
}

struct Folded {
    uint8_t text[kMaxWord + 1];
    int length;
};

// The caller must keep length within kMaxWord, or the text and its NUL overrun the array.
Folded Fold(const uint8_t* word, int length, const uint32_t* classes) {
    Folded f;
    f.length = length;
    FoldLower(word, length, f.text, classes);
    f.text[length] = 0;
    return f;
}

// Copies the table's counts into the state, where callers read them; it has to follow a change to
// the entries.
void Refresh(UserDictState* s) {
    HashTable* t = s->table;
    s->entry_count = t->entry_count;
    s->free_entries = t->sizes.max_entries - t->entry_count;
    s->free_text = static_cast<int32_t>(t->sizes.text_limit) - t->used_text;
}

void ReleaseTable(UserDictState* s) {
    HashTable* t = s->table;
    if (t == nullptr) return;
    // The areas go before the table because their pointers live in it. Open also comes here with a
    // table whose areas were not all allocated.
    BlockFree(t->items);
    BlockFree(t->checks);
    BlockFree(t->text);
    DeleteBlock(t);
    s->table = nullptr;
    s->open = 0;
}

// Sets every slot empty and places every entry of the text area in the first empty slot of its
// probe sequence. False when one finds none within the probe limit.
bool RebuildIndex(UserDictState* s) {
    HashTable* t = s->table;
    for (uint16_t i = 0; i < t->sizes.slots; ++i)
        t->items[i] = kEmptySlot;
    std::memset(t->checks, 0, t->sizes.check_size);
    const uint8_t* end = t->text + t->used_text;
    bool all = true;
    for (int32_t at = 0; at < t->used_text;) {
        const uint8_t* word = t->text + at + 1;
        int length = EntryLength(word, end);
        int key = WordPart(s, word, length);
        Folded f = Fold(word, key > kMaxWord ? kMaxWord : key, s->classes);
        // The hash must cover the same folded word part as in Lookup and Add, or rebuilt entries
        // could no longer be found.
        ProbeSequence probe(t->sizes, HashText(f.text, f.length));
        uint16_t slot;
        bool placed = false;
        while (probe.Next(&slot)) {
            if (t->items[slot] == kEmptySlot) {
                t->items[slot] = at;
                t->checks[slot] = probe.check();
                placed = true;
                break;
            }
        }
        // The walk goes on after a failure, so the remaining entries are still indexed.
        if (!placed) all = false;
        // The flag byte and the NUL add 2: "cat" at offset 0 takes 5 bytes and the next entry
        // starts at 5.
        at += length + 2;
    }
    return all;
}

// Yes means the new size is in place, No that the block still has its old size and contents, and
// Lost that the contents could not be brought back.
enum class Resized { Yes, No, Lost };

// Gives a block a new size, keeping its contents (added space zero-filled). When memory is
// short the contents wait in a spill file while the old block is released.
Resized ResizeBlock(uint8_t** block, size_t old_size, size_t new_size, UserDictState* s) {
    size_t keep = old_size < new_size ? old_size : new_size;
    // The direct way needs room for both blocks at once; the spill file is used only when that
    // fails.
    if (auto* p = static_cast<uint8_t*>(BlockAlloc(new_size))) {
        if (keep > 0) std::memcpy(p, *block, keep);
        BlockFree(*block);
        *block = p;
        return Resized::Yes;
    }
    char* path = s->table->spill_path;
    // The whole old block is written, even when shrinking needs less of it, so that the old size
    // can still be restored below.
    if (!SpillOut(s->spill_directory, *block, old_size, path, sizeof s->table->spill_path))
        return Resized::No;
    // The old block may go only now that the file holds its contents.
    BlockFree(*block);
    *block = nullptr;
    if (auto* p = static_cast<uint8_t*>(BlockAlloc(new_size))) {
        *block = p;
        return SpillBack(path, p, keep) ? Resized::Yes : Resized::Lost;
    }
    if (auto* p = static_cast<uint8_t*>(BlockAlloc(old_size))) {
        *block = p;
        return SpillBack(path, p, old_size) ? Resized::No : Resized::Lost;
    }
    // Neither size could be allocated: the block pointer stays null, and Enlarge then releases the
    // whole table.
    SpillDiscard(path);
    return Resized::Lost;
}

// Grows the dictionary by its growth step: 0, kCannotEnlarge or kContentsLost.
int32_t Enlarge(UserDictState* s) {
    HashTable* t = s->table;
    // The table's own budget, not the state's size field, says how big the areas are.
    int64_t budget = static_cast<int64_t>(t->budget) + s->growth;
    // A growth step of zero or less, or one that leaves the permitted range, is refused before
    // anything is touched.
    if (budget < kMinBudget || budget > kMaxBudget || budget <= t->budget) return kCannotEnlarge;
    const Sizes old = t->sizes;
    const Sizes grown = SizesFor(static_cast<int32_t>(budget));
    if (grown.text_size < t->used_text) return kCannotEnlarge;

    auto** items = reinterpret_cast<uint8_t**>(&t->items);
    uint8_t** areas[3] = {items, &t->checks, &t->text};
    size_t old_sizes[3] = {old.items_size, old.check_size, static_cast<size_t>(old.text_size)};
    size_t new_sizes[3] = {grown.items_size, grown.check_size,
                           static_cast<size_t>(grown.text_size)};
    // The areas change one by one while the table keeps its old sizes, so a failure part way must
    // undo the earlier ones. If that fails too, areas and sizes no longer agree and the table is
    // released.
    for (int a = 0; a < 3; ++a) {
        Resized r = ResizeBlock(areas[a], old_sizes[a], new_sizes[a], s);
        if (r == Resized::Yes) continue;
        bool lost = r == Resized::Lost;
        // Put the areas already resized back to their old sizes.
        for (int b = a - 1; b >= 0 && !lost; --b)
            if (ResizeBlock(areas[b], new_sizes[b], old_sizes[b], s) != Resized::Yes) lost = true;
        if (lost) {
            ReleaseTable(s);
            return kContentsLost;
        }
        return kCannotEnlarge;
    }
    t->sizes = grown;
    t->budget = static_cast<int32_t>(budget);
    s->size = t->budget;
    // An entry's slots depend on the slot count and mask, so the old index is useless at the new
    // size.
    if (!RebuildIndex(s)) return kContentsLost;
    return 0;
}

// The lookup of the word in the state, filling its match list.
bool Lookup(UserDictState* s, const uint8_t* word, int length, uint8_t language,
            int16_t* found_slot, int16_t* free_slot) {
    HashTable* t = s->table;
    s->match_count = 0;
    s->found_slot = -1;
    *found_slot = -1;
    *free_slot = -1;
    // The optional parts are cut off first, so hash, capitalisation and comparison see the bare
    // word.
    length = WordPart(s, word, length);
    Folded f = Fold(word, length, s->classes);
    s->caps = CapitalisationOf(word, length, s->classes);
    ProbeSequence probe(t->sizes, HashText(f.text, f.length));
    const uint8_t* end = t->text + t->used_text;
    uint16_t slot;
    while (probe.Next(&slot)) {
        int32_t item = t->items[slot];
        // Add uses the first free slot of a sequence, so no entry of this sequence lies beyond an
        // empty one and the search can stop.
        if (item == kEmptySlot) {
            if (*free_slot < 0) *free_slot = static_cast<int16_t>(slot);
            break;
        }
        // A deleted slot can be reused, but matching entries may lie further on, so the search
        // continues.
        if (item == kDeletedSlot) {
            if (*free_slot < 0) *free_slot = static_cast<int16_t>(slot);
            continue;
        }
        // The check byte rules out most other words without reading their text.
        if (item < 0 || item >= t->used_text || t->checks[slot] != probe.check()) continue;
        const uint8_t flag = t->text[item];
        const uint8_t entry_language = flag & 0x1F;
        // The low five bits of the flag hold the language; 0 fits every language.
        if (entry_language != 0 && entry_language != language) continue;
        const uint8_t* entry = t->text + item + 1;
        int entry_length = EntryLength(entry, end);
        int key = WordPart(s, entry, entry_length);
        if (!SameLetters(entry, key, word, length)) continue;
        UserMatch& m = s->matches[s->match_count++];
        m = UserMatch{};
        m.caps = CapitalisationOf(entry, key, s->classes);
        m.language = entry_language;
        if (key < entry_length) {
            // The optional parts after the marker.
            int rest = key + 1;
            // After the marker, the bytes "teh", 3, "the" give the replacement "the" at offset 4
            // of the entry. A marker with nothing behind it, or a second marker straight after it,
            // marks the word as excluded; text behind the second marker is still recorded as a
            // replacement.
            m.excluded = rest == entry_length || entry[rest] == s->marker_code;
            if (rest < entry_length && entry[rest] == s->marker_code) ++rest;
            if (rest < entry_length && entry_length - rest <= kMaxWord) {
                // The replacement is kept as an offset into the text area, which stays right when
                // growth moves that area.
                m.replacement = static_cast<int32_t>(entry - t->text) + rest;
                m.replacement_length = static_cast<uint8_t>(entry_length - rest);
            }
        }
        // Only an entry with the same capitalisation counts as found. "Polish" is therefore listed
        // as a match for "polish", yet does not stop Add from storing "polish" as well.
        if (m.caps == s->caps) {
            *found_slot = static_cast<int16_t>(slot);
            s->found_slot = slot;
        }
        // This keeps the match list within its array, but it can end the search before a free slot
        // has been seen.
        if (s->match_count >= kMaxMatches) break;
    }
    return s->match_count > 0;
}

int32_t Open(UserDictState* s) {
    if (s->open != 0) return kOpenState;
    if (s->size < kMinBudget || s->size > kMaxBudget) return kOpenState;
    if (s->growth == 0) s->growth = kDefaultGrowth;
    auto* t = NewBlock<HashTable>();
    if (t == nullptr) return kOpenState;
    t->budget = s->size;
    t->sizes = SizesFor(s->size);
    t->items = static_cast<int32_t*>(BlockAlloc(t->sizes.items_size));
    t->checks = static_cast<uint8_t*>(BlockAlloc(t->sizes.check_size));
    t->text = static_cast<uint8_t*>(BlockAlloc(static_cast<size_t>(t->sizes.text_size)));
    // The table is attached before its areas are checked, so that ReleaseTable can free whatever
    // was allocated.
    s->table = t;
    if (t->items == nullptr || t->checks == nullptr || t->text == nullptr) {
        ReleaseTable(s);
        return kOpenState;
    }
    // The check bytes need no setting here, since they are read only for slots that hold an entry.
    for (uint16_t i = 0; i < t->sizes.slots; ++i)
        t->items[i] = kEmptySlot;
    if (s->marker_code == 0) s->marker_code = 3;
    s->open = 1;
    Refresh(s);
    return 0;
}

int32_t Add(UserDictState* s) {
    HashTable* t = s->table;
    if (t->reading != 0) return kReading;
    const int length = s->word_length;
    if (length < 1 || length > kMaxWord) return kBadLength;
    // An entry takes its text plus 2 bytes. Growth is requested even when the entry would fill the
    // area exactly.
    if (t->entry_count >= t->sizes.max_entries ||
        static_cast<uint32_t>(t->used_text + length + 2) >= t->sizes.text_limit) {
        if (int32_t r = Enlarge(s)) return r;
        t = s->table;
    }
    int16_t found;
    int16_t free_slot;
    // Each turn returns, finds a free slot or enlarges the dictionary. Enlarge refuses to pass the
    // largest budget, so the loop ends.
    for (;;) {
        Lookup(s, s->word, length, s->language, &found, &free_slot);
        if (found >= 0) return kAlreadyPresent;
        // This test must precede the one for a free slot: a full match list may come without one,
        // and enlarging would not shorten the list.
        if (s->match_count >= kMaxMatches) return kTenAlready;
        if (free_slot >= 0) break;
        if (int32_t r = Enlarge(s)) return r;
        t = s->table;
    }
    // Enlarging changed nothing about room: it is checked again for a word that needed it.
    if (t->entry_count >= t->sizes.max_entries ||
        static_cast<uint32_t>(t->used_text + length + 2) > t->sizes.text_limit)
        return kCannotEnlarge;
    Folded f = Fold(s->word, WordPart(s, s->word, length), s->classes);
    TextHash hash = HashText(f.text, f.length);
    // The slot takes the offset before used_text advances, and the check byte must equal the one
    // Lookup derived for this probe sequence.
    t->items[free_slot] = t->used_text;
    t->checks[free_slot] = static_cast<uint8_t>(hash.h & 0xFF);
    uint8_t* out = t->text + t->used_text;
    out[0] = static_cast<uint8_t>(0x80 | (s->language & 0x1F));
    std::memcpy(out + 1, s->word, static_cast<size_t>(length));
    out[length + 1] = 0;
    t->used_text += length + 2;
    ++t->entry_count;
    Refresh(s);
    return kAdded;
}

int CompareEntries(const uint8_t* text, int32_t a, int32_t b, const uint8_t* end) {
    const uint8_t* x = text + a + 1;
    const uint8_t* y = text + b + 1;
    for (;;) {
        // Setting bit 0x20 makes capitals and small letters equal. It would also turn the closing
        // NUL into a space, so the end is set back to 0 and "car" sorts before "cart". Otherwise
        // byte values decide, which puts 0xE9 after z.
        int cx = x < end ? (*x | 0x20) : 0x20;
        int cy = y < end ? (*y | 0x20) : 0x20;
        if (x >= end || *x == 0) cx = 0;
        if (y >= end || *y == 0) cy = 0;
        if (cx != cy) return cx - cy;
        if (cx == 0) return 0;
        ++x;
        ++y;
    }
}

int32_t StartRead(UserDictState* s) {
    HashTable* t = s->table;
    if (t->reading != 0) return kReading;
    const int32_t count = t->entry_count;
    if (s->read_limit > count || (s->read_limit & 0x8000) != 0 || s->read_limit < 0)
        return kBadReadSettings;
    int32_t position;
    if (s->read_direction == kForward)
        position = 0;
    else if (s->read_direction == kBackward)
        position = count - 1;
    else
        return kBadReadSettings;
    if (s->read_order != kOrderSorted && s->read_order != kOrderStorage) return kBadReadSettings;
    // The index gives way to the reading order.
    int32_t n = 0;
    const uint8_t* end = t->text + t->used_text;
    // The offsets fit into the index because SizesFor allows at most three entries for every four
    // slots.
    for (int32_t at = 0; at < t->used_text && n < count;) {
        t->items[n++] = at;
        at += EntryLength(t->text + at + 1, end) + 2;
    }
    if (s->read_order == kOrderSorted) {
        // A Shell sort works inside the index and needs no further memory. Entries that differ
        // only in capitals may change their storage order.
        for (int32_t gap = n / 2; gap > 0; gap /= 2) {
            for (int32_t i = gap; i < n; ++i) {
                int32_t v = t->items[i];
                int32_t j = i;
                while (j >= gap && CompareEntries(t->text, t->items[j - gap], v, end) > 0) {
                    t->items[j] = t->items[j - gap];
                    j -= gap;
                }
                t->items[j] = v;
            }
        }
    }
    t->read_position = static_cast<int16_t>(position);
    t->reading = 1;
    t->delivered = 0;
    return 0;
}

int32_t NextWord(UserDictState* s) {
    HashTable* t = s->table;
    if (t->reading == 0) return kNotReading;
    if (t->delivered >= s->read_limit || t->read_position < 0 ||
        t->read_position >= t->entry_count) {
        // Only this step restores the hash index. A reader that stops early leaves the dictionary
        // refusing Add; with a limit of 5, the sixth call is the one that ends the reading.
        RebuildIndex(s);
        t->reading = 0;
        return kEndOfList;
    }
    int32_t at = t->items[t->read_position];
    const uint8_t* word = t->text + at + 1;
    int length = EntryLength(word, t->text + t->used_text);
    // EntryLength can return one more than kMaxWord, which would leave no room for the NUL.
    if (length > kMaxWord) length = kMaxWord;
    std::memcpy(s->delivered, word, static_cast<size_t>(length));
    s->delivered[length] = 0;
    s->delivered_language = t->text[at] & 0x1F;
    t->read_position =
        static_cast<int16_t>(t->read_position + (s->read_direction == kBackward ? -1 : 1));
    ++t->delivered;
    return 0;
}

int32_t Run(UserDictState* s) {
    if (s->command != kOpen && (s->open == 0 || s->table == nullptr)) return kOpenState;
    switch (s->command) {
        case kOpen:
            return Open(s);
        case kAdd:
            return Add(s);
        case kClose:
            ReleaseTable(s);
            return 0;
        case kStartRead:
            return StartRead(s);
        case kNextWord:
            return NextWord(s);
        default:
            return kUnknownCommand;
    }
}

}  // namespace

Sizes SizesFor(int32_t budget) {
    Sizes z;
    // The budget is shared out as 64 parts slots, 16 parts check bytes and 99 parts text, out of
    // 179. A budget of 17900 gives d = 3200, 1600 slots in 6400 bytes, 1600 check bytes, 9900
    // bytes of text and at most 1200 entries; the 60 probes computed are cut to 32.
    auto d = static_cast<uint16_t>((32LL * budget) / 179);
    z.slots = static_cast<uint16_t>(d / 2);
    z.items_size = static_cast<uint16_t>(4 * z.slots);
    z.check_size = z.slots;
    z.text_size = static_cast<int32_t>((99LL * budget) / 179);
    z.text_limit = static_cast<uint32_t>(z.text_size);
    z.max_entries = static_cast<uint16_t>(3 * (d / 8));
    int probes = d / 64 + 10;
    z.max_probes = static_cast<uint16_t>(probes > 32 ? 32 : probes);
    uint16_t power = 1;
    // The mask comes from the largest power of two within the slot count: 1600 slots give 1024 and
    // the mask 2047. It reaches every slot, and a masked 2000 becomes slot 400 after one
    // subtraction.
    while (power * 2u <= z.slots)
        power = static_cast<uint16_t>(power * 2);
    z.slot_mask = static_cast<uint16_t>(2 * power - 1);
    return z;
}

int32_t UserDictCall(const uint8_t* word, int length, uint8_t language, UserDictState* state) {
    if (state == nullptr) return 8;
    // The command works on this copy, but the table behind it is shared, so changes to the entries
    // take effect at once. When no copy can be made, the caller's status and detail stay as they
    // were.
    auto* copy = NewBlock<UserDictState>();
    if (copy == nullptr) return 8;
    *copy = *state;
    UserDictState* s = copy;
    s->status = 0;
    s->detail = 0;
    // Languages end at 31 because an entry's flag byte has five bits for them.
    const uint32_t* classes = language <= 31 ? charset::ClassTableFor(language) : nullptr;
    if (length < 0 || length > kMaxWord) {
        s->detail = kBadLength;
    } else if (classes == nullptr) {
        s->detail = kBadLanguage;
    } else {
        // Entries end with NUL in the text area: a word ends at its first NUL.
        if (length > 0 && word != nullptr)
            length = static_cast<int>(
                strnlen(reinterpret_cast<const char*>(word), static_cast<size_t>(length)));
        if (length > 0) std::memcpy(s->word, word, static_cast<size_t>(length));
        s->word[length] = 0;
        s->word_length = length;
        s->language = language;
        s->classes = classes;
        s->detail = Run(s);
    }
    // The codes 0 and kAdded count as success. The copy goes back after failures too, so the
    // caller finds the reason in detail.
    s->status = (s->detail == 0 || s->detail == kAdded) ? 0 : 8;
    *state = *copy;
    DeleteBlock(copy);
    return state->status;
}

int32_t UserDictLookup(UserDictState* state, const uint8_t* word, int length, uint8_t language,
                       int16_t* found_slot, int16_t* free_slot) {
    int16_t found = -1;
    int16_t free_one = -1;
    bool matched = false;
    // The search needs the class table that an earlier UserDictCall left in the state. When a
    // precondition fails, the state's previous match list stays untouched, so the return value
    // must be checked before reading it.
    if (state != nullptr && state->open != 0 && state->table != nullptr && length > 0 &&
        length <= kMaxWord && state->classes != nullptr)
        matched = Lookup(state, word, length, language, &found, &free_one);
    if (found_slot != nullptr) *found_slot = found;
    if (free_slot != nullptr) *free_slot = free_one;
    return matched ? 0 : 8;
}

}  // namespace spell::user
