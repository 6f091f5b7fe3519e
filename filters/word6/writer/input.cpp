#include "writer/input.h"

#include "pvx/records.h"
#include "pvx/stream.h"
#include "writer/writer_state.h"

namespace word6::writer {
namespace {

// A byte read counts as it is; a byte given back counts against that, so bytes read again
// after a look-ahead count once, and bytes the writer makes up and reads net to nothing.
int Weight(int byte) {
    if (byte == pvx::kEsc) return 1;
    if (byte == pvx::kRs) return -1;
    return 0;
}

void CountRead(int byte) {
    W().record_balance += Weight(byte);
}

void CountUnread(int byte) {
    W().record_balance -= Weight(byte);
}

// The index (0-2) matched so far of the code's letters after a GS, or -1 before the GS.
class CodeMatcher {
  public:
    explicit CodeMatcher(int code) {
        for (int i = 0; i < 3; ++i)
            letters_[i] = pvx::CodeLetter(code, i);
    }
    // true when the byte completes GS and the three letters.
    bool Step(int byte) {
        if (matched_ >= 0 && byte == letters_[matched_]) {
            if (++matched_ == 3) return true;
            return false;
        }
        matched_ = byte == pvx::kGs ? 0 : -1;
        return false;
    }

  private:
    char letters_[3] = {};
    int matched_ = -1;
};

}  // namespace

void PushBack(std::string_view bytes) {
    for (size_t i = bytes.size(); i > 0; --i)
        pvx::UnreadByte(static_cast<unsigned char>(bytes[i - 1]));
}

void PushBackByte(int byte) {
    pvx::UnreadByte(byte);
}

void PushBackCode(int code) {
    const char head[] = {static_cast<char>(pvx::kEsc), static_cast<char>(pvx::kGs),
                         pvx::CodeLetter(code, 0), pvx::CodeLetter(code, 1),
                         pvx::CodeLetter(code, 2)};
    PushBack(std::string_view(head, sizeof head));
}

void PushBackRecord(int code) {
    pvx::UnreadByte(pvx::kRs);
    PushBackCode(code);
}

int PeekBytes(int* bytes, int count) {
    int n = 0;
    while (n < count) {
        int b = pvx::InByte();
        if (b == -1) break;
        bytes[n++] = b;
    }
    for (int i = n; i > 0; --i)
        pvx::UnreadByte(bytes[i - 1]);
    return n;
}

bool NextIs(int code) {
    return pvx::CodeIs(code) == 0;
}

bool SkipToCode(int code) {
    return SkipToEitherCode(code, code) != -1;
}

int SkipToEitherCode(int first, int second) {
    CodeMatcher a(first);
    CodeMatcher b(second);
    for (;;) {
        int byte = pvx::InByte();
        if (byte == -1) return -1;
        bool is_a = a.Step(byte);
        bool is_b = b.Step(byte);
        if (is_a || is_b) {
            pvx::CodeSkip();
            return is_a ? first : second;
        }
    }
}

void StartRecordCount() {
    W().record_balance = 0;
    pvx::SetByteTaps(CountRead, CountUnread);
}

void StopRecordCount() {
    pvx::ClearByteTaps();
}

bool InputEndsInsideRecord() {
    return W().record_balance > 0;
}

}  // namespace word6::writer
