/*
 * Turns a UTF-8 word list into sorted Word records in the engine's code. ReadWordList takes each
 * line through ParseMarks for its second column, ToEngineWord for the word and, for Russian,
 * StoreYo, then adds the lower-case form and capitalisation, and finally sorts the list and merges
 * repeats. A bad mark stops the reading, while a word that cannot be converted is only counted in
 * skipped. ToUtf8 goes the other way, back to text.
 */
#include "word_input.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "charset/classes.h"
#include "charset/tables.h"

namespace mkdict {

using spell::charset::CodeSet;

namespace {

constexpr int kRussian = 2;
constexpr uint8_t kYo = 0xA1;         // ё in the engine code of Russian
constexpr uint8_t kCapitalYo = 0x81;  // Ё
constexpr uint8_t kYe = 0xE5;         // е
constexpr uint8_t kCapitalYe = 0xC5;  // Е

// Russian entries are written with е; the option byte keeps where the ё stands.
void StoreYo(Word* w) {
    const size_t n = w->engine.size();
    for (size_t i = 0; i < n; ++i) {
        // char may be signed, and then 0xA1 would never compare equal; hence the view as an
        // unsigned byte.
        auto& ch = reinterpret_cast<uint8_t&>(w->engine[i]);
        if (ch != kYo && ch != kCapitalYo) continue;
        // A word of four letters with ё second (i = 1) gets 4 - 1 = 3. When a word has several ё,
        // all are replaced and the place of the last remains. A number from the list is kept,
        // which is why ParseMarks must run first.
        if (!w->option_given) w->option = static_cast<uint8_t>(n - i);
        ch = ch == kYo ? kYe : kCapitalYe;
    }
}

}  // namespace

bool ToEngineWord(const std::string& line, int engine_code, std::string* engine) {
    CodeSet set;
    if (!spell::charset::CodeSetOf(engine_code, &set)) return false;
    std::string bytes;
    if (!spell::charset::Utf8ToPage(line, set, &bytes)) return false;
    // The length is checked in the code page, not in UTF-8, where one letter can take several
    // bytes.
    if (bytes.empty() || bytes.size() > static_cast<size_t>(spell::kMaxWord)) return false;
    auto* data = reinterpret_cast<uint8_t*>(bytes.data());
    spell::charset::ConvertWordCode(data, static_cast<int>(bytes.size()), data,
                                    spell::charset::kToEngine, engine_code);
    for (uint8_t b : bytes) {
        // Blanks and control characters would break the order of the block keys (padded
        // with blanks), and bytes 0-3 end a record's characters.
        if (b <= 0x20 || b == 0x7F) return false;
    }
    *engine = bytes;
    return true;
}

bool ParseMarks(const std::string& column, Word* word) {
    size_t at = 0;
    // Equality lets the loop see the empty mark after a trailing comma, or an empty column, which
    // the last branch refuses: "an," fails. After the last mark, at becomes size + 1 and the loop
    // ends.
    while (at <= column.size()) {
        size_t comma = column.find(',', at);
        if (comma == std::string::npos) comma = column.size();
        const std::string mark = column.substr(at, comma - at);
        if (mark == "an" || mark == "ne") {
            word->option |= 0x01;
        } else if (mark == "repeat") {
            word->repeatable = true;
        } else if (mark == "short") {
            word->short_word = true;
        } else if (mark == "end") {
            word->compound_first |= 0x20;
        } else if (mark == "apart" || mark == "hyphen") {
            word->compound_first |= 0x80;
        } else if (mark == "part") {
            word->compound_first |= 0x40;
        } else if (mark == "respelt") {
            word->respelt = true;
        } else if (mark.rfind("split=", 0) == 0) {
            char* end = nullptr;
            const std::string v = mark.substr(6);
            const long n = std::strtol(v.c_str(), &end, 0);
            if (v.empty() || *end != 0 || n < 1 || n > 30) return false;
            word->split = static_cast<uint8_t>(n);
        } else if (mark == "nolink") {
            word->compound_attr |= 0x80;
        } else if (mark.rfind("begin=", 0) == 0 || mark.rfind("group=", 0) == 0 ||
                   mark.rfind("kind=", 0) == 0) {
            const size_t eq = mark.find('=');
            const std::string v = mark.substr(eq + 1);
            char* end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 0);
            // strtol gives 0 for an empty text and leaves *end at 0, so without the empty() test
            // "begin=" would pass as 0.
            if (v.empty() || *end != 0 || n < 0) return false;
            if (mark[0] == 'b') {
                if (n > 15) return false;
                // Bit 0x20 is kept so that end may stand before or after begin: with begin=3 both
                // orders give 0x33.
                word->compound_first =
                    static_cast<uint8_t>((word->compound_first & 0x20) | 0x10 | n);
            } else if (mark[0] == 'g') {
                if (n > 31) return false;
                // The group fills bits 2 to 6, between the kind below and nolink above: group=5
                // turns the initial 0x7C into 0x14.
                word->compound_attr = static_cast<uint8_t>((word->compound_attr & 0x83) | (n << 2));
            } else {
                if (n > 3) return false;
                word->compound_attr = static_cast<uint8_t>((word->compound_attr & 0xFC) | n);
            }
        } else if (mark.rfind("clitic=", 0) == 0) {
            char* end = nullptr;
            const std::string v = mark.substr(7);
            const long n = std::strtol(v.c_str(), &end, 0);
            if (v.empty() || *end != 0 || n < 0 || n > 255) return false;
            word->clitic = static_cast<uint8_t>(n);
        } else {
            char* end = nullptr;
            const long v = std::strtol(mark.c_str(), &end, 0);
            if (mark.empty() || end == mark.c_str() || *end != 0 || v < 0 || v > 255) return false;
            // A bare number replaces the whole byte, including a bit set by an earlier an or ne;
            // one that follows is added to it.
            word->option = static_cast<uint8_t>(v);
            word->option_given = true;
        }
        at = comma + 1;
    }
    return true;
}

bool ReadWordList(const std::string& path, int engine_code, WordInput* input, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    const uint32_t* classes = spell::charset::ClassTableFor(engine_code);
    if (classes == nullptr) {
        *error = "engine code " + std::to_string(engine_code) + " has no character tables";
        return false;
    }
    std::string line;
    size_t number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Once the end is trimmed, a blank found below is followed by something, so marks is a
        // real position and substr cannot throw.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (line.empty()) continue;
        Word w;
        const size_t blank = line.find_first_of(" \t");
        if (blank != std::string::npos) {
            const size_t marks = line.find_first_not_of(" \t", blank);
            if (!ParseMarks(line.substr(marks), &w)) {
                *error = path + ":" + std::to_string(number) + ": unknown mark in \"" +
                         line.substr(marks) +
                         "\" (marks: a number, an, ne, repeat, short, clitic=N, begin=C, group=G, "
                         "kind=K, nolink, end, part, apart, hyphen, split=N, respelt)";
                return false;
            }
            line.resize(blank);
        }
        if (!ToEngineWord(line, engine_code, &w.engine)) {
            ++input->skipped;
            continue;
        }
        // Must come before the lower-case copy is taken, since lower has to hold the е form that
        // the list is sorted by.
        if (engine_code == kRussian) StoreYo(&w);
        w.lower = w.engine;
        auto* bytes = reinterpret_cast<uint8_t*>(w.lower.data());
        spell::FoldLower(bytes, static_cast<int>(w.lower.size()), bytes, classes);
        w.caps = spell::CapitalisationOf(reinterpret_cast<const uint8_t*>(w.engine.data()),
                                         static_cast<int>(w.engine.size()), classes);
        input->words.push_back(std::move(w));
    }
    auto& words = input->words;
    // Equal engine forms have equal lower forms and end up side by side, which the merge relies
    // on. Spellings that differ only in capitals stay separate entries.
    std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
        return a.lower != b.lower ? a.lower < b.lower : a.engine < b.engine;
    });
    // A word listed twice (or written once with ё and once with е) keeps the marks of both.
    std::vector<Word> unique;
    for (Word& w : words) {
        if (!unique.empty() && unique.back().engine == w.engine) {
            Word& kept = unique.back();
            // The first nonzero option byte wins; two are not combined.
            if (kept.option == 0) kept.option = w.option;
            kept.repeatable = kept.repeatable || w.repeatable;
            kept.short_word = kept.short_word || w.short_word;
            continue;
        }
        unique.push_back(std::move(w));
    }
    words = std::move(unique);
    return true;
}

std::string ToUtf8(const std::string& engine, int engine_code) {
    CodeSet set = CodeSet::General;
    spell::charset::CodeSetOf(engine_code, &set);
    // The conversion writes in place, hence the copy. A Russian word comes back with е where the
    // list had ё, since the place of the ё is in the option byte, which is not passed in.
    std::string caller = engine;
    auto* data = reinterpret_cast<uint8_t*>(caller.data());
    spell::charset::ConvertWordCode(data, static_cast<int>(caller.size()), data,
                                    spell::charset::kToCaller, engine_code);
    return spell::charset::PageToUtf8(caller, set);
}

}  // namespace mkdict
