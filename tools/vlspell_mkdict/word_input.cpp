#include "word_input.h"

#include <algorithm>
#include <fstream>

#include "charset/classes.h"
#include "charset/tables.h"

namespace mkdict {

using spell::charset::CodeSet;

bool ToEngineWord(const std::string& line, int engine_code, std::string* engine) {
    CodeSet set;
    if (!spell::charset::CodeSetOf(engine_code, &set)) return false;
    std::string bytes;
    if (!spell::charset::Utf8ToPage(line, set, &bytes)) return false;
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
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (line.empty()) continue;
        Word w;
        if (!ToEngineWord(line, engine_code, &w.engine)) {
            ++input->skipped;
            continue;
        }
        w.lower = w.engine;
        auto* bytes = reinterpret_cast<uint8_t*>(w.lower.data());
        spell::FoldLower(bytes, static_cast<int>(w.lower.size()), bytes, classes);
        w.caps = spell::CapitalisationOf(reinterpret_cast<const uint8_t*>(w.engine.data()),
                                         static_cast<int>(w.engine.size()), classes);
        input->words.push_back(std::move(w));
    }
    auto& words = input->words;
    std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
        return a.lower != b.lower ? a.lower < b.lower : a.engine < b.engine;
    });
    words.erase(std::unique(words.begin(), words.end(),
                            [](const Word& a, const Word& b) { return a.engine == b.engine; }),
                words.end());
    return true;
}

std::string ToUtf8(const std::string& engine, int engine_code) {
    CodeSet set = CodeSet::General;
    spell::charset::CodeSetOf(engine_code, &set);
    std::string caller = engine;
    auto* data = reinterpret_cast<uint8_t*>(caller.data());
    spell::charset::ConvertWordCode(data, static_cast<int>(caller.size()), data,
                                    spell::charset::kToCaller, engine_code);
    return spell::charset::PageToUtf8(caller, set);
}

}  // namespace mkdict
