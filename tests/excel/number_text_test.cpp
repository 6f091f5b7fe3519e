// Number text and number formats: the display text and value kind of values under formats,
// serial dates and times, and the choice of a format's section.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "reader/excel_run.h"
#include "reader/number_formats.h"
#include "reader/number_text.h"
#include "reader/serial_dates.h"

namespace {

using pvx::excel::CellText;
using pvx::excel::ExcelRun;

constexpr int kCustom = 164;  // the first number a workbook gives its own formats

struct Shown {
    std::string text;
    int kind = 0;
};

// The workbook of the tests: BIFF5 with its built-in formats.
std::unique_ptr<ExcelRun> Workbook(bool date_1904 = false) {
    auto r = std::make_unique<ExcelRun>();
    r->biff_level = pvx::excel::kBiff5;
    r->date_1904 = date_1904;
    pvx::excel::LoadBuiltinFormats(*r);
    return r;
}

// A number shown as a cell handler shows it: its plain text, formatted unless that is in
// exponent form (kind 4 then).
Shown Number(ExcelRun& r, double value, int index) {
    CellText text;
    bool exponent = false;
    pvx::excel::FloatToText(text, value, exponent);
    Shown s{std::string(text.view()), pvx::excel::kKindNumber};
    if (!exponent) {
        s.kind = pvx::excel::FormatCellValue(r, text, index, value, false);
        s.text = std::string(text.view());
    }
    return s;
}

Shown Number(double value, const std::string& format, bool date_1904 = false) {
    auto r = Workbook(date_1904);
    pvx::excel::SetFormat(r->formats[kCustom], format);
    return Number(*r, value, kCustom);
}

Shown Text(const std::string& label, const std::string& format) {
    auto r = Workbook();
    pvx::excel::SetFormat(r->formats[kCustom], format);
    CellText text;
    text.Assign(label);
    int kind = pvx::excel::FormatCellValue(*r, text, kCustom, 0, true);
    return {std::string(text.view()), kind};
}

struct Case {
    double value;
    const char* format;  // a format's text, or "#n" for built-in format n
    const char* text;
    int kind;
};

Shown Of(const Case& c) {
    if (c.format[0] == '#' && c.format[1] >= '0' && c.format[1] <= '9') {
        auto r = Workbook();
        return Number(*r, c.value, std::atoi(c.format + 1));
    }
    return Number(c.value, c.format);
}

void ExpectCases(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) {
        Shown s = Of(*c);
        EXPECT_EQ(s.text, c->text) << c->value << " under " << c->format;
        EXPECT_EQ(s.kind, c->kind) << c->value << " under " << c->format;
    }
}

TEST(NumberText, TheEdgeCasesOfTheFormats) {
    const Case cases[] = {
        {1234567.891, "#,##0.00", "1,234,567.89", 4},
        {0.5, "0%", "50%", 4},
        {0.1234, "0.00%", "12.34%", 4},
        {-1234, "#37", "(1,234)", 4},
        {-1234, "#,##0", "-1,234", 4},
        {1.0 / 3, "General", "0.33333333", 4},
        {0.75, "#18", "6:00 PM", 128},
        {0.25, "#18", "6:00 AM", 128},
        {1.5, "?", "1.50", 4},
        {61, "m/d/yy", "3/1/00", 128},
        {35000, "mmmm", "October", 4},
        {31, "mmmm", "January", 4},
        {-1234.5, "#5", "($1,235)", 4},
        {1234.5, "#7", "$1,234.50", 4},
        {0, "#41", "-", 4},
        {0.5, "#9", "50%", 4},
        {12345.678, "#11", "1.23E+04", 4},
        {0.001234, "#11", "1.23E-03", 4},
        {0, "#11", "0.00E+00", 4},
        {12345.678, "#48", "1.2E+4", 4},
        {2.675, "0.00", "2.68", 4},
        {0.125, "0.00", "0.13", 4},
        {5, "0.00", "5.00", 4},
        {5, "0", "5", 4},
        {1.5, "#14", "1/1/00", 128},
        {35000.75, "#22", "10/28/95 18:00", 128},
        {35000, "#15", "28-Oct-95", 128},
        {35000, "#16", "28-Oct", 128},
        {35000, "#17", "Oct-95", 128},
        {0.5104166666, "#21", "12:15:00", 64},
        {0.5104166666, "#20", "12:15", 64},
        {0.5104166666, "#19", "12:15:00 PM", 64},
    };
    ExpectCases(std::begin(cases), std::end(cases));
}

TEST(NumberText, NumbersAsTheyAreStored) {
    struct Plain {
        double value;
        const char* text;
        bool exponent;
    } cases[] = {
        {1.5, "1.500000000000000", false},
        {-0.05, "-0.050000000000000", false},
        {0, "0.000000000000000", false},
        {80.52, "80.520000000000000", false},  // 15 significant digits, not the binary tail
        {1e15, "1.00E+15", true},
        {-2.5e20, "-2.50E+20", true},
        {9.9999e15, "1.00E+16", true},  // the rounding carries into the exponent
        {std::nan(""), "#NUM!", true},
        {std::numeric_limits<double>::infinity(), "#NUM!", true},
    };
    for (const Plain& c : cases) {
        CellText text;
        bool exponent = false;
        pvx::excel::FloatToText(text, c.value, exponent);
        EXPECT_EQ(text.view(), c.text) << c.value;
        EXPECT_EQ(exponent, c.exponent) << c.value;
    }
}

TEST(NumberText, GeneralShowsTenCharactersAndNoTrailingZeros) {
    const Case cases[] = {
        {5, "General", "5", 4},
        {80.52, "General", "80.52", 4},
        {-1.0 / 3, "General", "-0.33333333", 4},
        {2.0 / 3, "General", "0.66666666", 4},  // cut, not rounded
        {1e14, "General", "100000000000000", 4},
        {1000000, "General", "1000000", 4},  // zeros of the whole number stay
        {123456789012.5, "General", "123456789012", 4},
        {0.00001, "General", "0.00001", 4},
        {12.5, "(General)", "12.5", 4},
        {-12.5, "0;(General)", "(12.5)", 4},
    };
    ExpectCases(std::begin(cases), std::end(cases));
}

// Serial 1 is 1 January 1900 and 60 the 29 February the workbook's author saw; from 61 on
// the serials count from 30 December 1899. Dates stop at 31 December 9999.
TEST(NumberText, SerialDates) {
    const Case cases[] = {
        {0, "m/d/yyyy", "1/0/1900", 4},
        {1, "m/d/yy", "1/1/00", 128},
        {59, "m/d/yy", "2/28/00", 128},
        {60, "m/d/yy", "2/29/00", 128},
        {61, "m/d/yy", "3/1/00", 128},
        {366, "m/d/yy", "12/31/00", 128},
        {367, "m/d/yyyy", "1/1/1901", 4},
        {36526, "dddd d mmmm yyyy", "Saturday 1 January 2000", 4},
        {2958465, "m/d/yyyy", "12/31/9999", 4},
        {2958466, "m/d/yyyy", "2958466", 4},
        {-1.5, "m/d/yy", "-1.5", 128},
        {23459, "dd.mm.yyyy", "23.03.1964", 4},
        {23459, "d \"de\" mmmm", "23 de March", 4},
        {23459, "ddd, mmm d", "Mon, Mar 23", 4},
    };
    ExpectCases(std::begin(cases), std::end(cases));
    // The 1904 system: 1462 days later; the value stays as stored.
    EXPECT_EQ(Number(21997, "m/d/yy", true).text, "3/23/64");
    EXPECT_EQ(Number(0, "m/d/yyyy", true).text, "1/1/1904");
}

TEST(NumberText, Times) {
    const Case cases[] = {
        {0.75, "h:mm AM/PM", "6:00 PM", 64},           {0.5, "h:mm AM/PM", "12:00 PM", 64},
        {0.0, "hh:mm AM/PM", "12:00 AM", 64},          {1.5, "#46", "36:00:00", 64},
        {0.0625 + 30.0 / 86400, "#45", "30:30", 64},  // 1:30:30: minutes before seconds
        {0.0625 + 30.5 / 86400, "#47", "30:30.5", 64}, {0.0104166666, "mmss", "1500", 64},
    };
    ExpectCases(std::begin(cases), std::end(cases));
}

TEST(NumberText, LiteralTexts) {
    const Case cases[] = {
        {1234, "\"$\"#,##0", "$1,234", 4},
        {12.5, "0.0 \"kg\"", "12.5kg", 4},
        {-3, "0;-0", "-3", 4},
        {-3, "0;[Red]0", "3", 4},  // a negative section of its own writes no minus
        {-3, "[Red]0", "-3", 4},
        {0, "0;-0;\"zero\"", "zero", 4},
        {7, "0.00\\ \"m\"", "7.00 m", 4},
    };
    ExpectCases(std::begin(cases), std::end(cases));
}

// A text cell keeps its text: numeric-looking labels are text, and text sections put their
// literal texts around it.
TEST(NumberText, TextCells) {
    struct TextCase {
        const char* label;
        const char* format;
        const char* text;
        int kind;
    } cases[] = {
        {"hello", "General", "hello", 2},
        {"1.23456789012", "General", "1.23456789012", 2},
        {"00123", "0.00", "00123", 2},
        {"3/1/00", "m/d/yy", "3/1/00", 2},
        {"Smith", "\"Name: \"@", "Name: Smith", 2},
        {"x", "0;-0;0;[Blue]@", "x", 2},
        {"x", "_-@_-", "x", 2},
    };
    for (const TextCase& c : cases) {
        Shown s = Text(c.label, c.format);
        EXPECT_EQ(s.text, c.text) << c.label << " under " << c.format;
        EXPECT_EQ(s.kind, c.kind) << c.label << " under " << c.format;
    }
}

TEST(NumberText, SectionChoice) {
    auto r = Workbook();
    pvx::excel::SetFormat(r->formats[kCustom], "0.0;;;@");
    EXPECT_EQ(r->formats[kCustom].sections.size(), 2u);  // runs of ";" separate once
    pvx::excel::SetFormat(r->formats[kCustom], "a;b;c;d;e");
    EXPECT_EQ(r->formats[kCustom].sections.size(), 4u);
    struct Choice {
        const char* text;
        bool is_text;
        const char* section;
    } choices[] = {
        {"5.000000000000000", false, "a"},
        {"-5.000000000000000", false, "b"},
        {"0.000000000000000", false, "c"},
        {"-0.000000000000000", false, "c"},
        {"hello", true, "d"},
        {"1.5", true, "d"},
    };
    for (const Choice& c : choices)
        EXPECT_EQ(pvx::excel::ChooseFormatSection(*r, c.text, kCustom, c.is_text), c.section);
    // A format without sections, or beyond the table, is General; a missing section falls
    // back to the first (numbers, or a first that shows text) or to format 0.
    pvx::excel::SetFormat(r->formats[kCustom], "");
    EXPECT_EQ(pvx::excel::ChooseFormatSection(*r, "5.0", kCustom, false), "General");
    EXPECT_EQ(pvx::excel::ChooseFormatSection(*r, "5.0", 300, false), "General");
    pvx::excel::SetFormat(r->formats[kCustom], "0.00");
    EXPECT_EQ(pvx::excel::ChooseFormatSection(*r, "-5.0", kCustom, false), "0.00");
    EXPECT_EQ(pvx::excel::ChooseFormatSection(*r, "text", kCustom, true), "General");
    pvx::excel::SetFormat(r->formats[kCustom], "\"x\"@");
    EXPECT_EQ(pvx::excel::ChooseFormatSection(*r, "text", kCustom, true), "\"x\"@");
}

TEST(NumberText, KindsOfSections) {
    struct KindCase {
        const char* section;
        const char* text;
        int kind;
    } cases[] = {
        {"General", "5.000", 4},      {"General", "abc", 2},  {"@", "5.0", 2},
        {"0.00", "5.0", 4},           {"#,##0", "5.0", 4},    {"m/d/yy", "5.0", 128},
        {"d\\-mmm\\-yy", "5.0", 128}, {"h:mm", "5.0", 64},    {"[h]:mm:ss", "5.0", 64},
        {"dd/mm/yyyy", "5.0", 4},     {"hh\"h\"", "5.0", 64}, {"\"x\"", "5.0", 4},
    };
    for (const KindCase& c : cases)
        EXPECT_EQ(pvx::excel::AnalyseNumberFormat(c.section, c.text, false), c.kind) << c.section;
}

// Formatting never writes past the cell's text: a long text is cut and says so.
TEST(NumberText, EditsStopAtTheEndOfTheText) {
    auto r = Workbook();
    pvx::excel::SetFormat(r->formats[kCustom], "\"" + std::string(98, 'x') + "\"@");
    CellText text;
    text.Assign(std::string(CellText::kCapacity, 'a'));
    pvx::excel::FormatCellValue(*r, text, kCustom, 0, true);
    EXPECT_EQ(text.size(), CellText::kCapacity);
    EXPECT_TRUE(text.cut());
    EXPECT_EQ(text.view().substr(0, 98), std::string(98, 'x'));
}

TEST(SerialDates, WeekdaysAndTimes) {
    pvx::excel::DateParts d;
    ASSERT_TRUE(pvx::excel::SerialToDate(45000, d));  // 15 March 2023, a Wednesday
    EXPECT_EQ(d.year, 2023);
    EXPECT_EQ(d.month, 3);
    EXPECT_EQ(d.day, 15);
    EXPECT_EQ(d.weekday, 3);
    EXPECT_FALSE(pvx::excel::SerialToDate(-1, d));
    EXPECT_FALSE(pvx::excel::SerialToDate(pvx::excel::kLastDateSerial + 1, d));
    pvx::excel::TimeParts t;
    pvx::excel::SerialToTime(45000.999999, t);
    EXPECT_EQ(t.hour * 3600 + t.minute * 60 + t.second, 86400);  // the last tenth rounds up
    pvx::excel::SerialToTime(0.5 + 1.0 / 86400, t);
    EXPECT_EQ(t.hour, 12);
    EXPECT_EQ(t.minute, 0);
    EXPECT_EQ(t.second, 1);
}

}  // namespace

// A negative value under a text section with an exponent, and values that are no finite
// number, end their walk (they once scaled their mantissa for ever).
TEST(NumberText, ExponentsOfValuesThatCannotBeScaled) {
    EXPECT_FALSE(Number(-42, "@0.00E+00").text.empty());
    EXPECT_FALSE(Number(-42, "0E+0@").text.empty());
    EXPECT_FALSE(Number(std::numeric_limits<double>::infinity(), "@0.00E+00").text.empty());
}
