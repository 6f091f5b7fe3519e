/*
 * Finds a word in a dictionary file whose sorted entries lie in fixed-size blocks, and decides
 * whether an entry counts for the active dialect and the word's capitalisation. A lookup narrows
 * the blocks by a short key, then walks the candidates through a single block buffer, decoding the
 * flag bytes of the records it reads. Buffer and results live in the caller's WalkState, so the
 * next walk overwrites them. The walk relies on byte order within and across blocks: it stops at
 * the first word above the target.
 */
#include "dictionary/lookup.h"

#include <cstring>

#include "platform/files.h"

namespace spell::dict {
namespace {

// Byte comparison of a decoded word with the target: <0, 0 or >0.
int CompareWords(const uint8_t* word, int word_length, const uint8_t* target, int length) {
    // Only the common length is compared; on a tie the shorter word sorts first, so "cat" against
    // "cats" gives 3 - 4 = -1.
    int n = word_length < length ? word_length : length;
    int c = std::memcmp(word, target, static_cast<size_t>(n));
    if (c != 0) return c;
    return word_length - length;
}

// A match beyond kMaxMatches is dropped without a sign to the caller.
void AddMatch(WalkState* ws, const Record& r, const EntryFlags& f) {
    if (ws->match_count >= kMaxMatches) return;
    Match& m = ws->matches[ws->match_count++];
    m.caps = r.caps;
    m.lookup_flags = f.lookup_flags;
    m.attributes = f.attributes;
    m.option = f.option;
    m.clitic = f.clitic;
}

}  // namespace

// Flag bytes are told apart by position: clitic bytes first if the dictionary has that table, then
// entry or option bytes, and last the dialect byte.
EntryFlags DecodeEntryFlags(const Record& r, const DictionaryInfo& info, uint16_t dialect_flags,
                            bool verification, const Capitalisation& written) {
    EntryFlags e;
    const int engine = info.engine_code;
    const bool clitics = info.HasTable(kClitics);
    const bool entry_table = info.HasTable(kEntryFlags);
    bool first_entry_byte = true;
    bool clitic_taken = false;
    for (int i = 0; i < r.flag_count; ++i) {
        const uint8_t f = r.flags[i];
        const int k = r.flag_count - i;  // flag bytes still to come, this one included
        if (k == 1) break;
        if (clitics && !clitic_taken) {
            // For engine 5 the last two bytes are clitic and dialect, and anything before them is
            // the elision: bytes a, b, c give elision a and clitic b.
            if (engine == 5 && k > 2) {
                e.elision = f;
            } else {
                e.clitic = f;
                clitic_taken = true;
            }
            continue;
        }
        if (entry_table) {
            // The first entry byte holds lookup flags in its high half and attribute bits 8 to 11
            // in its low half; later bytes fill attribute bits 0 to 7. For engine 6, 0x93 and 0x05
            // give lookup flags 0x24 and attributes 0x305.
            if (first_entry_byte) {
                first_entry_byte = false;
                if (f & 0x80) e.lookup_flags |= engine == 6 ? 0x20 : engine == 11 ? 0x80 : 0;
                if (f & 0x10) e.lookup_flags |= 0x04;
                if (f & 0x40) {
                    if (engine == 6)
                        e.lookup_flags |=
                            (written.type == kCapsLower || written.type == kCapsAll) ? 0x10 : 0x01;
                    else
                        e.lookup_flags |= 0x01;
                }
                if (f & 0x20) e.lookup_flags |= 0x08;
                e.attributes |= static_cast<uint32_t>(f & 0x0F) << 8;
            } else {
                e.attributes |= f;
            }
            continue;
        }
        if (engine == 16 || engine == 2) e.option = f;
        if (engine == 1) e.option = f & 1;
    }
    if (r.flag_count == 0) return e;  // an entry without flag bytes counts in every dialect

    const uint8_t v = r.flags[r.flag_count - 1];
    e.variant = v;
    const uint32_t s = v & dialect_flags;
    if (s == 0) e.counts = false;
    if (engine == 16) {
        if ((e.option & 0x20) && !verification) e.counts = false;
        // Engine 16 tests the halves separately: a high bit must be shared, and a low bit too if
        // the entry has any. Entry 0x31 counts under dialect 0x11 but not under 0x12, which shares
        // only 0x10.
        if ((s & 0xF0) == 0) e.counts = false;
        if ((v & 0x0F) != 0 && (s & 0x0F) == 0) e.counts = false;
    } else if ((v & 0x3F) == 0x20 && !verification) {
        e.counts = false;
    }
    if (entry_table) {
        const int low = v & 0x3F;
        const int part = v & 0x1F;
        // 0x3F is tested first, or it would pass for a split at position 31. Otherwise bit 0x20
        // gives the low five bits their meaning: 0x65 is a split at 5, 0x45 is compound class 5.
        if (low == 0x3F) {
            e.lookup_flags |= 0x400;
        } else if ((v & 0x20) && part != 0) {
            if (!(e.lookup_flags & 0x20)) e.lookup_flags |= 0x40;
            if (!verification) e.counts = false;
            e.split_position = part;
        } else if (!(v & 0x20) && part != 0) {
            e.compound_class = static_cast<uint8_t>(part);
        }
    }
    return e;
}

int FindKeyRange(const uint8_t* text, int length, const DictionaryInfo& info, int* more) {
    const int key_length = info.header.key_length;
    uint8_t key[4] = {' ', ' ', ' ', ' '};
    for (int i = 0; i < key_length && i < length; ++i)
        key[i] = text[i];
    const int count = info.header.block_count;
    auto compare = [&](int block) {
        return std::memcmp(key, info.Key(block), static_cast<size_t>(key_length));
    };
    int low = 0;
    int high = count;
    int found = -1;
    // Without an exact hit this ends at the last block whose key is below the word's, or at block
    // 0. With keys "aaa", "cat", "dog" and the word "cow", low ends at 1 and high at 2.
    while (high - low > 1) {
        int middle = (low + high) / 2;
        int c = compare(middle);
        if (c < 0) {
            high = middle;
        } else if (c > 0) {
            low = middle;
        } else {
            found = middle;
            break;
        }
    }
    if (found < 0) found = low;
    // The hit may lie inside a run of equal keys, so the range grows both ways. For "cat" in
    // "aaa", "cat", "cat", "dog" the hit is block 2, start becomes 0 and *more 2.
    int start = found;
    int n = 0;
    if (count > 0 && start != 0) {
        // A word with this key may end the block before a run of equal keys.
        while (start > 0 && compare(start) == 0) {
            --start;
            ++n;
        }
    }
    for (int next = found + 1; next < count && compare(next) == 0; ++next)
        ++n;
    *more = n;
    return start;
}

bool LoadBlock(const DictionaryInfo& info, int block, WalkState* ws) {
    // The buffer is known by block number alone, so a walk state must not pass to another
    // dictionary with current_block still set.
    if (block == ws->current_block) return true;
    // Cleared before anything can fail: a short read may have overwritten the buffer, and the old
    // number would then vouch for wrong contents.
    ws->current_block = -1;
    if (block < 0 || block >= info.header.block_count || info.file < 0) return false;
    const uint32_t size = info.header.block_size;
    if (ws->block.size() != size && !ws->block.Allocate(size)) return false;
    const int64_t at = kBlockBase + static_cast<int64_t>(block) * size;
    if (plat::llseek(info.file, at, 0) != at) return false;
    if (plat::lread(info.file, ws->block.data(), static_cast<int32_t>(size)) !=
        static_cast<int32_t>(size))
        return false;
    ws->current_block = block;
    ++ws->blocks_read;
    return true;
}

int WalkForWord(const uint8_t* target, int length, const Capitalisation& written, int first,
                int more, const DictionaryInfo& info, WalkState* ws) {
    ws->match_count = 0;
    ws->lookup_flags = 0;
    if (length <= 0) return 11;
    const uint32_t size = info.header.block_size;
    const bool indexed = info.header.version >= kIndexedVersion;
    const int compare_count = length < 4 ? length : 4;

    // With several candidates, only the first word of each block after the first is looked at
    // until one is not below the target; then the walk goes back a block. For first = 4 and more =
    // 2 it probes 5, then 6, and may return to read 5 and 6.
    bool probing = more > 0;
    int block = probing ? first + 1 : first;
    int left = probing ? more - 1 : more;
    bool have_fallback = false;
    Match fallback;

    for (;;) {
        // This gives 11 even if an earlier block gave matches, so callers must go by the result,
        // not by match_count.
        if (!LoadBlock(info, block, ws)) return 11;
        const uint8_t* data = ws->block.data();
        uint32_t usable = indexed ? size - 1 : size;
        BlockReader reader(info, data, usable);
        // An indexed block ends in a depth byte, with three-byte entries running downwards before
        // it. In a block of 1024 bytes the depth is at 1023 and the first entry at 1022, 1021 and
        // 1020.
        int depth = indexed ? data[size - 1] : 0;
        uint32_t next_entry = size >= 2 ? size - 2 : 0;  // the skip byte of the next entry
        bool index_live = indexed && size >= 4;
        bool first_record = true;
        bool restart = false;
        bool next_block = false;
        bool past = false;
        Record r;
        while (reader.ReadWord(&r)) {
            if (probing && first_record) {
                first_record = false;
                if (CompareWords(r.word, r.length, target, length) >= 0) {
                    // The word lies in this block or ends the one before it.
                    probing = false;
                    restart = true;
                    break;
                }
                if (left > 0) {
                    next_block = true;
                    break;
                }
                probing = false;
            }
            first_record = false;
            if (CompareWords(r.word, r.length, target, length) > 0) {
                // Sorted blocks hold nothing equal to the target after this word.
                past = true;
                break;
            }

            if (index_live && r.kept < depth) {
                // A record that starts a new run of first characters: the index tells where the
                // next run starts.
                if (next_entry < 2 || next_entry - 2 < reader.bit_position() / 8) {
                    index_live = false;
                } else {
                    const uint8_t s = data[next_entry];
                    const uint8_t lo = data[next_entry - 1];
                    const uint8_t hi = data[next_entry - 2];
                    // Positions count codes from 1, and 0 means no later run. With lo 0x2C and hi
                    // 0x05 the position is 256 + 44 = 300, which is bit 299 * 5 = 1495 for
                    // five-bit codes.
                    const uint32_t position = (hi & 3u) * 256u + lo;
                    const bool differs =
                        std::memcmp(r.word, target, static_cast<size_t>(compare_count)) != 0 ||
                        r.length < compare_count;
                    if (differs) {
                        if (position == 0 || s == 0) break;  // no later run: not here
                        // Taking an entry also shortens the reader's range by three bytes, which
                        // keeps those index bytes from being read as records.
                        next_entry -= 3;
                        usable -= 3;
                        reader.SetUsable(usable);
                        if (!reader.JumpTo((position - 1) * info.header.bits_per_code, s - 1u,
                                           hi >> 2, r))
                            break;
                        continue;
                    }
                    if (position == 0 || s == 0) {
                        index_live = false;
                    } else {
                        // The target's run is read in place, but its entry is used up too, so that
                        // the index stays in step with the runs.
                        next_entry -= 3;
                        usable -= 3;
                        reader.SetUsable(usable);
                    }
                }
            }
            if (!reader.ReadFlags(&r)) break;
            EntryFlags f = DecodeEntryFlags(r, info, ws->dialect_flags, true, written);
            ws->variant = f.variant;
            if (!f.counts || r.length != length ||
                std::memcmp(r.word, target, static_cast<size_t>(length)) != 0)
                continue;
            // Position 5 becomes mask index 4. An entry without a split leaves the mask as it was.
            if (f.split_position > 0) {
                ws->split_mask.words[0] = 0;
                ws->split_mask.Set(f.split_position - 1);
            }
            if (r.caps == written) {
                ws->match_count = 0;
                AddMatch(ws, r, f);
                ws->lookup_flags = f.lookup_flags;
                return 10;
            }
            // Held back rather than listed, since an entry with the exact capitalisation may still
            // follow; only the first is kept.
            if (r.caps.type == kCapsLower && (f.lookup_flags & 0x20)) {
                if (!have_fallback) {
                    have_fallback = true;
                    fallback.caps = r.caps;
                    fallback.lookup_flags = f.lookup_flags;
                    fallback.attributes = f.attributes;
                    fallback.option = f.option;
                    fallback.clitic = f.clitic;
                }
                continue;
            }
            // The held entry wins over an equal one in another capitalisation, unless work flag
            // 0x40 is set; then the other is listed and the held one serves only if the list stays
            // empty.
            if (have_fallback && !(ws->work_flags & 0x40)) {
                ws->matches[0] = fallback;
                ws->match_count = 1;
                ws->lookup_flags = 0x20;
                return 10;
            }
            AddMatch(ws, r, f);
        }
        if (past) break;
        if (restart) {
            // One block back, with one more allowed after it, because the target may also open the
            // block just probed.
            block -= 1;
            left = 1;
            continue;
        }
        if (next_block || left > 0) {
            ++block;
            --left;
            continue;
        }
        break;
    }
    if (ws->match_count == 0 && have_fallback) {
        ws->matches[0] = fallback;
        ws->match_count = 1;
        ws->lookup_flags = 0x20;
        return 10;
    }
    if (ws->match_count > 0) {
        ws->lookup_flags = ws->matches[0].lookup_flags;
        return 10;
    }
    return 11;
}

int LookupMain(const uint8_t* target, int length, const Capitalisation& written,
               const DictionaryInfo& info, WalkState* ws) {
    // Cleared before the early return, so a refused word does not show the previous word's
    // matches.
    ws->match_count = 0;
    ws->lookup_flags = 0;
    if (length <= 0 || length > info.header.longest_word || info.header.block_count == 0) return 11;
    int more = 0;
    int first = FindKeyRange(target, length, info, &more);
    return WalkForWord(target, length, written, first, more, info, ws);
}

}  // namespace spell::dict
