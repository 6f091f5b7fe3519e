/*
 * Opens a dictionary file by checking its header, loading its tables into buffers and working out
 * the text behind each code. The steps build on one another: the header gives the table sizes, the
 * shape checks make the tables fit to index, and the code spans are built from the checked code
 * table. Failures add a bit to the caller's flags and return 8. The dictionary counts as open
 * (state 1) only after the last step, finding the class table, has succeeded.
 */
#include "dictionary/dictionary.h"

#include <vector>

#include "charset/tables.h"
#include "platform/files.h"

namespace spell::dict {
namespace {

bool IsPowerOfTwo(uint32_t v) {
    return v != 0 && (v & (v - 1)) == 0;
}

// n x a power of two.
bool IsMultipleOfPowerOfTwo(uint32_t size, uint32_t n) {
    // 48 bytes of 3-byte entries pass, as 16 is a power of two. Size 0 fails, so callers with an
    // optional table test for 0 first.
    return size % n == 0 && IsPowerOfTwo(size / n);
}

// The table checks that do not need the code tables: 0 or kOpenBadFormat.
uint16_t CheckTableShapes(const HeaderInfo& h, const DictionaryInfo& info) {
    const uint16_t* sizes = h.table_sizes;
    if (sizes[kPasses] % 13 != 0) return kOpenBadFormat;
    if (sizes[kClitics] != 0 && !IsMultipleOfPowerOfTwo(sizes[kClitics], 4)) return kOpenBadFormat;
    if (sizes[kShortWords] != 0 && !IsMultipleOfPowerOfTwo(sizes[kShortWords], 3))
        return kOpenBadFormat;
    // Slots are masked to 0-8191 when this table is probed, so a shorter one would be read past
    // its end.
    if (sizes[kEntryFlags] != 0 && sizes[kEntryFlags] < 8192) return kOpenBadFormat;
    // The final NUL stops a scan of the last text from running off the table.
    if (sizes[kMisspellings] != 0 &&
        info.tables[kMisspellings].data()[sizes[kMisspellings] - 1] != 0)
        return kOpenBadFormat;
    if (sizes[kGenerator] != 0 && sizes[kGenerator] < 6) return kOpenBadFormat;
    // Every block needs its key (stride four).
    if (static_cast<uint32_t>(sizes[kKeyIndex]) < 4u * h.block_count) return kOpenBadFormat;
    // The code table's first two bytes hold the number of composite codes.
    if (sizes[kCodeTable] < 2) return kOpenBadFormat;
    return 0;
}

// Builds the span of every code and the texts of the composite codes, refusing pool offsets
// outside the pool, composites whose parts are not codes, that loop or that pass 64
// characters. 0, kOpenBadFormat or kOpenNoMemory.
uint16_t BuildCodeSpans(DictionaryInfo* info) {
    const HeaderInfo& h = info->header;
    const uint8_t* table = info->tables[kCodeTable].data();
    const uint8_t* lengths = info->tables[kCodeLengths].data();
    const uint32_t table_size = h.table_sizes[kCodeTable];
    const uint32_t lengths_size = h.table_sizes[kCodeLengths];
    const uint32_t pool_size = h.table_sizes[kCodePool];
    const uint32_t codes = 1u << h.bits_per_code;
    const uint32_t composites = Get16(table);
    // Composites take the highest codes: with 12 bits and 96 composites, direct codes run from 1
    // to 3999 and composites from 4000 to 4095.
    if (composites >= codes) return kOpenBadFormat;
    // A composite names its two parts in 12 bits each, so wider codes could not be addressed.
    if (composites > 0 && h.bits_per_code > 12) return kOpenBadFormat;
    info->largest_direct = static_cast<uint16_t>(codes - composites - 1);
    uint32_t limit = codes;
    // A code needs two bytes in the code table and one in the lengths, so the shorter table sets
    // the limit; Span returns null from there on.
    if (table_size / 2 < limit) limit = table_size / 2;
    if (lengths_size < limit) limit = lengths_size;
    info->code_limit = limit;
    if (!info->spans.Allocate(sizeof(CodeSpan) * codes)) return kOpenNoMemory;
    auto* spans = reinterpret_cast<CodeSpan*>(info->spans.data());

    uint32_t composite_count = 0;
    // Starts at 1 because entry 0 of the code table holds the composite count, not a text.
    for (uint32_t c = 1; c < limit; ++c) {
        CodeSpan& s = spans[c];
        if (c <= info->largest_direct) {
            // Low byte first here, unlike the big-endian numbers that Get16 reads.
            s.offset = table[2 * c] | (static_cast<uint32_t>(table[2 * c + 1]) << 8);
            s.length = lengths[c];
            if (s.offset + s.length > pool_size) return kOpenBadFormat;
            s.defined = true;
        } else {
            s.composite = true;
            ++composite_count;
        }
    }
    if (composite_count == 0) return 0;
    // Each composite gets a fixed slot of 64 bytes, so the buffer never has to grow and texts
    // already expanded stay where they are.
    if (!info->expansions.Allocate(static_cast<size_t>(composite_count) * kMaxExpansion))
        return kOpenNoMemory;

    // Table bytes 0x3A, 0x12 and length byte 0x7F give the parts 0x123 and 0xA7F: the high half of
    // the first byte belongs to the first part, the low half to the second.
    auto first_part = [&](uint32_t c) { return table[2 * c + 1] * 16u + (table[2 * c] >> 4); };
    auto second_part = [&](uint32_t c) { return (table[2 * c] & 0x0Fu) * 256u + lengths[c]; };
    auto is_code = [&](uint32_t p) { return p >= 1 && p < limit; };

    // Depth first over the composites: 0 not seen, 1 on the current path, 2 expanded.
    std::vector<uint8_t> state;
    std::vector<uint32_t> stack;
    try {
        state.assign(limit, 0);
        stack.reserve(64);
    } catch (const std::bad_alloc&) {
        return kOpenNoMemory;
    }
    uint32_t used = 0;
    for (uint32_t root = info->largest_direct + 1u; root < limit; ++root) {
        if (state[root] == 2) continue;
        try {
            stack.push_back(root);
            while (!stack.empty()) {
                uint32_t c = stack.back();
                // A code can be on the stack twice, for example when both parts of a composite are
                // the same composite. The second copy is dropped here, so no text is expanded
                // twice.
                if (state[c] == 2) {
                    stack.pop_back();
                    continue;
                }
                uint32_t parts[2] = {first_part(c), second_part(c)};
                // The first visit only marks the code and pushes its unexpanded parts. The code
                // stays on the stack below them and is met again once they are done.
                if (state[c] == 0) {
                    state[c] = 1;
                    for (uint32_t p : parts) {
                        if (!is_code(p)) return kOpenBadFormat;
                        if (!spans[p].composite) continue;
                        if (state[p] == 1) return kOpenBadFormat;  // a loop
                        if (state[p] == 0) stack.push_back(p);
                    }
                    continue;
                }
                // Both parts are expanded: the text is the first part's, then the second's.
                uint32_t total =
                    static_cast<uint32_t>(spans[parts[0]].length) + spans[parts[1]].length;
                // Checked before any byte is copied, since the slot holds 64: parts of 40 and 30
                // characters are refused.
                if (total > kMaxExpansion) return kOpenBadFormat;
                CodeSpan& s = spans[c];
                s.offset = used;
                s.length = static_cast<uint16_t>(total);
                uint8_t* out = info->expansions.data() + used;
                for (uint32_t p : parts) {
                    const CodeSpan& part = spans[p];
                    const uint8_t* text = info->SpanText(part);
                    for (uint32_t i = 0; i < part.length; ++i)
                        *out++ = text[i];
                }
                // Slots are handed out in the order the composites are finished, not in code
                // order, so a text must be found through its span.
                used += kMaxExpansion;
                s.defined = true;
                state[c] = 2;
                stack.pop_back();
            }
        } catch (const std::bad_alloc&) {
            return kOpenNoMemory;
        }
    }
    return 0;
}

}  // namespace

uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// Copies fields without judging them; CheckHeader must pass before the sizes and bit counts are
// used.
void ParseHeader(const uint8_t* b, HeaderInfo* h) {
    h->magic = b[header::kMagic];
    h->format = Get16(b + header::kFormat);
    h->engine_code = b[header::kEngineCode + 1];
    h->version = Get16(b + header::kVersion);
    h->block_size = Get16(b + header::kBlockSize);
    h->table_start = Get16(b + header::kTableStart);
    for (int i = 0; i < 3; ++i)
        h->variant_letters[i] = static_cast<char>(b[header::kVariantLetters + i]);
    h->variant_mask = Get16(b + header::kVariantMask);
    h->format_switch = Get16(b + header::kFormatSwitch);
    h->key_length = b[header::kKeyLength];
    h->block_count = Get16(b + header::kBlockCount);
    h->longest_word = Get16(b + header::kLongestWord);
    h->bits_per_code = b[header::kBitsPerCode + 1];
    for (int t = 0; t < kTableCount; ++t)
        h->table_sizes[t] = Get16(b + kTableSizeOffset[t]);
}

uint16_t CheckHeader(const HeaderInfo& h) {
    if (h.magic != kMagicByte || h.format != kFormatNumber || h.version < kFirstVersion)
        return kOpenBadFormat;
    // The limit of 16 bits is what lets the block reader gather a code from at most three bytes.
    if (h.block_size == 0 || h.bits_per_code < 1 || h.bits_per_code > 16) return kOpenBadFormat;
    // Keys are stored four bytes apart in the key index, so a longer key would run into the next
    // block's.
    if (h.key_length < 1 || h.key_length > 4) return kOpenBadFormat;
    if (h.block_count > 0x7FFF) return kOpenBadFormat;
    return 0;
}

// Leaves the file open on failure as well as on success; closing it is up to the caller.
int ReadDictionaryTables(int32_t file, const HeaderInfo& h, DictionaryInfo* info,
                         uint16_t* open_flags) {
    info->header = h;
    for (int t = 0; t < kTableCount; ++t) {
        size_t size = h.table_sizes[t];
        // An absent table keeps an empty buffer, which is how HasTable recognises it.
        if (size == 0) continue;
        // The extra byte is not in the file: the read below asks for the header's size only.
        if (t == kRepeatable) ++size;  // ends with a NUL
        if (!info->tables[t].Allocate(size)) {
            *open_flags |= kOpenNoMemory;
            return 8;
        }
    }
    // Table start 1, 50 blocks and block size 1024 put the tables at byte 52224. The product can
    // exceed 32 bits, hence the 64-bit arithmetic.
    const int64_t start =
        (static_cast<int64_t>(h.table_start) + h.block_count) * static_cast<int64_t>(h.block_size);
    const int64_t file_size = plat::llseek(file, 0, 2);
    if (file_size < 0) {
        *open_flags |= kOpenSeekFailed;
        return 8;
    }
    // A start past the end of the file is reported as a bad format; a file that ends inside the
    // tables shows up below as a short read.
    if (start > file_size) {
        *open_flags |= kOpenBadFormat;
        return 8;
    }
    if (plat::llseek(file, start, 0) != start) {
        *open_flags |= kOpenSeekFailed;
        return 8;
    }
    // Each read continues where the previous one stopped, so the loop must follow the order of the
    // tables in the file.
    for (int t = 0; t < kTableCount; ++t) {
        int32_t size = h.table_sizes[t];
        if (size == 0) continue;
        if (plat::lread(file, info->tables[t].data(), size) != size) {
            *open_flags |= kOpenShortRead;
            return 8;
        }
    }
    uint16_t bad = CheckTableShapes(h, *info);
    if (bad == 0) bad = BuildCodeSpans(info);
    if (bad != 0) {
        *open_flags |= bad;
        return 8;
    }
    info->pass_count = static_cast<uint16_t>(h.table_sizes[kPasses] / 13);
    // Division drops an incomplete last pair: 20 bytes give 2 substitutions.
    info->substitution_count = static_cast<uint16_t>(h.table_sizes[kSubstitutions] / 8);
    if (info->HasTable(kGenerator)) {
        const uint8_t* g = info->tables[kGenerator].data();
        for (int i = 0; i < 3; ++i)
            info->generator[i] = Get16(g + 2 * i);
    }
    return 0;
}

int OpenDictionaryFile(const char* path, uint8_t* engine_code, DictionaryInfo* info,
                       uint16_t* open_flags) {
    // Releases whatever info held before, so one DictionaryInfo can be reused for another file.
    CloseDictionaryFile(info);
    int32_t file = plat::lopen_read(path);
    if (file < 0) {
        *open_flags |= kOpenCannotOpen;
        return 8;
    }
    uint8_t bytes[kHeaderSize];
    if (plat::lread(file, bytes, kHeaderSize) != kHeaderSize) {
        plat::lclose(file);
        *open_flags |= kOpenShortRead;
        return 8;
    }
    HeaderInfo h;
    ParseHeader(bytes, &h);
    if (uint16_t bad = CheckHeader(h)) {
        plat::lclose(file);
        *open_flags |= bad;
        return 8;
    }
    // The adopted code stays in the caller's variable even if a later step fails.
    if (*engine_code == 0) *engine_code = h.engine_code;
    if (*engine_code != h.engine_code) {
        plat::lclose(file);
        *open_flags |= kOpenLanguageDiffers;
        return 8;
    }
    // From here info owns the handle: the failures above close the file directly, those below go
    // through CloseDictionaryFile.
    info->file = file;
    info->engine_code = h.engine_code;
    if (ReadDictionaryTables(file, h, info, open_flags) != 0) {
        CloseDictionaryFile(info);
        return 8;
    }
    info->classes = charset::ClassTableFor(info->engine_code);
    if (info->classes == nullptr) {
        CloseDictionaryFile(info);
        *open_flags |= kOpenNoClassTable;
        return 8;
    }
    info->state = 1;
    return 0;
}

// Setting file to -1 is what makes a second call harmless. With code_limit at 0, Span answers null
// instead of reading the released spans. The header and the counts taken from the tables keep
// their old values.
void CloseDictionaryFile(DictionaryInfo* info) {
    info->state = 0;
    if (info->file >= 0) plat::lclose(info->file);
    info->file = -1;
    for (auto& t : info->tables)
        t.Reset();
    info->spans.Reset();
    info->expansions.Reset();
    info->code_limit = 0;
    info->classes = nullptr;
}

}  // namespace spell::dict
