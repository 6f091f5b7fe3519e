#include "dictionary_writer.h"

#include <algorithm>

#include "charset/tables.h"
#include "codebook.h"
#include "dictionary/short_words.h"

namespace mkdict {
namespace {

constexpr int kIndexDepth = 4;  // first characters shared by a run of records
constexpr int kKeyLength = 4;
constexpr uint16_t kVersion = 6;

void Put16(std::string* s, size_t at, uint32_t v) {
    (*s)[at] = static_cast<char>((v >> 8) & 0xFF);
    (*s)[at + 1] = static_cast<char>(v & 0xFF);
}

// The header flags of a word's capitalisation.
uint8_t CapsFlags(uint8_t type) {
    switch (type) {
        case spell::kCapsInitial:
            return 0x80;
        case spell::kCapsAll:
            return 0xC0;
        case spell::kCapsMixed:
            return 0x40;
        default:
            return 0;
    }
}

// The option byte as a flag byte before the variant (English and Russian keep it whole, Czech
// its bit 0), or none.
int OptionByte(const Word& w, int engine_code) {
    if (w.option == 0) return -1;
    if (engine_code == 16 || engine_code == 2) return w.option;
    if (engine_code == 1) return (w.option & 1) != 0 ? 1 : -1;
    return -1;
}

// One word's record after the previous word of its block (null: the block's first), and the
// number of characters it keeps.
std::string MakeRecord(const Word& w, const Word* previous, uint8_t variant, int engine_code,
                       bool clitics, bool compounds, int* kept_out) {
    const uint8_t flags = CapsFlags(w.caps.type);
    const bool per_letter = (flags & 0x40) != 0;
    int previous_length = previous != nullptr ? static_cast<int>(previous->lower.size()) : 0;
    int capped = previous_length < 63 ? previous_length : 63;
    int kept = 0;
    if (previous != nullptr) {
        const int limit = std::min<int>(capped, static_cast<int>(w.lower.size()));
        // Kept characters agree in letter, and in capital too where the record keeps the
        // previous word's capitals.
        while (kept < limit && previous->lower[kept] == w.lower[kept] &&
               (!per_letter || previous->caps.mask.Has(kept) == w.caps.mask.Has(kept)))
            ++kept;
        // A record that starts a run of first characters is where the index jumps to: the
        // walk then knows only the run's first word, so such a record with per-letter capitals
        // keeps nothing.
        if (kept < kIndexDepth && per_letter) kept = 0;
    }
    const std::string& stored = per_letter ? w.engine : w.lower;
    std::string r;
    r.push_back(static_cast<char>(flags | (capped - kept)));
    r.append(stored, static_cast<size_t>(kept), std::string::npos);
    const int option = OptionByte(w, engine_code);
    if (compounds && (w.compound_first != 0 || w.compound_attr != (31 << 2))) {
        // With the entry flag table: the compound byte and the compound flags' low byte.
        r.push_back('\x03');
        r.push_back(static_cast<char>(w.compound_first));
        r.push_back(static_cast<char>(w.compound_attr));
    } else if (clitics && w.clitic != 0) {
        // With an elision and clitic table the first flag byte is the clitic byte.
        r.push_back('\x02');
        r.push_back(static_cast<char>(w.clitic));
    } else if (option >= 0) {
        r.push_back('\x02');
        r.push_back(static_cast<char>(option));
    } else {
        r.push_back('\x01');
    }
    // With the entry flag table the variant byte's low six bits also mark hyphenation forms:
    // 0x3F a word spelt otherwise when hyphenated, 0x20 + N the form hyphenated after N.
    uint8_t last = variant;
    if (compounds && w.respelt)
        last = static_cast<uint8_t>((variant & 0xC0) | 0x3F);
    else if (compounds && w.split != 0)
        last = static_cast<uint8_t>((variant & 0xC0) | 0x20 | w.split);
    r.push_back(static_cast<char>(last));
    *kept_out = kept;
    return r;
}

struct Block {
    std::vector<uint16_t> codes;
    std::vector<uint16_t> run_starts;  // code positions (1-based) of the records starting a run
    std::vector<uint8_t> run_kept;
    std::string key;
};

// Bits a block may fill with codes: the in-block index (its depth byte, an entry for every
// run but the first, a closing entry) and a code 0 after the data leave the rest.
long CapacityBits(int block_size, size_t entries) {
    return 8L * (block_size - 1 - 3 * static_cast<long>(entries + 1)) - kBitsPerCode;
}

void PackBlock(const Block& b, int block_size, std::string* out) {
    std::string bytes(static_cast<size_t>(block_size), '\0');
    uint32_t bit = 0;
    for (uint16_t code : b.codes) {
        for (int i = kBitsPerCode - 1; i >= 0; --i, ++bit)
            if ((code >> i) & 1)
                bytes[bit >> 3] = static_cast<char>(bytes[bit >> 3] | (0x80 >> (bit & 7)));
    }
    bytes[static_cast<size_t>(block_size) - 1] = static_cast<char>(kIndexDepth);
    size_t at = static_cast<size_t>(block_size) - 2;
    for (size_t i = 0; i < b.run_starts.size(); ++i, at -= 3) {
        uint16_t position = b.run_starts[i];
        bytes[at] = 1;  // records begin at a code: nothing to skip
        bytes[at - 1] = static_cast<char>(position & 0xFF);
        bytes[at - 2] = static_cast<char>((b.run_kept[i] << 2) | ((position >> 8) & 3));
    }
    out->append(bytes);
}

// The words that may stand twice in a row, in lower case, separated by single blanks.
bool RepeatableList(const std::vector<Word>& words, std::string* list, std::string* error) {
    for (const Word& w : words) {
        if (!w.repeatable) continue;
        if (!list->empty()) *list += ' ';
        *list += w.lower;
    }
    if (list->size() > 0xFFFF) {
        *error = "the repeatable words pass the 65535 bytes their list may have";
        return false;
    }
    return true;
}

// The short-word table: every word marked short that it can hold, each in the first free slot of
// its two (a word whose slots are taken is found in the blocks as before).
bool ShortWordTable(const std::vector<Word>& words, int engine_code, uint8_t variant,
                    std::string* table, std::string* error) {
    const bool english = engine_code == 16;
    std::vector<const Word*> marked;
    for (const Word& w : words) {
        if (!w.short_word || w.lower.size() > static_cast<size_t>(spell::dict::kShortWordLongest))
            continue;
        // The table holds a small or an initial capital only, the English extra bits only, the
        // dialects within 0xC0 only, and no Russian ё.
        if (w.caps.type != spell::kCapsLower && w.caps.type != spell::kCapsInitial) continue;
        if (english && (variant & 0x0F) != 0) continue;
        if (!english && (variant & 0xC0) == 0) continue;
        if (engine_code == 2 && w.option != 0) continue;
        marked.push_back(&w);
    }
    if (marked.empty()) return true;
    // A quarter full at most, so that most words find one of their two slots free.
    uint32_t n = 64;
    while (n < 4 * marked.size())
        n *= 2;
    if (3 * n > 0xFFFF) {
        *error = "too many short words: the table takes " + std::to_string(0x4000 / 4) + " at most";
        return false;
    }
    table->assign(3 * n, '\0');
    auto* lengths = reinterpret_cast<uint8_t*>(table->data());
    uint8_t* highs = lengths + n;
    uint8_t* lows = highs + n;
    const auto mask = static_cast<uint16_t>(n - 1);
    for (const Word* w : marked) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(w->lower.data());
        const spell::dict::WordKey key =
            spell::dict::KeyOf(bytes, static_cast<int>(w->lower.size()), mask);
        uint16_t slot = key.slot;
        for (int probe = 0; probe < spell::dict::kShortWordProbes; ++probe) {
            if (lengths[slot] == 0) {
                uint8_t a = static_cast<uint8_t>(w->lower.size());
                if (english)
                    a = static_cast<uint8_t>(a | ((w->option & 3) << 5));
                else
                    a = static_cast<uint8_t>(a | (variant & 0xC0));
                lengths[slot] = a;
                highs[slot] = static_cast<uint8_t>(
                    ((key.check >> 8) & 0x7F) |
                    (w->caps.type == spell::kCapsInitial ? spell::dict::kShortCapital : 0));
                lows[slot] = static_cast<uint8_t>(key.check & 0xFF);
                break;
            }
            slot = spell::dict::NextShortSlot(slot, key.check, mask);
        }
    }
    return true;
}

}  // namespace

int DefaultVariants(int engine_code) {
    switch (engine_code) {
        case 16:
            return 0xE0;
        case 6:
        case 11:
        case 12:
        case 13:
            return 0xC0;
        default:
            return 0x80;
    }
}

bool BuildDictionary(std::vector<Word> words, const CompileOptions& options, std::string* file,
                     CompileResult* result, std::string* error) {
    std::vector<Affix> affixes;
    std::string affix_table;
    if (!options.affixes.empty()) {
        if (!ReadAffixes(options.affixes, options.engine_code, &affixes, error) ||
            !BuildAffixTable(affixes, &affix_table, error))
            return false;
        if (options.derive_affixes) {
            const DeriveResult d = DeriveAffixes(affixes, options.engine_code, &words);
            result->derived_forms = d.forms;
            result->derived_stems = d.stems;
        }
    }
    const bool clitics = !affix_table.empty();
    CompoundSource compound_source;
    std::string entry_flags;
    if (!options.compounds.empty()) {
        if (!ReadCompoundSource(options.compounds, options.engine_code, &compound_source, error))
            return false;
        if (options.derive_compounds)
            result->derived_compounds = DeriveCompounds(compound_source, &words);
        // A beginning without a link group of its own takes its class's.
        for (Word& w : words) {
            if (!(w.compound_first & 0x10) || ((w.compound_attr >> 2) & 31) != 31) continue;
            const int group = compound_source.default_group[w.compound_first & 0x0F];
            w.compound_attr = static_cast<uint8_t>((w.compound_attr & 0x83) | (group << 2));
        }
        entry_flags = EntryFlagTable(words, options.engine_code);
    }
    const bool compounds = !entry_flags.empty();
    const auto variant = static_cast<uint8_t>(
        options.variants >= 0 ? options.variants : DefaultVariants(options.engine_code));
    const int block_size = options.block_size;

    // The codes, learnt from the records as they follow one another.
    std::vector<std::string> samples;
    samples.reserve(words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        int kept;
        samples.push_back(MakeRecord(words[i], i > 0 ? &words[i - 1] : nullptr, variant,
                                     options.engine_code, clitics, compounds, &kept));
    }
    Codebook book;
    book.Learn(samples);
    samples.clear();

    std::vector<Block> blocks;
    size_t longest = 0;
    const Word* previous = nullptr;
    for (const Word& w : words) {
        longest = std::max(longest, w.lower.size());
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (blocks.empty() || attempt == 1) {
                blocks.emplace_back();
                blocks.back().key = w.lower.substr(0, kKeyLength);
                blocks.back().key.resize(kKeyLength, ' ');
                previous = nullptr;
            }
            Block& b = blocks.back();
            int kept;
            std::string record =
                MakeRecord(w, previous, variant, options.engine_code, clitics, compounds, &kept);
            std::vector<uint16_t> codes = book.Encode(record);
            const bool starts_run = previous != nullptr && kept < kIndexDepth;
            const size_t entries = b.run_starts.size() + (starts_run ? 1 : 0);
            const long bits = static_cast<long>(b.codes.size() + codes.size()) * kBitsPerCode;
            if (previous != nullptr && bits > CapacityBits(block_size, entries)) continue;
            if (bits > CapacityBits(block_size, entries)) {
                *error = "a word's record does not fit a block";
                return false;
            }
            if (starts_run) {
                b.run_starts.push_back(static_cast<uint16_t>(b.codes.size() + 1));
                b.run_kept.push_back(static_cast<uint8_t>(kept));
            }
            b.codes.insert(b.codes.end(), codes.begin(), codes.end());
            previous = &w;
            break;
        }
    }
    if (blocks.empty()) {
        *error = "the list holds no word";
        return false;
    }
    if (blocks.size() * 4 > 0xFFFF || blocks.size() > 0x7FFF) {
        *error = "too many words for one dictionary: " + std::to_string(blocks.size()) +
                 " blocks, the format's 16-bit fields allow 16383";
        return false;
    }

    std::string code_table;
    std::string code_lengths;
    std::string pool;
    book.Tables(&code_table, &code_lengths, &pool);
    std::string repeatable;
    std::string short_words;
    if (!RepeatableList(words, &repeatable, error) ||
        !ShortWordTable(words, options.engine_code, variant, &short_words, error))
        return false;
    std::string keys;
    for (const Block& b : blocks)
        keys += b.key;
    SuggestionTables suggest;
    if (!BuildGenerator(words, &suggest.generator, &suggest.dropped_keys, error)) return false;
    if (!options.suggestion_dir.empty() &&
        !ReadSuggestionSources(options.suggestion_dir, options.engine_code, &suggest, error))
        return false;

    std::string header(1024, '\0');
    header[0] = 0x43;
    Put16(&header, 384, 6);
    Put16(&header, 386, static_cast<uint32_t>(options.engine_code));
    Put16(&header, 388, kVersion);
    Put16(&header, 392, static_cast<uint32_t>(block_size));
    // Tables follow the blocks: (table start + block count) x block size.
    const uint32_t table_start =
        (1024 + static_cast<uint32_t>(block_size) - 1) / static_cast<uint32_t>(block_size);
    Put16(&header, 394, table_start);
    Put16(&header, 478, variant);
    Put16(&header, 488, static_cast<uint32_t>(repeatable.size()));
    Put16(&header, 492, static_cast<uint32_t>(short_words.size()));
    Put16(&header, 490, static_cast<uint32_t>(keys.size()));
    Put16(&header, 494, static_cast<uint32_t>(affix_table.size()));
    Put16(&header, 496, static_cast<uint32_t>(entry_flags.size()));
    if (compounds) {
        Put16(&header, 498, static_cast<uint32_t>(compound_source.joints.size()));
        Put16(&header, 508, static_cast<uint32_t>(compound_source.links.size()));
        Put16(&header, 506, static_cast<uint32_t>(compound_source.groups.size()));
    }
    Put16(&header, 510, static_cast<uint32_t>(suggest.pairs.size()));
    Put16(&header, 512, static_cast<uint32_t>(suggest.generator.size()));
    Put16(&header, 514, static_cast<uint32_t>(suggest.misspellings.size()));
    Put16(&header, 516, static_cast<uint32_t>(suggest.passes.size()));
    header[501] = static_cast<char>(kKeyLength);
    Put16(&header, 502, static_cast<uint32_t>(blocks.size()));
    Put16(&header, 504, static_cast<uint32_t>(longest));
    Put16(&header, 518, static_cast<uint32_t>(pool.size()));
    Put16(&header, 520, static_cast<uint32_t>(code_table.size()));
    Put16(&header, 522, static_cast<uint32_t>(code_lengths.size()));
    Put16(&header, 524, kBitsPerCode);
    Put16(&header, 700, 146);  // the variant bits come from bytes 478-479

    file->assign(header);
    file->resize(1024, '\0');
    for (const Block& b : blocks)
        PackBlock(b, block_size, file);
    file->resize(static_cast<size_t>(table_start + blocks.size()) * static_cast<size_t>(block_size),
                 '\0');
    // Tables in file order: the short-word table, the pool, the code table, the code lengths,
    // the key index, the generator, the elision and clitic table, the substitution pairs, the
    // misspellings, the passes, and last the repeatable-word list; the others are absent.
    *file += short_words;
    *file += pool;
    *file += code_table;
    *file += code_lengths;
    *file += keys;
    *file += suggest.generator;
    *file += affix_table;
    if (compounds) {
        *file += entry_flags;
        *file += compound_source.joints;
        *file += compound_source.links;
        *file += compound_source.groups;
    }
    *file += suggest.pairs;
    *file += suggest.misspellings;
    *file += suggest.passes;
    *file += repeatable;

    result->words = words.size();
    result->blocks = blocks.size();
    result->bytes = file->size();
    result->dropped_keys = suggest.dropped_keys;
    return true;
}

}  // namespace mkdict
