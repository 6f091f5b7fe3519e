/*
 * Loads the word list into a map that the analysis searches by lower-cased engine text. Each line
 * is split into a word and an optional correction, and both go from UTF-8 through the code page to
 * the engine's code. Lookups must pass through the same Lower as the keys did, or capitals would
 * miss.
 */
#include "word_list.h"

#include <fstream>
#include <sstream>

#include "charset/tables.h"

namespace crvsplf1 {
namespace {

constexpr int kFinnish = 14;

bool ToEngine(const std::string& utf8, std::string* out) {
    std::string page;
    if (!spell::charset::Utf8ToPage(utf8, spell::charset::CodeSet::General, &page)) return false;
    if (page.empty() || page.size() > 64) return false;
    auto* bytes = reinterpret_cast<uint8_t*>(page.data());
    // Converting in place works because each byte depends only on itself; the NUL written after
    // the last byte falls on the string's own terminator.
    spell::charset::ConvertWordCode(bytes, static_cast<int>(page.size()), bytes,
                                    spell::charset::kToEngine, kFinnish);
    *out = page;
    return true;
}

}  // namespace

std::string Lower(const std::string& text) {
    const uint32_t* classes = spell::charset::ClassTableFor(kFinnish);
    std::string out = text;
    for (char& ch : out) {
        auto b = static_cast<uint8_t>(ch);
        if (classes[b] & 0x40000000u) ch = static_cast<char>(b + 32);
    }
    return out;
}

bool LoadWordList(const std::string& path, WordList* list) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream fields(line);
        std::string word;
        std::string correction;
        if (!(fields >> word)) continue;
        fields >> correction;
        std::string key;
        std::string fixed;
        if (!ToEngine(word, &key)) continue;
        // The whole line is dropped here, since storing it with an empty correction would turn a
        // wrong form into an accepted word.
        if (!correction.empty() && !ToEngine(correction, &fixed)) continue;
        // When a word occurs twice, the later line wins.
        list->words[Lower(key)] = fixed;
    }
    return true;
}

}  // namespace crvsplf1
