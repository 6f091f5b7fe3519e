#include "reader/date_picture.h"

#include "pvx/records.h"
#include "pvx/stream.h"
#include "reader/tokenizer.h"

namespace pvx::rtf {
namespace {

constexpr char kDatePicture[] = "2/1/5";
constexpr char kTimePicture[] = "8:9 0";

struct RunRow {
    char letter;
    int shortest;        // the least run length of the row
    const char* output;  // the picture characters
};

// Runs of a field letter, longest rows first for each letter.
constexpr RunRow kRuns[] = {
    {'d', 4, "6"},  {'d', 3, "$6"}, {'d', 2, "%1"}, {'d', 1, "1"},  {'M', 4, "3"},  {'M', 3, "$3"},
    {'M', 2, "%2"}, {'M', 1, "2"},  {'y', 3, "4"},  {'y', 1, "5"},  {'H', 2, "%7"}, {'H', 1, "7"},
    {'h', 2, "%8"}, {'h', 1, "8"},  {'m', 3, "9"},  {'m', 2, "%9"}, {'m', 1, "9"},
};

class Picture {
  public:
    void Put(int c) {
        if (count_ >= kDatePictureLength) return;
        ParamHexByteUs(c);
        ++count_;
    }
    void Put(const char* text) {
        for (const char* p = text; *p != '\0'; ++p)
            Put(static_cast<unsigned char>(*p));
    }
    void Finish(bool time) {
        if (count_ == 0) Put(time ? kTimePicture : kDatePicture);
        while (count_ < kDatePictureLength)
            Put(0);
    }

  private:
    int count_ = 0;
};

// How many times c follows in the input; the first other byte stays unread.
int CountRepeats(int c) {
    int n = 0;
    for (int next = NextRtfByte(); next != -1; next = NextRtfByte()) {
        if (next != c) {
            UnreadByte(next);
            break;
        }
        ++n;
    }
    return n;
}

// The next byte when it is one of `a` and `b`; otherwise it stays unread.
bool TakeIf(int a, int b) {
    int c = NextRtfByte();
    if (c == a || c == b) return true;
    if (c != -1) UnreadByte(c);
    return false;
}

// The morning or afternoon mark: "AM/PM", "am/pm" or "A/P" in either case stand for it.
void MeridiemMark(Picture& picture) {
    picture.Put('0');
    TakeIf('m', 'M');
    if (!TakeIf('/', '/')) return;
    if (TakeIf('p', 'P')) TakeIf('m', 'M');
}

}  // namespace

void WriteDefaultDatePicture(bool time) {
    Picture picture;
    picture.Finish(time);
}

void WriteDatePicture(FieldReading& f, bool time) {
    Picture picture;
    for (;;) {
        int c = NextRtfByte();
        if (c == -1) break;
        if (c == '}') {
            f.Close();
            break;
        }
        if (c == '{') {
            f.Open();
            continue;
        }
        if (c == '\\') {
            int next = NextRtfByte();
            if (next == -1) break;
            UnreadByte(next);
            if (IsLetter(next)) ReadFieldControl(f.r);  // formatting inside the instruction
            continue;
        }
        if (c == '"' || c == 's') continue;
        if (c == '@') {
            TakeIf(' ', ' ');
            continue;
        }
        if (c == 'A' || c == 'a') {
            MeridiemMark(picture);
            continue;
        }
        if (c == '\'') {
            int literal = NextRtfByte();
            if (literal == -1) break;
            if (literal == '}') {
                UnreadByte(literal);
                continue;
            }
            picture.Put(literal);
            TakeIf('\'', '\'');
            continue;
        }
        const RunRow* row = nullptr;
        for (const RunRow& run : kRuns) {
            if (run.letter == c) {
                row = &run;
                break;
            }
        }
        if (row == nullptr) {
            if (c >= 32) picture.Put(c);
            continue;
        }
        int length = 1 + CountRepeats(c);
        for (const RunRow& run : kRuns) {
            if (run.letter == c && length >= run.shortest) {
                picture.Put(run.output);
                break;
            }
        }
    }
    picture.Finish(time);
}

}  // namespace pvx::rtf
