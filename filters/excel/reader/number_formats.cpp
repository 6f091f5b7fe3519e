/*
 * Turns FORMAT records and a table of built-ins into lists of sections in r.formats, and decides
 * which section and which value kind a cell's text calls for. SetFormat replaces whatever an entry
 * held, so the built-ins have to be loaded before the workbook's own records are read. For a cell,
 * ChooseFormatSection tests the text for number, zero and sign to find the wanted section, and
 * AnalyseNumberFormat derives a kind from a section. UsesNegativeSection makes the same test
 * again, so that a caller can learn whether the sign is left to the format.
 */
#include "reader/number_formats.h"

#include <cctype>
#include <cstring>

#include "pvx/exit_code.h"
#include "pvx/warnings.h"
#include "reader/record_input.h"

namespace pvx::excel {
namespace {

struct Builtin {
    int index;
    const char* format;
};

// The indexes go into r.formats without a range check, so an entry added here has to stay below
// kFormatEntries. Numbers 23 to 36 are not set by this table.
constexpr Builtin kBuiltinFormats[] = {
    {0, "General"},
    {1, "0"},
    {2, "0.00"},
    {3, "#,##0"},
    {4, "#,##0.00"},
    {5, "\"$\"#,##0_);\\(\"$\"#,##0\\)"},
    {6, "\"$\"#,##0_);[Red]\\(\"$\"#,##0\\)"},
    {7, "\"$\"#,##0.00_);\\(\"$\"#,##0.00\\)"},
    {8, "\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)"},
    {9, "0%"},
    {10, "0.00%"},
    {11, "0.00E+00"},
    {12, "#\\ ?/?"},
    {13, "#\\ ??"},
    {14, "m/d/yy"},
    {15, "d\\-mmm\\-yy"},
    {16, "d\\-mmm"},
    {17, "mmm\\-yy"},
    {18, "h:mm\\ AM/PM"},
    {19, "h:mm:ss\\ AM/PM"},
    {20, "h:mm"},
    {21, "h:mm:ss"},
    {22, "m/d/yy\\ h:mm"},
    {37, "#,##0_);\\(#,##0\\)"},
    {38, "#,##0_);[Red]\\(#,##0\\)"},
    {39, "#,##0.00_);\\(#,##0.00\\)"},
    {40, "#,##0.00_);[Red]\\(#,##0.00\\)"},
    {41, "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)"},
    {42, "_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)"},
    {43, "_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)"},
    {44, "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)"},
    {45, "mm:ss"},
    {46, "[h]:mm:ss"},
    {47, "mm:ss.0"},
    {48, "##0.0E+0"},
    {49, "@"},
};

constexpr char kTooManyFormats[] =
    "number formats beyond the 300 a worksheet can hold were left out; cells using them show "
    "as General";

// '#', '?' and '@' are not among these, so a section such as "#,##0" does not pass as numeric
// text, while "0.00" does.
constexpr char kNumberPunctuation[] = " \\^\"'<>()+-$.,Ee%";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Pairs the spelling of a whole section with a kind. The comparison heeds case, so "H:MM" misses
// the table and is settled by its first telling character instead.
struct TimeFormat {
    const char* text;
    int kind;
};

// Sections that imply a kind whatever their characters say.
constexpr TimeFormat kExactKinds[] = {
    {"m/d/yy", kKindDate},           {"m/d/yy\\ h:mm", kKindDate}, {"h:mm\\ AM/PM", kKindDate},
    {"[h]:mm:ss", kKindTime},        {"mm:ss.0", kKindTime},       {"mm:ss", kKindTime},
    {"hh:mm:ss\\ AM/PM", kKindTime}, {"hh:mm:ss", kKindTime},      {"hh:mm\\ ", kKindTime},
    {"h:mm:ss", kKindTime},          {"h:mm", kKindTime},          {"h:mm:ss\\ AM/PM", kKindTime},
    {"d\\-mmm\\-yy", kKindDate},     {"d\\-mmm", kKindDate},       {"mmm\\-yy", kKindDate},
    {"mm/D/YY\\ ", kKindDate},
};

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace

void SetFormat(NumberFormat& format, std::string_view text) {
    format.sections.clear();
    size_t i = 0;
    while (i < text.size() && static_cast<int>(format.sections.size()) < kFormatSections) {
        // Empty pieces take no place in the list: "0;;@" gives two sections, and "@" becomes the
        // second.
        while (i < text.size() && text[i] == ';')
            ++i;
        size_t start = i;
        while (i < text.size() && text[i] != ';')
            ++i;
        if (i > start) format.sections.emplace_back(text.substr(start, i - start));
    }
}

void LoadBuiltinFormats(ExcelRun& r) {
    for (const Builtin& b : kBuiltinFormats)
        SetFormat(r.formats[b.index], b.format);
}

void ReadFormat(ExcelRun& r) {
    RecordCursor in(r.record);
    int index = -1;
    if (r.biff_level == kBiff5) {
        index = in.U16();
        if (index >= kFormatEntries) return;
    } else {
        // Before BIFF5 a format's number is its place among the FORMAT records, counted in
        // formats_read, so a record skipped without counting would shift the later ones.
        if (r.biff_level == kBiff4) in.Skip(2);
        index = r.formats_read++;
        if (index >= kFormatEntries) {
            Warn(kExitWarningPartial, kTooManyFormats);
            return;
        }
    }
    int length = in.U8();
    std::string_view text = in.Bytes(length);
    SetFormat(r.formats[index], text);
}

bool IsNumericText(std::string_view text) {
    int first_digit = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        // strchr also finds the zero that ends its string, so a zero byte in the text needs a test
        // of its own.
        char c = text[i];
        if (IsDigit(c)) {
            if (first_digit < 0) first_digit = static_cast<int>(i);
        } else if (c == '\0' || std::strchr(kNumberPunctuation, c) == nullptr) {
            return false;
        }
    }
    if (first_digit < 0) return false;
    std::string_view after = text.substr(static_cast<size_t>(first_digit));
    // The minus of "-5" stands before the first digit and is not looked at here; "1E-05" passes by
    // its "E", and "1-2" fails.
    if (after.find('-') != std::string_view::npos)
        return after.find_first_of("Ee") != std::string_view::npos;
    return true;
}

bool IsZeroText(std::string_view text) {
    for (char c : text) {
        if (c == 'e' || c == 'E') break;
        if (c >= '1' && c <= '9') return false;
    }
    return true;
}

bool IsTextSection(std::string_view section) {
    for (size_t i = 0; i < section.size(); ++i) {
        if (section[i] == '@' && (i == 0 || section[i - 1] != '\\')) return true;
    }
    return false;
}

namespace {

// The section a text asks for: 1 positive, 2 negative, 3 zero, 4 text.
size_t WantedSection(std::string_view text, bool numeric) {
    if (!numeric) return 4;
    if (IsZeroText(text)) return 3;
    // A minus is a sign only ahead of the first digit: "-1.5" asks for section 2, "1E-05" for
    // section 1. "-0.00" has already gone to section 3.
    size_t digit = text.find_first_of("0123456789");
    return text.substr(0, digit).find('-') != std::string_view::npos ? 2 : 1;
}

const NumberFormat* FormatAt(const ExcelRun& r, int index) {
    return index >= 0 && index < kFormatEntries ? &r.formats[index] : nullptr;
}

}  // namespace

bool UsesNegativeSection(const ExcelRun& r, std::string_view text, int index, bool is_text) {
    const bool numeric = !is_text && IsNumericText(text);
    const NumberFormat* format = FormatAt(r, index);
    return format != nullptr && format->sections.size() >= 2 && WantedSection(text, numeric) == 2;
}

std::string_view ChooseFormatSection(const ExcelRun& r, std::string_view text, int index,
                                     bool is_text) {
    const bool numeric = !is_text && IsNumericText(text);
    const size_t wanted = WantedSection(text, numeric);
    const NumberFormat* format = FormatAt(r, index);
    // A zero under a format of two sections wants the third and falls through to section 1. The
    // view returned points into the table, so it holds only while that entry stays unchanged.
    if (format != nullptr && format->sections.size() >= wanted) return format->sections[wanted - 1];
    if (format != nullptr && !format->sections.empty()) {
        const std::string& first = format->sections[0];
        if (numeric || IsTextSection(first)) return first;
    } else if (format != nullptr) {
        return kGeneral;
    }
    const NumberFormat& standard = r.formats[0];
    if (standard.sections.empty()) return kGeneral;
    return standard.sections[0];
}

int AnalyseNumberFormat(std::string_view section, std::string_view text, bool is_text) {
    if (EqualsNoCase(section, kGeneral)) {
        bool numeric = !is_text && IsNumericText(text);
        // Under General, "12.5" is a number, but "12", having no point, is given the text kind.
        return numeric && text.find('.') != std::string_view::npos ? kKindNumber : kKindText;
    }
    // A section that shows text gives text, whatever stands around its "@".
    if (IsTextSection(section)) return kKindText;
    if (IsNumericText(section)) return kKindNumber;
    for (const TimeFormat& t : kExactKinds) {
        if (section == t.text) return t.kind;
    }
    // The first telling character decides: "h:mm:ss.0" is a time by its "h", "#,##0" a number by
    // its comma.
    for (char c : section) {
        if (std::strchr("$,EedDyY%", c) != nullptr && c != '\0') return kKindNumber;
        if (std::strchr("HShs", c) != nullptr && c != '\0') return kKindTime;
    }
    return kKindNumber;
}

}  // namespace pvx::excel
