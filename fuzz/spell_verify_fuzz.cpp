// Random and mutated tokens through OurVerify and every OurCorrect call until it answers 65,
// for every language of the language table, over dictionaries compiled once per process with
// the dictionary compiler: English with its short words and repeatable words, Czech with "ne",
// Russian with ё, Dutch with ij, Finnish through the morphology stand-in, French, Italian,
// Spanish, Portuguese and Catalan with their elision and clitic tables, German, Dutch, Swedish,
// Norwegian and Danish with their compound tables (German and Dutch with hyphenated forms),
// the rest plain.
//
// Input: byte 0 the language index, byte 1 the options (bits 0-2 OurInit's options, bit 3 soft
// hyphens reported, bit 4 no punctuation stripping, bit 5 user entries with optional parts,
// bit 6 English from a copy whose generator, substitution, misspelling and pass tables are
// mixed with byte 2 on: those bytes are taken off the tokens; bit 7 the suggestion calls go on
// with the kept word from the first), then tokens separated by NUL bytes;
// a token that starts with 0x01 and a count is added to the first user dictionary instead. The
// seeds (fuzz/make_seeds.sh) hold one-, two- and three-byte tokens, empty ones, tokens over 64
// bytes, runs of ÿ (the Dutch ij) and ß, apostrophes and hyphens.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../tools/vlspell_mkdict/dictionary_writer.h"
#include "../tools/vlspell_mkdict/word_input.h"
#include "engine/context.h"
#include "engine/engine.h"
#include "engine/handles.h"
#include "exports/language_table.h"
#include "exports/user_dictionaries.h"
#include "scratch_dir.h"
#include "vlspell.h"

namespace {

struct Language {
    const char* code;
    const char* words;  // UTF-8 with the compiler's marks
};

const Language kLanguages[] = {
    {"en",
     "the short\nthat repeat\na short\nan short\napple an\nParis\npolish\nPolish\nMcDonald\n"
     "etc.\nUSA\nemail\nwell\nknown\n'tis\nd\n21st\nO'Brien\n"},
    {"au", "the short\ncolour\nParis\n"},
    {"me", "the short\ncenter\n"},
    {"cz", "být ne\nje\nnebe\nkůň\nŠkoda\n"},
    {"ru", "ёлка\nдом\nЁж\n"},
    {"du",
     "ijs\nIJsland\nhé\n's\nzee begin=0\negel end\ndata begin=0\nanalyse end\nnaäpen respelt\n"
     "naapen split=2\nradio begin=0\noproep end\nhuis begin=0\ndeur end\npaard begin=2\n"
     "bloem end\npaardenbloem\ndorp begin=0\nplein end\ndorpsplein\nkoning begin=1\n"
     "koningshuis\nstad begin=1,nolink\nmuur end\noud begin=0,hyphen\nminister end\n"
     "ziekenhuis begin=0\nafdeling end\nvrede begin=1\nEU end\n"},
    {"ge",
     "Straße\nHaus begin=0\n'tis\nTür end\nArbeit begin=1\nAmt end\nArbeitsamt\nSchiff "
     "begin=0,kind=1\nFahrt end\nNATO end\nStall begin=0,kind=1\nLaterne end\nHans\n"
     "Zucker begin=0,respelt\nZukker begin=0,end,split=3\nDose end\nSchiffahrt respelt\n"
     "Schifffahrt split=6\nFuß begin=0\nSohle end\nStraßen begin=0\nBahn end\n"
     "Back begin=0\nBakk begin=0,split=3\nOfen end\nStoff begin=0,kind=1\n"
     "Flecken end,respelt\nFlekken end,split=4\nBallett begin=0,kind=1\nTänzer end\n"
     "Fett begin=0,kind=1\nTropfen end\nLand begin=3,nolink\nSPD end\n"},
    {"fr",
     "homme\nl'homme\nd'homme\nécole\nÉcole\nl'école\na\na-t-il\nvas\nvas-y\ndonne\n"
     "donne-moi\nchat\nlors\nyeux\n"},
    {"sp", "niño\nÉl\nda clitic=1\nvamos clitic=4\ncome clitic=3\ncomer\ncómelo\n"},
    {"it", "casa\npo'\nè clitic=0x10\nitaliani clitic=0x10\nmangiare clitic=0x01\n"},
    {"po", "casa\nfazer clitic=2\ndão clitic=4\namas clitic=1\nvejo\nvejo-o\nama-lo\n"},
    {"ct", "col·lecció\nhome clitic=0x10\n"},
    {"fi", "koira\n"},
    {"sw", "hus begin=0\nvagn end\nkärlek begin=1\nbrev end\nradio begin=0\napparat end\n"},
    {"no", "hus begin=0\ndør end\nbuss begin=0,kind=2\nstasjon end\n"},
    {"da", "barn begin=2\nvogn end\nbarnevogn\nhus\n"},
    {"gr", "logos\n"},
    {"pl", "dom\n"},
};

// The engine code of a two-letter code in the language table.
int EngineOf(const char* code) {
    for (int i = 0; i < spell::kLanguageCount; ++i) {
        const spell::LanguageRow& row = spell::kSpellLanguageTable[i];
        if (row.code[0] == code[0] && row.code[1] == code[1]) return row.engine_code;
    }
    return 16;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// The compiled English dictionary.
std::string& EnglishFile() {
    static std::string file;
    return file;
}

uint16_t Get16(const std::string& f, size_t at) {
    return static_cast<uint16_t>((static_cast<uint8_t>(f[at]) << 8) |
                                 static_cast<uint8_t>(f[at + 1]));
}

// A directory holding an English dictionary whose suggestion tables are mixed with the key.
std::string MutatedEnglish(const uint8_t* key, size_t key_size) {
    static const std::string dir = fuzzscratch::Dir("vorlin-spell-verify-fuzz-mutated");
    std::string f = EnglishFile();
    const size_t start =
        (static_cast<size_t>(Get16(f, 394)) + Get16(f, 502)) * static_cast<size_t>(Get16(f, 392));
    // Size offsets of the tables in file order (the generator is the sixth, the substitution
    // pairs, misspellings and passes the twelfth to fourteenth).
    static constexpr int kSizes[] = {492, 518, 520, 522, 490, 512, 494, 496,
                                     498, 508, 506, 510, 514, 516, 488};
    size_t at = start;
    size_t k = 0;
    for (int t = 0; t < 15; ++t) {
        const size_t n = Get16(f, static_cast<size_t>(kSizes[t]));
        const bool mutate = t == 5 || (t >= 11 && t <= 13);
        for (size_t i = 0; mutate && i < n && at + i < f.size() && key_size > 0; ++i, ++k)
            f[at + i] = static_cast<char>(f[at + i] ^ key[k % key_size]);
        at += n;
    }
    WriteFile(dir + "/corvaneen1.dic", f);
    return dir;
}

// The dictionaries, compiled on first use.
const std::string& Dictionaries() {
    static const std::string dir = [] {
        const std::string d = fuzzscratch::Dir("vorlin-spell-verify-fuzz");
        for (const Language& l : kLanguages) {
            const std::string list = d + "/list";
            WriteFile(list, l.words);
            mkdict::WordInput input;
            std::string error;
            mkdict::CompileOptions options;
            options.engine_code = EngineOf(l.code);
            const std::string data = std::string(VORLIN_SPELL_DATA) + "/" + l.code;
            if (options.engine_code == 16)
                options.suggestion_dir = std::string(VORLIN_SPELL_DATA) + "/en";
            for (const char* romance : {"fr", "it", "sp", "po", "ct"})
                if (std::string(l.code) == romance) {
                    options.suggestion_dir = data;
                    options.affixes = data + "/affixes.txt";
                    options.derive_affixes = true;
                }
            for (const char* germanic : {"ge", "du", "sw", "no", "da"})
                if (std::string(l.code) == germanic) {
                    options.compounds = data + "/compounds.txt";
                    options.derive_compounds = true;
                }
            std::string file;
            mkdict::CompileResult result;
            if (!mkdict::ReadWordList(list, options.engine_code, &input, &error) ||
                !mkdict::BuildDictionary(input.words, options, &file, &result, &error)) {
                std::fprintf(stderr, "cannot compile %s: %s\n", l.code, error.c_str());
                std::abort();
            }
            WriteFile(d + "/corvane" + l.code + "1.dic", file);
            if (std::string(l.code) == "en") EnglishFile() = file;
        }
        WriteFile(d + "/ruvodezar1.ir2", "talo\nkisa kissa\n");
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    std::string dir = Dictionaries();
    int language = data[0] % spell::kLanguageCount;
    const uint8_t flags = data[1];
    size_t at = 2;
    if ((flags & 0x40) && size > 10) {
        dir = MutatedEnglish(data + 2, 8);
        language = 1;
        at = 10;
    }
    std::vector<unsigned char> context(VLSPELL_CONTEXT_SIZE, 0);
    auto* c = reinterpret_cast<spell::SpellContext*>(context.data());
    if (OurInit(context.data(), dir.c_str(), nullptr, "second", nullptr, language, flags & 7) !=
        1) {
        OurTerm(context.data(), language);
        return 0;
    }
    if (flags & 0x08) c->soft_hyphen_check = 1;
    if (flags & 0x10) c->strip_punctuation = 0;
    if (flags & 0x20) {
        auto* block = spell::HandleGetAs<spell::UserDictionaries>(
            c->slots[spell::kSlotUserDictionaries], spell::BlockKind::UserDictionaries);
        if (block != nullptr && block->dicts[0] != nullptr) block->dicts[0]->optional_flag = 1;
    }
    while (at <= size) {
        size_t end = at;
        while (end < size && data[end] != 0)
            ++end;
        std::string token(reinterpret_cast<const char*>(data + at), end - at);
        at = end + 1;
        if (!token.empty() && token[0] == '\x01') {
            OurAddUser(context.data(), token.c_str() + 1, 0, 0);
            continue;
        }
        int16_t start = -1;
        int16_t count = -1;
        // The whole token, and now and then a length shorter than the text.
        const int length =
            token.size() > 3 && (token[0] & 1) ? static_cast<int>(token.size() / 2) : 0;
        OurVerify(context.data(), token.c_str(), length, &start, &count, 0);
        // The word proper lies inside the text (a text over 64 characters is not looked at).
        const size_t n = length > 0 ? static_cast<size_t>(length) : token.size();
        if (n <= 64 && (start < 0 || count < 0 || start + count > static_cast<int>(n)))
            std::abort();
        // Every suggestion call of the word: a word's calls end with 65 after a few.
        for (int call = 0;; ++call) {
            char slots[12][VLSPELL_SLOT_SIZE];
            int16_t written = 0;
            // The word again on the first call, or (bit 7) the kept word with its affixes.
            const int r =
                OurCorrect(context.data(), token.c_str(), call == 0 && !(flags & 0x80) ? 0 : 0xFFFF,
                           slots, &written, 0, 55);
            if (written < 0 || written > 10) std::abort();
            for (int i = 1; i <= written; ++i)
                if (strnlen(slots[i], VLSPELL_SLOT_SIZE) >= VLSPELL_SLOT_SIZE) std::abort();
            if (r == 65) break;
            if (call > 8) std::abort();
        }
    }
    OurTerm(context.data(), language);
    return 0;
}
