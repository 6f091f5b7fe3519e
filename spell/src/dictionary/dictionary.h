// A main dictionary file: its header, its fifteen tables and the expansion of its codes.
//
// File layout (numbers big-endian): a 1024-byte header; the word blocks from byte 1024, each of
// the header's block size; then, from byte (table start + block count) x block size, the
// fifteen tables one after another in the order of TableId.
#pragma once

#include <cstdint>

#include "engine/memory.h"

namespace spell::dict {

inline constexpr int kHeaderSize = 1024;
inline constexpr int64_t kBlockBase = 1024;
inline constexpr int kMaxExpansion = 64;

// The tables in file order.
enum TableId : int {
    kShortWords,     // table 492: the short-word table
    kCodePool,       // texts of the direct codes
    kCodeTable,      // two bytes per code
    kCodeLengths,    // one byte per code
    kKeyIndex,       // the first characters of each block's first word, stride 4
    kGenerator,      // candidate generator table
    kClitics,        // elision and clitic table
    kEntryFlags,     // hash table of compound prefixes
    kJoints,         // table 498: joint texts
    kTable508,       // compound analysis
    kLinks,          // table 506: linking-element texts
    kSubstitutions,  // eight bytes per pair
    kMisspellings,   // pairs of NUL-ended texts
    kPasses,         // 13 bytes per pass
    kRepeatable,     // words that may be repeated (read with a NUL after it)
    kTableCount
};

// Header byte offset of each table's 16-bit size, in file order.
inline constexpr int kTableSizeOffset[kTableCount] = {492, 518, 520, 522, 490, 512, 494, 496,
                                                      498, 508, 506, 510, 514, 516, 488};

// Header offsets.
namespace header {
inline constexpr int kMagic = 0;  // 0x43
inline constexpr int kFormat = 384;
inline constexpr int kEngineCode = 386;  // byte 387 is used
inline constexpr int kVersion = 388;
inline constexpr int kBlockSize = 392;
inline constexpr int kTableStart = 394;
inline constexpr int kVariantLetters = 405;  // three bytes
inline constexpr int kVariantMask = 478;
inline constexpr int kKeyLength = 501;  // one byte
inline constexpr int kBlockCount = 502;
inline constexpr int kLongestWord = 504;
inline constexpr int kBitsPerCode = 524;  // low byte used
inline constexpr int kFormatSwitch = 700;
}  // namespace header

inline constexpr uint8_t kMagicByte = 0x43;
inline constexpr uint16_t kFormatNumber = 6;
inline constexpr uint16_t kFirstVersion = 5;
inline constexpr uint16_t kIndexedVersion = 6;  // blocks carry an in-block index
inline constexpr uint16_t kVariantMaskSwitch = 146;

struct HeaderInfo {
    uint8_t magic = 0;
    uint16_t format = 0;
    uint8_t engine_code = 0;
    uint16_t version = 0;
    uint16_t block_size = 0;
    uint16_t table_start = 0;
    char variant_letters[3] = {0, 0, 0};
    uint16_t variant_mask = 0;
    uint16_t format_switch = 0;
    uint8_t key_length = 0;
    uint16_t block_count = 0;
    uint16_t longest_word = 0;
    uint8_t bits_per_code = 0;
    uint16_t table_sizes[kTableCount] = {};
};

uint16_t Get16(const uint8_t* p);
void ParseHeader(const uint8_t* bytes, HeaderInfo* out);

// Where each code's text lies: in the pool (direct codes) or in the expansions of the
// composite codes. Codes without both table entries are not defined.
struct CodeSpan {
    uint32_t offset = 0;
    uint16_t length = 0;
    bool defined = false;
    bool composite = false;
};

// An open main dictionary (the engine's DictionaryInfo).
struct DictionaryInfo {
    int16_t state = 0;  // 0 loading, 1 open
    int32_t file = -1;
    HeaderInfo header;
    Buffer tables[kTableCount];
    uint16_t largest_direct = 0;  // 2^bits - composites - 1
    uint32_t code_limit = 0;      // codes below this one have table entries
    Buffer spans;                 // CodeSpan per code below 2^bits
    Buffer expansions;            // texts of the composite codes
    uint8_t engine_code = 0;
    const uint32_t* classes = nullptr;
    uint16_t pass_count = 0;
    uint16_t substitution_count = 0;
    uint16_t generator[3] = {0, 0, 0};

    const CodeSpan* Span(uint32_t code) const {
        if (code >= code_limit) return nullptr;
        const auto* s = reinterpret_cast<const CodeSpan*>(spans.data()) + code;
        return s->defined ? s : nullptr;
    }
    const uint8_t* SpanText(const CodeSpan& s) const {
        return s.composite ? expansions.data() + s.offset : tables[kCodePool].data() + s.offset;
    }
    const uint8_t* Key(int block) const { return tables[kKeyIndex].data() + 4 * block; }
    bool HasTable(TableId id) const { return !tables[id].empty(); }
};

// OpenFlags bits of the open.
inline constexpr uint16_t kOpenLanguageDiffers = 0x0001;
inline constexpr uint16_t kOpenCannotOpen = 0x0004;
inline constexpr uint16_t kOpenNoMemory = 0x0008;
inline constexpr uint16_t kOpenBadFormat = 0x0010;
inline constexpr uint16_t kOpenShortRead = 0x0020;
inline constexpr uint16_t kOpenSeekFailed = 0x0040;
inline constexpr uint16_t kOpenOpen = 0x0080;
inline constexpr uint16_t kOpenMorphologyFailed = 0x1000;
inline constexpr uint16_t kOpenNoClassTable = 0x4000;

// The header checks of the open: 0, or a flag bit (kOpenBadFormat).
uint16_t CheckHeader(const HeaderInfo& h);

// Reads and checks the tables of an open file into info: 0, or 8 with the reason in
// *open_flags.
int ReadDictionaryTables(int32_t file, const HeaderInfo& h, DictionaryInfo* info,
                         uint16_t* open_flags);

// Opens, reads and checks a whole dictionary file: 0, or 8 with the reason in *open_flags.
// *engine_code 0 takes the file's code; another value must equal it. On failure the file is
// closed and info holds nothing.
int OpenDictionaryFile(const char* path, uint8_t* engine_code, DictionaryInfo* info,
                       uint16_t* open_flags);

// Closes the file and releases the tables (safe to repeat).
void CloseDictionaryFile(DictionaryInfo* info);

}  // namespace spell::dict
