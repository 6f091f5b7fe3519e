/*
 * Builds dictionaries by running vlspell-mkdict and drives the exported calls on them, gathering
 * what they leave in the context into one Verdict. Compile has to run before a Checker is made on
 * the same directory, and a test checks open() before verifying. The tokens of one Checker share
 * its context, so a verdict can depend on the token before it, as with repeated words; VerifyAfter
 * clears that word first to make its sequence start afresh.
 */
#include "verify_fixture.h"

#include "engine/process_state.h"
#include "host_process.h"

namespace spelltest {

int Compile(const testfiles::TempDir& dir, int engine, const std::string& code,
            const std::string& lines, const std::vector<std::string>& more_args) {
    const std::string list = dir.File("words-" + code);
    testfiles::WriteFile(list, lines);
    std::vector<std::string> args = {"--engine", std::to_string(engine),
                                     "--code",   code,
                                     "-o",       dir.File("corvane" + code + "1.dic")};
    args.insert(args.end(), more_args.begin(), more_args.end());
    args.push_back(list);
    return hosttest::RunProgram(BinDir() + "/vlspell-mkdict", args).status;
}

Checker::Checker(const std::string& dir, int language, int options, const char* second)
    : language_(language) {
    set_ = language == 25                       ? spell::charset::CodeSet::Czech
           : (language == 20 || language == 26) ? spell::charset::CodeSet::Russian
                                                : spell::charset::CodeSet::General;
    open_ = OurInit(c.get(), dir.c_str(), nullptr, second, nullptr, language, options) == 1;
}

Checker::~Checker() {
    OurTerm(c.get(), language_);
}

std::string Checker::Page(const std::string& utf8) const {
    std::string bytes;
    // Text that cannot be converted goes on as its own bytes, which lets a test pass a raw code
    // page byte such as \x97.
    if (!spell::charset::Utf8ToPage(utf8, set_, &bytes)) return utf8;
    return bytes;
}

Verdict Checker::Verify(const std::string& token) {
    Verdict v;
    const std::string bytes = Page(token);
    // Preset to -1, so a position OurVerify did not write is visible in the verdict.
    int16_t start = -1;
    int16_t count = -1;
    v.result = OurVerify(c.get(), bytes.c_str(), 0, &start, &count, 0);
    v.start = start;
    v.count = count;
    v.word_flags = c->word_flags;
    v.result_flags = c->result_flags;
    v.word_length = c->word_length;
    v.leading_apostrophe = c->leading_apostrophe;
    v.trailing_apostrophe = c->trailing_apostrophe;
    char slots[12][VLSPELL_SLOT_SIZE] = {};
    int16_t written = 0;
    // Only a replacement left by OurVerify is asked for: without one OurCorrect would start the
    // suggestion rounds, which change what the tests read from the engine afterwards.
    if (spell::Process().pending.flag != 0 &&
        OurCorrect(c.get(), bytes.c_str(), 0, slots, &written, 0, 0) == 55) {
        // Texts start one past the index given to OurCorrect: with 0 the first is in slots[1], so
        // slots[0] is skipped.
        for (int i = 1; i <= written; ++i) {
            if (!v.pending.empty()) v.pending += ' ';
            v.pending += spell::charset::PageToUtf8(slots[i], set_);
        }
    }
    return v;
}

Verdict Checker::VerifyAfter(const std::vector<std::string>& tokens) {
    ClearPrevWord(c.get());
    Verdict v;
    for (const std::string& t : tokens)
        v = Verify(t);
    return v;
}

}  // namespace spelltest
