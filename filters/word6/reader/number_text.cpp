// A paragraph number as text in Word's number formats.
#include <string>

#include "pvx/stream.h"
#include "structure.h"

namespace word6::reader {
namespace {

// A number text is never longer than this: counters and start numbers come from the
// document, and a letter or a thousand each takes a character.
constexpr size_t kMostCharacters = 256;

// Builds a number's text as a string and sends it to the output byte by byte. WriteNumberText
// chooses decimal, Roman, letter or ordinal form by format number, and NumberStyleOf maps the same
// format number to the style value used in numbering definitions. Repeat limits the strings while
// they grow and Out cuts whatever is still longer, so a huge counter cannot flood the output.
void Out(const std::string& text) {
    for (size_t i = 0; i < text.size() && i < kMostCharacters; ++i)
        pvx::OutByte(static_cast<unsigned char>(text[i]));
}

void Repeat(std::string& text, const char* part, int64_t times) {
    for (int64_t i = 0; i < times && text.size() < kMostCharacters; ++i)
        text += part;
}

// Takes the largest parts off first, each step leaving a remainder for the next: 1994 gives M,
// then CM leaves 94, XC leaves 4 and IV ends it, making MCMXCIV.
std::string Roman(int64_t n) {
    std::string r;
    Repeat(r, "M", n / 1000);
    n %= 1000;
    if (n >= 900) {
        r += "CM";
        n -= 900;
    } else if (n >= 500) {
        r += "D";
        n -= 500;
    }
    if (n >= 400) {
        r += "CD";
        n -= 400;
    } else {
        Repeat(r, "C", n / 100);
        n %= 100;
    }
    if (n >= 90) {
        r += "XC";
        n -= 90;
    }
    if (n >= 40 && n < 50) {
        r += "XL";
        n -= 40;
    }
    if (n >= 50) {
        r += "L";
        n -= 50;
    }
    Repeat(r, "X", n / 10);
    n %= 10;
    if (n == 9) {
        r += "IX";
    } else if (n == 4) {
        r += "IV";
    } else {
        if (n >= 5) {
            r += "V";
            n -= 5;
        }
        Repeat(r, "I", n);
    }
    return r;
}

}  // namespace

void WriteRoman(int32_t n, bool lower) {
    // Roman numerals have no zero or negative values, so nothing is written for them.
    if (n <= 0) return;
    std::string r = Roman(n);
    if (lower)
        for (char& c : r)
            c = static_cast<char>(c - 'A' + 'a');
    Out(r);
}

void WriteNumberText(int32_t n, int format) {
    switch (format) {
        case 0:
        case 6:
        case 7:
            Out(std::to_string(n));
            break;
        case 1:
        case 2:
            WriteRoman(n, format == 2);
            break;
        case 3:
        case 4: {
            if (n <= 0) break;
            std::string letters;
            // The alphabet starts over every 26 numbers with one letter more: 26 gives Z, 27 gives
            // AA and 28 gives BB.
            char letter = static_cast<char>((format == 3 ? 'A' : 'a') + (n - 1) % 26);
            for (int64_t left = n; left > 0 && letters.size() < kMostCharacters; left -= 26)
                letters += letter;
            Out(letters);
            break;
        }
        case 5: {
            const char* suffix = "th";
            // The last two digits are tested as well because 11, 12 and 13 take "th": 21 becomes
            // 21st but 111 becomes 111th.
            if (n % 10 == 1 && n % 100 != 11)
                suffix = "st";
            else if (n % 10 == 2 && n % 100 != 12)
                suffix = "nd";
            else if (n % 10 == 3 && n % 100 != 13)
                suffix = "rd";
            Out(std::to_string(n) + suffix);
            break;
        }
        default:
            break;
    }
}

int NumberStyleOf(int format) {
    static constexpr int kStyles[8] = {0, 5, 4, 3, 2, 8, 9, 7};
    // The range test guards the table index; a format outside 0 to 7 gets style 6.
    return format >= 0 && format < 8 ? kStyles[format] : 6;
}

}  // namespace word6::reader
