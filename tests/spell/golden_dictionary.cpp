#include "golden_dictionary.h"

namespace spelltest {
namespace {

void Put16(std::string* s, size_t at, uint32_t v) {
    (*s)[at] = static_cast<char>((v >> 8) & 0xFF);
    (*s)[at + 1] = static_cast<char>(v & 0xFF);
}

// Code numbers of the lookup dictionary (eight bits per code; codes 246-255 composite).
enum : uint8_t {
    kHead0 = 1,     // "\x00": a header keeping everything of the previous word
    kDrop1 = 2,     // "\x01"
    kDrop2 = 3,     // "\x02"
    kDrop3 = 4,     // "\x03"
    kCapital = 5,   // "\x80": initial capital, keeps nothing
    kEnd = 6,       // "\x01\xE0": one flag byte, every English dialect
    kEndUk = 7,     // "\x01\x40": one flag byte, dialect 0x40 only
    kJunk = 8,      // "z\x03": a byte the in-block index skips, then a header
    kLetterA = 10,  // 'a' ... 'z' are codes 10 ... 35, their texts past pool offset 256
    kAb = 246,      // composite: a, b
    kAbc = 247,     // composite: kAb, c (a composite inside a composite)
};

constexpr uint8_t L(char letter) {
    return static_cast<uint8_t>(kLetterA + (letter - 'a'));
}

std::string Block(std::initializer_list<uint8_t> codes, size_t size = 64) {
    std::string b(codes.begin(), codes.end());
    b.resize(size, '\0');
    return b;
}

}  // namespace

std::string GoldenDictionary::Bytes() const {
    std::string h(1024, '\0');
    h[0] = static_cast<char>(magic);
    Put16(&h, 384, format);
    Put16(&h, 386, engine_code);
    Put16(&h, 388, version);
    Put16(&h, 392, block_size);
    Put16(&h, 394, table_start);
    Put16(&h, 478, variant_mask);
    Put16(&h, 700, format_switch);
    h[501] = static_cast<char>(key_length);
    Put16(&h, 502, static_cast<uint32_t>(blocks.size()));
    Put16(&h, 504, longest_word);
    Put16(&h, 524, bits_per_code);
    // Table sizes, and the tables in file order.
    struct Table {
        int offset;
        const std::string* bytes;
    };
    const Table order[] = {{492, &short_words},  {518, &pool},        {520, &code_table},
                           {522, &code_lengths}, {490, &keys},        {512, &generator},
                           {494, &clitics},      {496, &entry_flags}, {514, &misspellings},
                           {516, &passes}};
    for (const Table& t : order)
        Put16(&h, static_cast<size_t>(t.offset), static_cast<uint32_t>(t.bytes->size()));
    std::string file = h;
    for (const std::string& b : blocks)
        file += b;
    if (pad_to_tables)
        file.resize(static_cast<size_t>(table_start + blocks.size()) * block_size, '\0');
    // File order: 492, pool, code table, code lengths, key index, generator, clitics, entry
    // flags, (498, 508, 506, 510 absent), misspellings, passes, (488 absent).
    for (const Table& t : order)
        file += *t.bytes;
    if (tail > 0) file.append(static_cast<size_t>(tail), '\0');
    if (tail < 0) file.resize(file.size() - static_cast<size_t>(-tail));
    return file;
}

GoldenDictionary LookupGolden() {
    GoldenDictionary d;
    // The pool: the control texts first, 256 filler bytes, then the letters, so that a letter's
    // offset needs both bytes of its little-endian code table entry.
    d.pool = std::string("\x00\x01\x02\x03\x80\x01\xE0\x01\x40z\x03", 11);
    d.pool.resize(256, '#');
    const size_t letters_at = d.pool.size();
    for (char c = 'a'; c <= 'z'; ++c)
        d.pool += c;

    d.code_table.assign(512, '\0');
    d.code_lengths.assign(256, '\0');
    d.code_table[0] = 0;
    d.code_table[1] = 10;  // ten composite codes: the largest direct code is 245
    auto direct = [&](int code, size_t offset, int length) {
        d.code_table[2 * code] = static_cast<char>(offset & 0xFF);
        d.code_table[2 * code + 1] = static_cast<char>(offset >> 8);
        d.code_lengths[code] = static_cast<char>(length);
    };
    auto composite = [&](int code, int first, int second) {
        d.code_table[2 * code] = static_cast<char>(((first & 0x0F) << 4) | (second >> 8));
        d.code_table[2 * code + 1] = static_cast<char>(first >> 4);
        d.code_lengths[code] = static_cast<char>(second & 0xFF);
    };
    direct(kHead0, 0, 1);
    direct(kDrop1, 1, 1);
    direct(kDrop2, 2, 1);
    direct(kDrop3, 3, 1);
    direct(kCapital, 4, 1);
    direct(kEnd, 5, 2);
    direct(kEndUk, 7, 2);
    direct(kJunk, 9, 2);
    for (int i = 0; i < 26; ++i)
        direct(kLetterA + i, letters_at + static_cast<size_t>(i), 1);
    composite(kAb, L('a'), L('b'));
    composite(kAbc, kAb, L('c'));
    for (int c = 248; c < 256; ++c)
        composite(c, L('a'), L('a'));

    // Block 0: ab, abc, then a code 0 that ends the block before abd.
    d.blocks.push_back(Block({kHead0, kAb, kEnd, kDrop2, kAbc, kEnd, 0, kDrop1, L('d'), kEnd}));
    // Blocks 1-3 share the key "mm": Mma, mmb | mmc, mmd (dialect 0x40 only) | mme, mmf.
    d.blocks.push_back(Block({kCapital, L('m'), L('m'), L('a'), kEnd, kDrop1, L('b'), kEnd}));
    d.blocks.push_back(Block({kHead0, L('m'), L('m'), L('c'), kEnd, kDrop1, L('d'), kEndUk}));
    d.blocks.push_back(Block({kHead0, L('m'), L('m'), L('e'), kEnd, kDrop1, L('f'), kEnd}));
    // Block 4, with its index: xyaaa, a code 0, xybbb (position 9), xyccc (position 14, one
    // byte into the text of kJunk). Walked in order the block ends at the code 0; the index
    // jumps over it.
    std::string b4 = Block({kHead0, L('x'), L('y'), L('a'), L('a'), L('a'), kEnd, 0, kDrop3, L('b'),
                            L('b'), L('b'), kEnd, kJunk, L('c'), L('c'), L('c'), kEnd, 0});
    b4[63] = 4;       // probe depth
    b4[62] = 1;       // entry 1: skip count + 1
    b4[61] = 9;       //          code position, low byte
    b4[60] = 2 << 2;  //      kept 2, position high bits 0
    b4[59] = 2;       // entry 2: skip one byte
    b4[58] = 14;
    b4[57] = 2 << 2;
    // entry 3 (bytes 56, 55, 54) stays zero: no further run
    d.blocks.push_back(b4);
    d.keys = std::string("ab  mm  mm  mm  xy  ", 20);
    return d;
}

}  // namespace spelltest
