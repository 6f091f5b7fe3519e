/*
 * Writes a cell's value as its number format shows it, by editing one text in place. FloatToText
 * gives a double a plain decimal text with 15 places, and TrimGeneral shortens that to what
 * General shows. FormatCellValue chooses the section while the text still has its sign, takes the
 * sign off, and walks the pattern either as a date or as a number. A Walk carries the text, the
 * value and the flags that one code leaves for a later one. Literal texts and the sign are put
 * around the number last, and r.number_copy serves as scratch space for that step.
 */
#include "reader/number_text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "reader/number_formats.h"
#include "reader/serial_dates.h"

namespace pvx::excel {
namespace {

// Literal bytes are stored through unsigned char as 0 to 255, so none of them can be mistaken for
// this value.
constexpr int kPlaceholder = -1;  // where the number goes among a format's literal texts

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// The literal texts of a format and the number's place among them.
struct Literal {
    int items[kLiteralBytes] = {};
    int count = 0;
    // Items beyond kLiteralBytes are dropped without notice, a placeholder among them.
    void Put(int c) {
        if (count < kLiteralBytes) items[count++] = c;
    }
    // In this case the literal texts add nothing, and the number's text can stay as it is.
    bool PlaceholderOnly() const { return count == 1 && items[0] == kPlaceholder; }
};

// Whether the section holds a character that `match` accepts outside its quoted texts and
// the characters a backslash, "_" or "*" takes: those are literal text, not format codes.
template <typename Match>
bool HoldsCode(std::string_view section, Match match) {
    // An unclosed quote makes the rest of the section literal, so the search ends there. `match`
    // gets the whole section and a position, which lets it look at the characters that follow.
    for (size_t i = 0; i < section.size(); ++i) {
        char c = section[i];
        if (c == '"') {
            size_t close = section.find('"', i + 1);
            if (close == std::string_view::npos) return false;
            i = close;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;
        } else if (match(section, i)) {
            return true;
        }
    }
    return false;
}

// Case counts here: the "e" of a leading "[Red]" is not taken for the exponent code "E".
bool HoldsCodeChar(std::string_view section, char wanted) {
    return HoldsCode(section, [&](std::string_view s, size_t i) { return s[i] == wanted; });
}

// Date and time codes: m, d, yy, hh, ss, in either case.
bool HoldsDateCodes(std::string_view pattern) {
    return HoldsCode(pattern, [](std::string_view s, size_t i) {
        char c = Lower(s[i]);
        if (c == 'm' || c == 'd') return true;
        if (c != 'y' && c != 'h' && c != 's') return false;
        return i + 1 < s.size() && Lower(s[i + 1]) == c;
    });
}

// The digits after the first point of a section.
int DigitsAfterPoint(std::string_view section) {
    size_t point = section.find('.');
    if (point == std::string_view::npos) return 0;
    int n = 0;
    // Counting ends at the first character that is no digit, so "#,##0.00_)" gives 2.
    for (size_t i = point + 1; i < section.size() && IsDigit(section[i]); ++i)
        ++n;
    return n;
}

// The first digit or point, or -1.
int NumberStart(const CellText& text) {
    for (int i = 0; i < text.size(); ++i) {
        if (IsDigit(text[i]) || text[i] == '.') return i;
    }
    return -1;
}

// min_digits pads with zeros but does not cut: 7 becomes "07" for 2 digits and "7" for 1, and 1997
// stays whole.
void AppendNumber(CellText& text, long long value, int min_digits) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%0*lld", min_digits, value);
    text.Append(digits);
}

// Keeps two places after the point: fractions show as decimals.
void CutAfterPoint(CellText& text) {
    int point = text.Find('.');
    if (point >= 0 && text.size() > point + 3) text.Truncate(point + 3);
}

// Brings the number to the given count of places by cutting or by adding zeros. It does not round;
// for plain number sections FormatCellValue has already added half of the last place.
void SetDecimals(CellText& text, int decimals) {
    int point = text.Find('.');
    if (point < 0) {
        if (decimals <= 0) return;
        int start = NumberStart(text);
        if (start < 0) return;
        int end = start;
        // Commas may already be in, so they count as part of the number: "1,234" with 2 decimals
        // becomes "1,234.00". The insertion is at the number's end, not the text's, because a "%"
        // may follow.
        while (end < text.size() && (IsDigit(text[end]) || text[end] == ','))
            ++end;
        text.Insert(end, "." + std::string(static_cast<size_t>(decimals), '0'));
        return;
    }
    int end = point + 1;
    while (end < text.size() && IsDigit(text[end]))
        ++end;
    int have = end - point - 1;
    if (have > decimals) {
        text.Erase(point + 1 + decimals, have - decimals);
    } else if (have < decimals) {
        text.Insert(end, std::string(static_cast<size_t>(decimals - have), '0'));
    }
    // The digits behind the point are gone by now, so for 0 decimals "12.345" has become "12." and
    // loses its point here.
    if (decimals <= 0) text.Erase(point, 1);
}

void InsertCommas(CellText& text) {
    int start = -1;
    for (int i = 0; i < text.size(); ++i) {
        if (IsDigit(text[i])) {
            start = i;
            break;
        }
    }
    if (start < 0) return;
    int end = start;
    while (end < text.size() && IsDigit(text[end]))
        ++end;
    // Working from the right keeps the positions still to come valid: "1234567.50" becomes
    // "1234,567.50", then "1,234,567.50". Stopping above start keeps a comma from leading the
    // number.
    for (int at = end - 3; at > start; at -= 3)
        text.Insert(at, ",");
}

// Times 100: the point moves two places to the right, and "%" follows the number.
void ApplyPercent(CellText& text) {
    int start = NumberStart(text);
    if (start < 0) return;
    int end = start;
    while (end < text.size() && (IsDigit(text[end]) || text[end] == '.'))
        ++end;
    int point = text.Find('.', start);
    if (point < 0 || point >= end) {
        text.Insert(end, "00");
        end += 2;
    } else {
        text.Erase(point, 1);
        --end;
        int after = end - point;  // digits that were behind the point
        // With fewer than two digits behind the point the gap is filled with zeros: "0.5" turns
        // into "05", then "050", and ends as "50%".
        if (after < 2) {
            text.Insert(end, std::string(static_cast<size_t>(2 - after), '0'));
            end += 2 - after;
        }
        if (point + 2 < end) text.Insert(point + 2, ".");
    }
    // Leading zeros go; a number that begins with its point keeps one zero before it.
    int zeros = 0;
    while (start + zeros < text.size() && text[start + zeros] == '0')
        ++zeros;
    if (zeros > 0) {
        text.Erase(start, zeros);
        if (start >= text.size() || !IsDigit(text[start])) text.Insert(start, "0");
    }
    end = start;
    while (end < text.size() && (IsDigit(text[end]) || text[end] == '.'))
        ++end;
    text.Insert(end, "%");
}

// Scientific text: a mantissa of 1 or 2 decimals and the exponent.
void ScientificText(CellText& text, double value, bool short_form) {
    // Replaces the whole text, so whatever earlier codes of the pattern put into it is lost. 12345
    // gives "1.23E+04" in the long form and "1.2E+4" in the short one.
    const int decimals = short_form ? 1 : 2;
    int exponent = 0;
    // The sign is written by the section; a value that is no finite number (a damaged cell's
    // bytes) shows as 0 rather than scaling for ever.
    double mantissa = std::isfinite(value) ? std::fabs(value) : 0;
    if (mantissa != 0) {
        while (mantissa >= 10) {
            mantissa /= 10;
            ++exponent;
        }
        while (mantissa < 1) {
            mantissa *= 10;
            --exponent;
        }
        // Rounding may reach 10: one place further.
        double scale = short_form ? 10 : 100;
        // 9.996 would print as "10.00" in the long form; divided once more it prints as "1.00"
        // with the exponent one higher.
        if (std::floor(mantissa * scale + 0.5) >= 10 * scale) {
            mantissa /= 10;
            ++exponent;
        }
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, mantissa);
    std::string m(buffer);
    m.resize(std::min<size_t>(m.size(), short_form ? 3 : 4));
    const char sign = exponent < 0 ? '-' : '+';
    // The width is a minimum, so an exponent of three digits is still written in full.
    const int digits = short_form ? (std::abs(exponent) >= 10 ? 2 : 1) : 2;
    std::snprintf(buffer, sizeof buffer, "E%c%0*d", sign, digits, std::abs(exponent));
    text.Assign(m + buffer);
}

// The state of one pass over a pattern. The text is held by reference and edited in place, and the
// pattern is a view, so the section it comes from has to outlive the walk.
struct Walk {
    Walk(CellText& t, std::string_view p, double v, bool in_text_section)
        : text(t), pattern(p), value(v), text_section(in_text_section) {}
    CellText& text;
    std::string_view pattern;
    double value;  // not negative
    bool text_section;
    bool date = false;
    DateParts date_parts;
    TimeParts time_parts;
    Literal literal;
    // Set by the first "#", "0" or "General", so that "#,##0" gives the number one place and not
    // four. "@" puts a placeholder each time without asking this flag.
    bool placeholder_put = false;
    bool number_placed = false;  // a placeholder (#, 0, @) has come
    bool commas_done = false;
    // A "(" in the pattern only sets this; FormatCellValue writes both parentheses, and only
    // around a negative value.
    bool parentheses = false;
    // An hour code sets this when an AM/PM marker follows it, and the marker reads it, so the hour
    // has to come first in the pattern.
    bool pm = false;
    bool stopped = false;
};

// Counts a run without regard to case, at least 1; i has to lie inside s.
size_t RunLength(std::string_view s, size_t i) {
    size_t n = 1;
    while (i + n < s.size() && Lower(s[i + n]) == Lower(s[i]))
        ++n;
    return n;
}

// The hour is written before its marker is reached, so the hour code has to look ahead to learn
// whether it counts to 12 or to 24.
bool RestHoldsAmPm(std::string_view rest) {
    for (std::string_view marker : {"AM/PM", "am/pm", "A/P", "a/p"}) {
        if (rest.find(marker) != std::string_view::npos) return true;
    }
    return false;
}

// The position must not lie beyond the end, or the unsigned subtraction would wrap. It has the
// shape HoldsCode expects of a matcher and is passed to it as one.
bool GeneralAt(std::string_view p, size_t i) {
    if (p.size() - i < kGeneral.size()) return false;
    for (size_t k = 0; k < kGeneral.size(); ++k) {
        if (Lower(p[i + k]) != Lower(kGeneral[k])) return false;
    }
    return true;
}

void PutPlaceholder(Walk& w) {
    if (w.placeholder_put) return;
    w.literal.Put(kPlaceholder);
    w.placeholder_put = true;
}

// A character the format shows as it is: behind the number's text, or, ahead of the number's
// first placeholder, among the literal texts in front of it.
void AppendLiteral(Walk& w, char c) {
    if (w.number_placed)
        w.text.Append(c);
    else
        w.literal.Put(static_cast<unsigned char>(c));
}

// A number's pattern: the number's text edited by the codes, quoted and escaped texts into
// the literal texts around it.
void WalkNumberPattern(Walk& w) {
    std::string_view p = w.pattern;
    CellText& text = w.text;
    for (size_t i = 0; i < p.size() && !w.stopped; ++i) {
        const char c = p[i];
        switch (c) {
            case '"': {
                // Quoted text goes among the literals on either side of the number, since the
                // placeholder already marks where the number belongs. An unclosed quote takes the
                // rest of the pattern.
                size_t j = i + 1;
                for (; j < p.size() && p[j] != '"'; ++j)
                    w.literal.Put(static_cast<unsigned char>(p[j]));
                i = j;
                break;
            }
            case '#':
            case '0':
            case '@':
                if (c == '@')
                    w.literal.Put(kPlaceholder);
                else
                    PutPlaceholder(w);
                w.number_placed = true;
                break;
            case '$': {
                // A negative number has lost its minus by now, so the "$" lands directly before
                // the digits and the sign added at the end precedes it: -5 under "$0.00" gives
                // "-$5.00".
                const int paren = text.Find('(');
                text.Insert(paren >= 0 ? paren + 1 : 0, "$");
                break;
            }
            case '%':
                ApplyPercent(text);
                break;
            case '(':
                w.parentheses = true;
                break;
            case '*':
            case '_':
                ++i;
                break;
            case ',':
                // The text is grouped at once, while it still has its full row of decimals;
                // InsertCommas stops at the point and leaves those alone.
                if (!w.commas_done) InsertCommas(text);
                w.commas_done = true;
                break;
            case '-':
            case '/':
            case ':':
                AppendLiteral(w, c);
                break;
            case 'A':
            case 'a':
                if (p.substr(i).rfind("AM/PM", 0) == 0 || p.substr(i).rfind("am/pm", 0) == 0) {
                    i += 4;
                    text.Append(w.pm ? "PM" : "AM");
                } else if (p.substr(i).rfind("A/P", 0) == 0 || p.substr(i).rfind("a/p", 0) == 0) {
                    i += 2;
                    text.Append(w.pm ? "PM" : "AM");
                }
                break;
            case 'E':
                // Two characters before the "E" of "0.0E+0" stands the point, which means one
                // decimal and the short form; in "0.00E+00" a digit stands there. The rest of the
                // pattern is not read, as the exponent is already written.
                ScientificText(text, w.value, i >= 2 && p[i - 2] == '.');
                w.stopped = true;
                break;
            case '\\': {
                if (i + 1 >= p.size()) break;
                const char next = p[i + 1];
                if (next == ':' || next == '-' || next == ' ') {
                    // These three keep their place beside the number through AppendLiteral; other
                    // escaped characters go straight to the literal list.
                    AppendLiteral(w, next);
                    ++i;
                } else if ((next == '(' || next == ')') && !w.text_section) {
                    // The parenthesis is read as a code of its own.
                } else {
                    w.literal.Put(static_cast<unsigned char>(next));
                    ++i;
                }
                break;
            }
            // The point comes here and writes nothing: the number's text has its own, and
            // SetDecimals settles the places behind it.
            default:
                // "General" inside a pattern ("(General)") is the number as General shows it.
                if (GeneralAt(p, i)) {
                    PutPlaceholder(w);
                    w.number_placed = true;
                    i += kGeneral.size() - 1;
                }
                break;
        }
    }
}

// The digits of a fraction of a second: n places of the time's second.
void AppendSecondFraction(const Walk& w, size_t n, CellText& text) {
    // The digits are taken one at a time and cut, not rounded, and at most three are written. The
    // limit of 9 guards against a product that rounding has carried up to 10.
    const double seconds = (w.value - std::floor(w.value)) * 86400.0;
    double fraction = seconds - std::floor(seconds);
    text.Append('.');
    for (size_t k = 0; k < n && k < 3; ++k) {
        fraction *= 10;
        const int digit = std::min(static_cast<int>(fraction), 9);
        text.Append(static_cast<char>('0' + digit));
        fraction -= digit;
    }
}

// A date's or time's pattern: its parts and its literal texts in place.
void WalkDatePattern(Walk& w) {
    std::string_view p = w.pattern;
    CellText& text = w.text;
    for (size_t i = 0; i < p.size(); ++i) {
        const char c = p[i];
        const char lower = Lower(c);
        // Length of the run of the same letter at i, which tells "d" from "dd", "ddd" and "dddd".
        // Literal characters do not use it, so a repeated one is written as often as it stands.
        const size_t n = RunLength(p, i);
        switch (lower) {
            case '"': {
                size_t j = i + 1;
                for (; j < p.size() && p[j] != '"'; ++j)
                    text.Append(p[j]);
                i = j;
                continue;
            }
            case '\\':
                if (i + 1 < p.size()) text.Append(p[++i]);
                continue;
            case '_':
            case '*':
                ++i;
                continue;
            case '[': {
                const size_t close = p.find(']', i);
                // An unclosed bracket ends the pattern; a closed one is skipped without output.
                i = close == std::string_view::npos ? p.size() : close;
                continue;
            }
            case 'a': {
                std::string_view at = p.substr(i);
                if (at.rfind("AM/PM", 0) == 0 || at.rfind("am/pm", 0) == 0) {
                    i += 4;
                } else if (at.rfind("A/P", 0) == 0 || at.rfind("a/p", 0) == 0) {
                    i += 2;
                } else {
                    text.Append(c);
                    continue;
                }
                text.Append(w.pm ? "PM" : "AM");
                continue;
            }
            case '.':
                if (i + 1 < p.size() && p[i + 1] == '0') {
                    // The zeros after the point set the number of fraction digits, and they are
                    // stepped over together. A point with no zero behind it is plain text.
                    const size_t zeros = RunLength(p, i + 1);
                    AppendSecondFraction(w, zeros, text);
                    i += zeros;
                } else {
                    text.Append(c);
                }
                continue;
            case 'd':
                if (n <= 2)
                    AppendNumber(text, w.date_parts.day, static_cast<int>(n));
                else if (n == 3)
                    text.Append(std::string_view(DayName(w.date_parts.weekday)).substr(0, 3));
                else
                    text.Append(DayName(w.date_parts.weekday));
                break;
            case 'h': {
                int hour = w.time_parts.hour;
                if (RestHoldsAmPm(p.substr(i + n))) {
                    // pm is taken before the hour is reduced: 0 shows as 12 AM, 12 as 12 PM and 13
                    // as 1 PM.
                    w.pm = hour >= 12;
                    if (hour > 12) hour -= 12;
                    if (hour == 0) hour = 12;
                }
                AppendNumber(text, hour, static_cast<int>(std::min<size_t>(n, 2)));
                break;
            }
            case 'm': {
                // Minutes directly after ":" and directly before the seconds ("mm:ss",
                // "mmss"); otherwise the month.
                const bool minutes =
                    (i > 0 && p[i - 1] == ':') || (i + n < p.size() && Lower(p[i + n]) == 's') ||
                    (i + n + 1 < p.size() && p[i + n] == ':' && Lower(p[i + n + 1]) == 's');
                if (minutes)
                    AppendNumber(text, w.time_parts.minute,
                                 static_cast<int>(std::min<size_t>(n, 2)));
                else if (n == 3)
                    text.Append(MonthName(w.date_parts.month, false));
                else if (n >= 4)
                    text.Append(MonthName(w.date_parts.month, true));
                else
                    AppendNumber(text, w.date_parts.month, static_cast<int>(n));
                break;
            }
            case 's':
                AppendNumber(text, w.time_parts.second, static_cast<int>(std::min<size_t>(n, 2)));
                break;
            case 'y':
                // "yy" shows the last two digits, so 2005 gives "05"; a run of another length
                // shows the whole year.
                AppendNumber(text, n == 2 ? w.date_parts.year % 100 : w.date_parts.year, 2);
                break;
            case '#':
            case '0':
            case '?':
            case '@':
                // Digit placeholders write nothing in a date.
                continue;
            default:
                text.Append(c);
                continue;
        }
        // Just the d, h, m, s and y codes get here, with the rest of their run still to be
        // skipped. The other cases have moved i themselves and continued.
        i += n - 1;
    }
}

// A pattern that opens this way is not walked: a number with a point goes through TrimGeneral, and
// other text stays as it is.
bool StartsWithGeneral(std::string_view pattern) {
    if (pattern.size() < kGeneral.size()) return false;
    for (size_t i = 0; i < kGeneral.size(); ++i) {
        if (Lower(pattern[i]) != Lower(kGeneral[i])) return false;
    }
    return true;
}

// Elapsed time in a leading bracket ("[h]", "[mm]", "[ss]"): the whole hours, minutes or
// seconds of the value, days included.
void ElapsedTime(std::string_view bracket, const Walk& w, CellText& text) {
    // Needs a character between the brackets, as code[0] is read next. This also turns away the
    // empty bracket of a section that has none.
    if (bracket.size() < 3) return;
    std::string_view code = bracket.substr(1, bracket.size() - 2);
    char c = Lower(code[0]);
    for (char k : code) {
        // One repeated letter is required, so a colour such as "[Red]" leaves without output.
        if (Lower(k) != c) return;
    }
    // 1.5 days under "[h]" are 1 * 24 + 12 hours, written as "36".
    auto days = static_cast<long long>(std::floor(w.value));
    long long hours = days * 24 + w.time_parts.hour;
    long long value = c == 'h'   ? hours
                      : c == 'm' ? hours * 60 + w.time_parts.minute
                      : c == 's' ? (hours * 60 + w.time_parts.minute) * 60 + w.time_parts.second
                                 : -1;
    if (value >= 0) AppendNumber(text, value, static_cast<int>(std::min<size_t>(code.size(), 2)));
}

}  // namespace

// Writes a finite value below 16 integer digits as plain decimals and a larger one as an exponent
// text of three digits. `exponent` tells the caller that the result is no plain decimal, which
// includes "#NUM!" for a value that is not finite.
void FloatToText(CellText& text, double value, bool& exponent) {
    exponent = false;
    text.Clear();
    if (!std::isfinite(value)) {
        text.Assign("#NUM!");
        exponent = true;
        return;
    }
    // The 15 significant digits a double holds: the decimal form the workbook's author typed,
    // without the binary fraction's tail (80.52, not 80.519999999999996).
    // to_chars gives what "%.14e" gives, correctly rounded, several times faster.
    char buffer[64];
    // One byte is held back for the zero that ends the text, since to_chars writes none and strchr
    // and atoi need it.
    const std::to_chars_result written = std::to_chars(
        buffer, buffer + sizeof buffer - 1, std::fabs(value), std::chars_format::scientific, 14);
    *written.ptr = '\0';
    std::string digits(1, buffer[0]);
    // buffer[1] is the point; the 14 digits behind it join the first one, so digits holds 15.
    digits.append(buffer + 2, 14);
    const int power = std::atoi(std::strchr(buffer, 'e') + 1);
    const int integer_digits = power + 1;
    if (value < 0) text.Append('-');
    // The limit also keeps the cut of `digits` below in range, as it has 15 characters and
    // integer_digits is then at most 15.
    if (integer_digits >= 16) {
        // Four digits, plus 5, cut to three; a carry into a fifth digit moves the exponent.
        int lead = std::stoi(digits.substr(0, 4)) + 5;
        int shown_power = power;
        // A first four digits of 9996 become 10001, then 1000, which shows as "1.00" with the
        // power raised by one; 1234 becomes 1239 and shows as "1.23".
        if (lead >= 10000) {
            lead /= 10;
            ++shown_power;
        }
        const int three = lead / 10;
        std::snprintf(buffer, sizeof buffer, "%d.%02dE+%d", three / 100, three % 100, shown_power);
        text.Append(buffer);
        exponent = true;
        return;
    }
    std::string fixed;
    if (integer_digits > 0) {
        fixed = digits.substr(0, static_cast<size_t>(integer_digits)) + "." +
                digits.substr(static_cast<size_t>(integer_digits));
    } else {
        // For 0.00123 the power is -3 and integer_digits -2, so two zeros go between the point and
        // the digits.
        fixed = "0." + std::string(static_cast<size_t>(-integer_digits), '0') + digits;
    }
    // 15 places after the point.
    const size_t point = fixed.find('.');
    // Pads or cuts to the same length, so a value too small for 15 places becomes a row of zeros.
    fixed.resize(point + 16, '0');
    text.Append(fixed);
}

// Cuts to at most ten characters from the number's start, point included, then drops trailing
// zeros; nothing is rounded. A number without a point keeps its digits.
void TrimGeneral(CellText& text) {
    int start = NumberStart(text);
    if (start < 0) return;
    int point = text.Find('.', start);
    int length = text.size() - start;
    if (length > 10) {
        // With nine or more digits ahead of the point, no decimal would fit within ten characters,
        // so the cut is at the point: "123456789.12" becomes "123456789".
        if (point >= 0 && point - start < 9)
            text.Truncate(start + 10);
        else if (point >= 0)
            text.Truncate(point);
    }
    // Looked for again because the cut may have removed it.
    point = text.Find('.', start);
    if (point < 0) return;
    int end = text.size();
    while (end > point + 1 && text[end - 1] == '0')
        --end;
    // With no decimals left the point goes too: "12.000" becomes "12".
    if (end == point + 1) end = point;
    text.Truncate(end);
}

int FormatCellValue(ExcelRun& r, CellText& text, int index, double value, bool is_text) {
    // A copy, since it may be replaced by General below. Pattern and bracket are later views into
    // it, so it must not change once they are taken.
    std::string section(ChooseFormatSection(r, text.view(), index, is_text));
    // A text shows as it is unless its section is one that shows text.
    if (is_text && !IsTextSection(section)) section = kGeneral;
    const bool text_section = IsTextSection(section);
    const int kind = AnalyseNumberFormat(section, text.view(), is_text);
    const double original = value;
    // Has to be asked before the minus is erased below, because the text's minus is what marks the
    // value as negative.
    const bool own_negative_section = UsesNegativeSection(r, text.view(), index, is_text);
    bool negative = false;
    if (text_section) {
        // A number under "@" shows as General would show it. Its minus stays in the text, so no
        // sign is added later.
        if (!is_text && IsNumericText(text.view()) && !HoldsCodeChar(section, 'E') &&
            text.Find('.') >= 0)
            TrimGeneral(text);
    } else if (value < 0) {
        value = -value;
        int minus = text.Find('-');
        if (minus >= 0) text.Erase(minus, 1);
        negative = true;
    }

    // A leading bracket ("[Red]", "[h]") is no pattern of its own.
    std::string_view pattern = section;
    std::string_view bracket;
    // This has to come before the search for date codes: the "d" of "[Red]" would count as a day
    // and turn a number format into a date.
    if (!pattern.empty() && pattern[0] == '[') {
        size_t close = pattern.find(']');
        if (close != std::string_view::npos) {
            bracket = pattern.substr(0, close + 1);
            pattern.remove_prefix(close + 1);
        }
    }

    Walk w(text, pattern, value, text_section);
    if (!is_text && HoldsDateCodes(pattern)) {
        double serial = std::floor(original);
        if (r.date_1904) serial += kDays1904;
        // The cap brings a huge serial into the range of int64_t before the cast. A negative value
        // is refused by its original sign, as `value` has lost it by now.
        if (original < 0 ||
            !SerialToDate(static_cast<int64_t>(std::min(serial, 1e12)), w.date_parts)) {
            // No date: the number as General shows it.
            bool exponent = false;
            FloatToText(text, original, exponent);
            // An exponent text stays whole, since the zero ending "1.23E+20" belongs to the power.
            // FloatToText wrote the sign from `original`, so returning here adds no second one.
            if (!exponent) TrimGeneral(text);
            return kind;
        }
        SerialToTime(value, w.time_parts);
        text.Clear();
        w.date = true;
        // The bracket stood ahead of the pattern, so its units are written first: 1.5 under
        // "[h]:mm" gives "36", and the walk adds ":00".
        ElapsedTime(bracket, w, text);
    }

    if (w.date) {
        WalkDatePattern(w);
    } else if (!StartsWithGeneral(pattern)) {
        const bool general_inside = HoldsCode(pattern, GeneralAt);
        int decimals = 0;
        if (HoldsCodeChar(section, '?')) {
            CutAfterPoint(text);
            // A fraction's pattern is not walked, and this flag also keeps SetDecimals away from
            // the two places just left.
            w.stopped = true;
        } else {
            if (!HoldsCodeChar(section, 'E') && !text_section && !general_inside) {
                decimals = DigitsAfterPoint(section);
                int rounding = decimals + (HoldsCodeChar(section, '%') ? 2 : 0);
                // Adding half of the last shown place turns the later cut into rounding: 1.256
                // under "0.00" becomes 1.261 and is cut to "1.26". A percentage needs two places
                // more because its point moves. Sections with "E" are left out, as ScientificText
                // rounds by itself.
                w.value = value + 0.5 / std::pow(10.0, rounding);
                bool exponent = false;
                FloatToText(text, w.value, exponent);
            }
            // The codes work on the uncut text, as ApplyPercent needs the digits behind the point;
            // the places are set after the walk.
            WalkNumberPattern(w);
        }
        if (general_inside && !is_text && text.Find('.') >= 0)
            TrimGeneral(text);
        else if (!w.stopped && !text_section)
            SetDecimals(text, decimals);
    } else if (!is_text && IsNumericText(text.view()) && text.Find('.') >= 0) {
        TrimGeneral(text);
    }

    if (w.literal.count > 0 && !w.literal.PlaceholderOnly()) {
        // The text is both source and target, so the number is saved first. A section with literal
        // texts but no placeholder shows those texts alone, and two "@" show the text twice.
        r.number_copy.Assign(text.view());
        text.Clear();
        for (int i = 0; i < w.literal.count; ++i) {
            int item = w.literal.items[i];
            if (item == kPlaceholder)
                text.Append(r.number_copy.view());
            else
                text.Append(static_cast<char>(item));
        }
    }
    if (negative && w.parentheses) {
        // The parentheses go around the literal texts as well: -1234 under the negative section of
        // format 5 is "$1,234" by now and ends as "($1,234)".
        text.Insert(0, "(");
        text.Append(')');
    } else if (negative && !own_negative_section) {
        // A section of its own for negative numbers shows what it writes, no minus of ours.
        text.Insert(0, "-");
    }
    return kind;
}

}  // namespace pvx::excel
