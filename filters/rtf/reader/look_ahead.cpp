#include "reader/look_ahead.h"

#include <cstring>

#include "pvx/stream.h"
#include "reader/reader_state.h"
#include "reader/tokenizer.h"
#include "shared/rtf_keywords.h"

namespace pvx::rtf {
namespace {

// The bytes read, given back in their order when the look ends.
class Recorder {
  public:
    ~Recorder() {
        for (int i = count_; i > 0; --i)
            UnreadByte(bytes_[i - 1]);
    }
    // The next byte, or -1 at the end of the input or of the reach.
    int Next() {
        if (count_ >= kLookAheadReach) return -1;
        int c = InByte();
        if (c == -1) return -1;
        bytes_[count_++] = static_cast<uint8_t>(c);
        return c;
    }
    // The last byte read is read again by the next Next.
    void Back() {
        if (count_ > 0) UnreadByte(bytes_[--count_]);
    }

  private:
    uint8_t bytes_[kLookAheadReach];
    int count_ = 0;
};

// The letters of a control word into `word`; the byte behind them stays unread.
void RecordLetters(Recorder& in, ControlWordArea& word) {
    word.length = 0;
    word.overlong = false;
    for (int c = in.Next(); c != -1; c = in.Next()) {
        if (!IsLetter(c)) {
            in.Back();
            break;
        }
        if (word.length < kControlWordArea - 1)
            word.letters[word.length++] = static_cast<char>(c);
        else
            word.overlong = true;
    }
    word.letters[word.length] = '\0';
}

}  // namespace

uint32_t KeywordsAhead(std::span<const int> ids, int stop) {
    Recorder in;
    ControlWordArea word;
    uint32_t found = 0;
    for (;;) {
        int c = in.Next();
        if (c == '{' || c == '}' || IsLineEnd(c)) continue;
        if (c != '\\') return found;
        RecordLetters(in, word);
        int id = LookUpWord(word);
        if (id == stop && stop >= 0) return found;
        for (size_t i = 0; i < ids.size() && i < 32; ++i) {
            if (ids[i] == id) found |= 1u << i;
        }
        int next = in.Next();
        while (IsDigit(next) || next == '-')
            next = in.Next();
        if (next == '{' || next == '}' || next == '\\') in.Back();
        if (next == -1) return found;
    }
}

bool ControlWordAhead(const char* name) {
    Recorder in;
    if (in.Next() != '\\') return false;
    ControlWordArea word;
    RecordLetters(in, word);
    return !word.overlong && std::strcmp(word.letters, name) == 0;
}

}  // namespace pvx::rtf
