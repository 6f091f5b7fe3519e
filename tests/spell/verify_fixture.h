// Dictionaries compiled by vlspell-mkdict from word lists the tests write, and a checker that
// verifies words through the exports as a caller does.
#pragma once

#include <string>
#include <vector>

#include "charset/tables.h"
#include "spell_fixture.h"

namespace spelltest {

// Compiles lines (a UTF-8 word list with its marks) into dir/corvane<code>1.dic; the
// compiler's exit status.
int Compile(const testfiles::TempDir& dir, int engine, const std::string& code,
            const std::string& lines, const std::vector<std::string>& more_args = {});

// What OurVerify said about a token.
struct Verdict {
    int result = -1;
    int start = -1;
    int count = -1;
    uint16_t word_flags = 0;
    uint32_t result_flags = 0;
    int word_length = -1;  // of the prepared word
    uint8_t leading_apostrophe = 0;
    uint8_t trailing_apostrophe = 0;
    std::string pending;  // the texts OurCorrect hands out first, joined by a blank
};

// A context opened on a directory for a language, closed at the end.
class Checker {
  public:
    Checker(const std::string& dir, int language, int options = 0, const char* second = "");
    ~Checker();
    Checker(const Checker&) = delete;
    Checker& operator=(const Checker&) = delete;

    bool open() const { return open_; }
    // Verifies a UTF-8 token (converted to the language's code page).
    Verdict Verify(const std::string& token);
    // Verifies every token but the last, then returns the last one's verdict; the previous word
    // is cleared first.
    Verdict VerifyAfter(const std::vector<std::string>& tokens);
    // The token in the language's code page.
    std::string Page(const std::string& utf8) const;

    Context c;

  private:
    int language_;
    spell::charset::CodeSet set_;
    bool open_ = false;
};

}  // namespace spelltest
