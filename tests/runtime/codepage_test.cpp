// Code pages: the translation table's editions, CodePageTranslate, and the character escapes
// that CharOut writes and ReadForeignChar, TranslateForeignChar and SkipCharFallback read.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "pvx/page_unicode.h"
#include "pvx/runtime.h"
#include "stream_fixture.h"
#include "test_filter.h"

namespace {

using pvx::CodePageTable;
using streamfixture::Record;
using streamfixture::WithStreams;

// The first row that holds byte in a column's code page, or -1.
int RowOf(const CodePageTable& table, int column, int byte) {
    // The scan goes upwards and stops at the first hit, because one byte may stand in several
    // rows: Windows 0x95 belongs to the bullet operator, the middle dot and the bullet glyph
    // alike. CodePageTranslate settles such ties the same way, so its cases expect the earlier
    // row.
    for (int row = 0; row < table.RowCount(); ++row) {
        // A matching cell alone proves nothing, since it may hold a mere replacement, as 0x1A does
        // for the right arrow in column 437. Available tells the two apart. It is also false for
        // column -1, so a page that ColumnOf does not know ends in -1 here.
        if (table.Cell(row, column) == byte && table.Available(row, column)) return row;
    }
    return -1;
}

// The columns where a row's character exists, as a mask.
uint32_t AvailableMask(const CodePageTable& table, int row) {
    // Bit n stands for column n. A character found only in code page 8592, column 6, gives 0x40;
    // one found only in code page 1250, column 9 of the later edition, gives 0x200.
    uint32_t mask = 0;
    for (int column = 0; column < table.ColumnCount(); ++column) {
        if (table.Available(row, column)) mask |= 1u << column;
    }
    return mask;
}

// Runs the next test steps with the later runtime's table, and back. The test filter sets up
// its descriptor on first use, so it is asked for once before the switch.
struct LaterRuntime {
    LaterRuntime() {
        pvx::ThisFilter();
        testfilter::SetLaterRuntime(true);
    }
    // The switch goes back to the standard table whatever it was before, so these guards must not
    // be nested: the inner one would end the outer one's effect. As a destructor it also runs when
    // a failed ASSERT leaves the test early.
    ~LaterRuntime() { testfilter::SetLaterRuntime(false); }
};

// The later edition puts its two columns behind the first eight, so a page known to both has the
// same index in both. The tests below rely on this when they use fixed column numbers for either
// table.
TEST(CodePageTable, ColumnsOfBothEditions) {
    const CodePageTable& standard = CodePageTable::Standard();
    const CodePageTable& later = CodePageTable::Later();
    EXPECT_EQ(standard.RowCount(), 275);
    EXPECT_EQ(standard.ColumnCount(), 8);
    EXPECT_EQ(later.RowCount(), 277);
    EXPECT_EQ(later.ColumnCount(), 10);
    struct Case {
        int page, standard, later;
    } cases[] = {
        {437, 0, 0},    {9999, 1, 1},  {850, 2, 2},  {819, 3, 3},  {8591, 4, 4},
        {9998, 5, 5},   {8592, 6, 6},  {9997, 7, 7}, {852, -1, 8}, {1250, -1, 9},
        {1252, -1, -1}, {866, -1, -1}, {0, -1, -1},  {-1, -1, -1}, {8593, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(standard.ColumnOf(c.page), c.standard) << c.page;
        EXPECT_EQ(later.ColumnOf(c.page), c.later) << c.page;
        // CodePageIndex answers for whichever edition is switched on, so the standard answer has
        // to be asked for before the guard exists. The guard lives for one pass of the loop, which
        // gives the next case the standard table again.
        EXPECT_EQ(pvx::CodePageIndex(c.page), c.standard) << c.page;
        LaterRuntime later_runtime;
        EXPECT_EQ(pvx::CodePageIndex(c.page), c.later) << c.page;
    }
}

TEST(CodePageTable, OutsideTheTableNothingIsAvailable) {
    const CodePageTable& t = CodePageTable::Standard();
    // Row 275 and column 8 are the first ones past the end of the standard table. Cell answers 0
    // there, which inside the table means that a character has no form in that page, so 0 by
    // itself does not tell a caller that the indexes were wrong.
    for (auto [row, column] : {std::pair{-1, 0}, {275, 0}, {0, -1}, {0, 8}, {100000, 3}}) {
        EXPECT_EQ(t.Cell(row, column), 0);
        EXPECT_FALSE(t.Available(row, column));
    }
    EXPECT_FALSE(CodePageTable::Later().Available(0, 10));
}

TEST(CodePageTable, GroupsOfRows) {
    for (const CodePageTable* t : {&CodePageTable::Standard(), &CodePageTable::Later()}) {
        // Code page 437's bytes 0x80-0xFE in order.
        for (int row = 0; row < 127; ++row) {
            // Row and byte differ by a constant here: row 0 holds 0x80 and row 126 holds 0xFE.
            // Byte 0xFF is not part of this run of rows.
            ASSERT_EQ(t->Cell(row, 0), 0x80 + row);
            ASSERT_TRUE(t->Available(row, 0)) << row;
        }
        // ISO 8859-2's letters of their own: in column 8592 only among the first eight,
        // their base letter elsewhere, nothing for the Symbol font and code page 9997.
        for (int row = 220; row < 268; ++row) {
            // The mask is cut to eight bits because the later edition's columns for 852 and 1250
            // may hold these letters as well. What remains must be bit 6 alone, the column of code
            // page 8592.
            EXPECT_EQ(AvailableMask(*t, row) & 0xFF, 0x40u) << row;
            EXPECT_GE(t->Cell(row, 6), 0xA1) << row;
            for (int column : {0, 1, 2, 3, 4}) {
                // The replacement is a plain letter: in the default C locale isalpha accepts A-Z
                // and a-z only, so an accented byte of the page would fail here.
                EXPECT_TRUE(std::isalpha(t->Cell(row, column))) << row << " " << column;
            }
            EXPECT_EQ(t->Cell(row, 5), 0) << row;
            EXPECT_EQ(t->Cell(row, 7), 0) << row;
        }
        // Code page 9997: bytes 1-7 in its column only; G, g, I, i or nothing elsewhere.
        const char kElsewhere[] = {'G', 'g', 'I', 'i', 0, 0, 0};
        // Row 268 + i holds byte i + 1, so i = 2 is row 270 with byte 3, and 'I' in the ordinary
        // columns. The last of them, row 274, is the standard edition's last row.
        for (int i = 0; i < 7; ++i) {
            int row = 268 + i;
            // Unlike the check of the 8592 letters, this one compares the whole mask, so the later
            // edition's two extra columns must lack these characters too. 0x80 is bit 7, the
            // column of code page 9997.
            EXPECT_EQ(AvailableMask(*t, row), 0x80u) << row;
            EXPECT_EQ(t->Cell(row, 7), i + 1);
            for (int column = 0; column < t->ColumnCount(); ++column) {
                if (column == 7) continue;
                // Column 5 is page 9998, which gets no replacement letter even where the other
                // pages have one.
                int expected = column == 5 ? 0 : kElsewhere[i];
                EXPECT_EQ(t->Cell(row, column), expected) << row << " " << column;
            }
        }
    }
}

// The cells the table states outright, checked in both editions: glyph equivalents that
// count as available, the Symbol font's Greek letters, and 437's glyph bytes.
TEST(CodePageTable, StatedCells) {
    // Each case names its row by a byte in one page and then states a cell of that row in another.
    // For the first capital sigma, 437's 0xE4 finds the row, and column 9999 of it must hold 0xB7.
    // The finding cell has to be an available one, since RowOf passes over replacements.
    struct Case {
        const char* what;
        int find_page, find_byte;  // a cell that identifies the row
        int page, byte;            // the stated cell, available
    } cases[] = {
        {"box horizontal", 437, 0xC4, 9999, 0x2D},
        {"capital sigma", 437, 0xE4, 9999, 0xB7},
        {"capital sigma", 437, 0xE4, 9998, 0x53},
        {"small phi", 437, 0xED, 9999, 0xBF},
        {"small phi", 437, 0xED, 850, 0x9B},
        {"small phi", 437, 0xED, 819, 0xF8},
        {"small phi", 437, 0xED, 8591, 0xF8},
        {"small phi", 437, 0xED, 9998, 0x66},
        {"bullet operator", 437, 0xF9, 9999, 0xA5},
        {"bullet operator", 437, 0xF9, 850, 0xFA},
        {"bullet operator", 437, 0xF9, 819, 0x95},
        {"bullet operator", 437, 0xF9, 8591, 0xB7},
        {"bullet operator", 437, 0xF9, 8592, 0xFF},
        {"middle dot", 437, 0xFA, 819, 0x95},
        {"bullet glyph", 437, 0x07, 9999, 0xA1},
        {"bullet glyph", 437, 0x07, 850, 0x07},
        {"bullet glyph", 437, 0x07, 819, 0x95},
        {"bullet glyph", 437, 0x07, 9998, 0xB7},
        {"ring glyph", 437, 0x09, 9999, 0xA5},
        {"ring glyph", 437, 0x09, 850, 0x09},
        {"ring glyph", 437, 0x09, 819, 0xB0},
        {"ring glyph", 437, 0x09, 8591, 0xB0},
        {"pilcrow glyph", 8591, 0xB6, 437, 0x14},
        {"section glyph", 8591, 0xA7, 437, 0x15},
        {"grave accent", 437, 0x60, 9999, 0xD4},
        {"grave accent", 437, 0x60, 819, 0x91},
        {"en dash", 819, 0x96, 850, 0xF0},
        {"capital Y diaeresis", 819, 0x9F, 8591, 0xFF},
        {"low-9 quotation mark", 819, 0x82, 8592, 0xB2},
        {"breve", 9999, 0xF9, 850, 0xF7},
        {"small eth", 8591, 0xF0, 8592, 0xF0},
        {"capital eth", 8591, 0xD0, 8592, 0xD0},
        {"Macintosh currency sign", 819, 0xA4, 9999, 0xDB},
        {"right arrow", 9998, 0xAE, 9998, 0xAE},
    };
    for (const CodePageTable* t : {&CodePageTable::Standard(), &CodePageTable::Later()}) {
        for (const Case& c : cases) {
            int row = RowOf(*t, t->ColumnOf(c.find_page), c.find_byte);
            // A row that was not found must stop the test at once. Cell would answer 0 for row -1,
            // and the failures that follow would blame the stated cell instead of the search.
            ASSERT_GE(row, 0) << c.what;
            int column = t->ColumnOf(c.page);
            EXPECT_EQ(t->Cell(row, column), c.byte) << c.what << " in " << c.page;
            EXPECT_TRUE(t->Available(row, column)) << c.what << " in " << c.page;
        }
    }
    // The arrows' 437 bytes are replacements, not their characters.
    const CodePageTable& t = CodePageTable::Standard();
    // Column 5 is page 9998, the one where the arrows can be looked up. A search for 0x1A in
    // column 0 could not return this row, because RowOf accepts available cells only;
    // CodePageTranslate does hand out that replacement.
    int right = RowOf(t, 5, 0xAE);
    EXPECT_EQ(t.Cell(right, 0), 0x1A);
    EXPECT_FALSE(t.Available(right, 0));
    EXPECT_EQ(t.Cell(RowOf(t, 5, 0xAC), 0), 0x1B);
}

TEST(CodePageTable, TheLaterEditionsOwnCells) {
    const CodePageTable& standard = CodePageTable::Standard();
    const CodePageTable& later = CodePageTable::Later();
    // The first 275 rows are the same characters.
    for (int row = 0; row < 275; ++row) {
        // Only availability is compared, not the bytes: the later edition has replacements of its
        // own, as the end of this test shows. The standard mask has no bits above the eighth, so
        // only the later one needs cutting.
        ASSERT_EQ(AvailableMask(later, row) & 0xFF, AvailableMask(standard, row)) << row;
    }
    // L and l with caron for code page 1250 alone, L (l) as replacement elsewhere.
    for (auto [row, byte, base] : {std::tuple{275, 0xBC, 'L'}, {276, 0xBE, 'l'}}) {
        // Bit 9 is code page 1250. Not even 8592 and 852 count as having these letters, although
        // both columns hold the base letter as a replacement.
        EXPECT_EQ(AvailableMask(later, row), 1u << 9) << row;
        EXPECT_EQ(later.Cell(row, 9), byte);
        for (int column : {0, 1, 2, 3, 4, 6, 8})
            EXPECT_EQ(later.Cell(row, column), base);
    }
    // Replacements of its own in column 437.
    int registered = RowOf(later, 4, 0xAE);
    // Column 4 is code page 8591, where 0xAE is the registered sign and 0xF0 the small eth. The
    // row numbers come from the later table but index the standard one below, which works because
    // the two editions share their first 275 rows.
    int eth = RowOf(later, 4, 0xF0);
    EXPECT_EQ(later.Cell(registered, 0), 'R');
    EXPECT_EQ(later.Cell(eth, 0), 'd');
    EXPECT_NE(standard.Cell(registered, 0), 'R');
    EXPECT_NE(standard.Cell(eth, 0), 'd');
}

// Two failures are kept apart. -1 means that nothing could be looked up: an unknown page, a value
// that is no byte, or a byte that no row holds. 0 means that the row was found but has no form in
// the target. A replacement is returned like a real character, so 850's 0x9E becomes 'x' in 437.
// Equal pages hand the byte back before any lookup, which is why page 4711 works with itself.
TEST(CodePageTranslate, Cases) {
    struct Case {
        int from, to, c, expected;
        const char* why;
    } cases[] = {
        {437, 8592, 0x85, 0x61, "a grave: the replacement, although 8592 lacks it"},
        {9999, 437, 0x41, 0x41, "ASCII between ordinary pages"},
        {9998, 437, 0x53, 0xE4, "Symbol S is capital sigma"},
        {9998, 437, 0x41, -1, "Symbol A is capital alpha, which no row holds"},
        {9998, 819, 0x61, 0x61, "Symbol a is alpha: its Windows replacement"},
        {819, 9998, 0x41, -1, "ASCII into the Symbol font goes through the table"},
        {1252, 437, 0xE9, -1, "the Windows set is 819, not 1252"},
        {437, 866, 0x80, -1, "unknown target"},
        {866, 437, 0x41, 0x41, "ASCII passes before the pages are looked at"},
        {850, 437, 0x9E, 'x', "multiplication sign: the 437 replacement"},
        {819, 437, 0xE9, 0x82, "e acute"},
        {437, 819, 0x82, 0xE9, "e acute back"},
        {850, 850, 0x9E, 0x9E, "equal pages"},
        {4711, 4711, 0x80, 0x80, "equal pages, even unknown ones"},
        {819, 437, 0x95, 0xF9, "bullets: the earlier row wins"},
        {9999, 437, 0xA5, 0xF9, "bullets: the earlier row wins"},
        {819, 437, 0xB0, 0xF8, "degree sign before the ring glyph"},
        {8591, 437, 0xB0, 0xF8, "degree sign before the ring glyph"},
        {850, 819, 0xF0, 0xAD, "850's soft hyphen, not the en dash"},
        {850, 819, 0xF7, 0xB8, "850's cedilla, not the breve"},
        {819, 437, 0xB7, 0xFA, "the Windows middle dot has a row of its own"},
        {819, 437, 0x91, 0x60, "left quotation mark: 437's grave glyph"},
        {437, 819, 0x07, 0x95, "437's bullet glyph"},
        {437, 819, 0x14, 0xB6, "437's pilcrow glyph"},
        {437, 819, 0x0A, -1, "a control byte is no character of 437"},
        {9999, 819, 0xDB, 0xA4, "Macintosh 0xDB is the currency sign"},
        {819, 437, 0xA4, 0, "the currency sign has no 437 form"},
        {9998, 437, 0xAE, 0x1A, "right arrow"},
        {9998, 437, 0xAC, 0x1B, "left arrow"},
        {9997, 437, 1, 'G', "9997's first character"},
        {9997, 819, 4, 'i', "dotless i"},
        {9997, 437, 5, 0, "no replacement"},
        {437, 9997, 0x80, 0, "no 9997 form"},
        {8592, 437, 0xB1, 'a', "a ogonek"},
        {8592, 819, 0xD0, 0xD0, "capital D with stroke meets capital eth"},
        {852, 437, 0xA5, -1, "852 is the later runtime's"},
        {437, 819, -1, -1, "a missing character stays missing"},
        {819, 437, 0x1E9, -1, "no byte"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pvx::CodePageTranslate(c.from, c.to, c.c), c.expected)
            << c.from << " -> " << c.to << " " << c.c << ": " << c.why;
    }
}

TEST(CodePageTranslate, TheLaterRuntimeKnows852And1250) {
    // The guard covers the whole test. The first case is the one that gave -1 with the standard
    // table; here 852's 0xA5 finds its row and yields the replacement 'a'.
    LaterRuntime later;
    struct Case {
        int from, to, c, expected;
    } cases[] = {
        {852, 437, 0xA5, 'a'},     // a ogonek
        {852, 1250, 0xA5, 0xB9},   // a ogonek
        {1250, 8592, 0xB9, 0xB1},  // a ogonek
        {1250, 852, 0x8A, 0xE6},   // S caron
        {1250, 437, 0xBC, 'L'},    // L caron
        {852, 819, 0x82, 0xE9},    // e acute
        {437, 866, 0x80, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pvx::CodePageTranslate(c.from, c.to, c.c), c.expected)
            << c.from << " -> " << c.to << " " << c.c;
    }
}

// Every Windows byte of 0xA0-0xFF is the same ISO 8859-1 byte, glyph equivalents or not.
TEST(CodePageTranslate, WindowsUpperHalfIsLatin1) {
    // The loop starts at 0xA0 because the Windows bytes below it do not map to themselves: 0x9F,
    // the capital Y with diaeresis, is 0xFF in code page 8591.
    for (int c = 0xA0; c <= 0xFF; ++c)
        EXPECT_EQ(pvx::CodePageTranslate(819, 8591, c), c) << c;
}

std::string Written(int c, int page) {
    // CharOut must return 0 for every input the tests give it, even for -1 or a page nobody knows.
    // A missing form shows up in the output as an underscore, not in the return value.
    return WithStreams("", [&] { EXPECT_EQ(pvx::CharOut(c, page), 0); }).written;
}

// A character of another page than 437 is written twice: a record with its page and its byte in
// two hex digits, then its 437 form for readers that do not know the page. The form decides its
// own shape. 0x85 needs a UCS record, 'A' travels bare, and 0x1A goes into a HEX record. Both 0
// and -1 from the translation become an underscore. Page 437 itself gets no first record.
TEST(CharOut, Cases) {
    struct Case {
        int c, page;
        std::string expected;
    } cases[] = {
        {0xE0, 819, Record("XCS", {"819", "E0"}) + Record("UCS", {"85"})},
        {0x41, 850, Record("XCS", {"850", "41"}) + "A"},
        {0xE9, 819, Record("XCS", {"819", "E9"}) + Record("UCS", {"82"})},
        {0x80, 819, Record("XCS", {"819", "80"}) + "E"},
        {0xA4, 819, Record("XCS", {"819", "A4"}) + "_"},    // no 437 form
        {0xE9, 1252, Record("XCS", {"1252", "E9"}) + "_"},  // unknown page
        {0xAE, 9998, Record("XCS", {"9998", "AE"}) + Record("HEX", {"1A"})},
        {0x09, 819, Record("XCS", {"819", "09"}) + "_"},  // 437's 0x09 is a glyph
        {0x03, 9997, Record("XCS", {"9997", "03"}) + "I"},
        {0x41, 437, "A"},
        {0x7F, 437, "\x7F"},
        {0x82, 437, Record("UCS", {"82"})},
        {0xFF, 437, Record("UCS", {"FF"})},
        {0, 437, "_"},
        {-1, 437, "_"},
        {0x141, 437, "_"},
        {9, 437, Record("HEX", {"09"})},
        {0x1B, 437, Record("HEX", {"1B"})},  // a frame byte never travels bare
        {0x1F, 437, Record("HEX", {"1F"})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Written(c.c, c.page), c.expected) << c.c << " " << c.page;
}

TEST(CharOut, TheEditionDecidesWhat852Becomes) {
    // This line has to come before the guard. The record with page and byte is the same in both
    // editions; only the form behind it changes, from an underscore to 'a', once the table knows
    // code page 852.
    EXPECT_EQ(Written(0xA5, 852), Record("XCS", {"852", "A5"}) + "_");
    LaterRuntime later;
    EXPECT_EQ(Written(0xA5, 852), Record("XCS", {"852", "A5"}) + "a");
    EXPECT_EQ(Written(0x82, 852), Record("XCS", {"852", "82"}) + Record("UCS", {"82"}));
}

// The parameters of a CodePageCharacter record as ReadForeignChar meets them, its RS, and
// what follows.
std::string Foreign(const char* page, const char* byte, const std::string& after) {
    // There is no ESC, GS or letters at the front, because ReadForeignChar expects its caller to
    // have read them already. The final RS belongs to the record, and the 437 form in after lies
    // outside it.
    std::string r = std::string(page) + "\x1F" + byte + "\x1F\x1E";
    return r + after;
}

// The reader must use up the record and exactly one fallback, even when it fails; the trailing x
// shows that it stopped there. When page or byte is of no use, the fallback is read as a 437
// character and translated: page 1252 is unknown, so UCS 82 becomes 0xE9 for target 819. Anything
// that is not a fallback, such as a paragraph end or a bare control byte, stays in the input for
// the next reader.
TEST(ReadForeignChar, Cases) {
    const std::string e_acute = Record("UCS", {"82"});
    const std::string paragraph = Record("HNL");
    // Some inputs are split into adjacent literals because a hex escape swallows every hex digit
    // behind it: \x1F followed directly by E9 would be read as one escape.
    struct Case {
        const char* why;
        std::string input;
        int target;
        int expected;
        std::string rest;
    } cases[] = {
        {"the target's own page", Foreign("819", "E9", e_acute + "x"), 819, 0xE9, "x"},
        {"into 437", Foreign("819", "E9", e_acute + "x"), 437, 0x82, "x"},
        {"into 850", Foreign("819", "E9", e_acute + "x"), 850, 0x82, "x"},
        {"into Macintosh", Foreign("819", "E9", e_acute + "x"), 9999, 0x8E, "x"},
        {"ASCII, plain fallback", Foreign("850", "41", "Ax"), 819, 'A', "x"},
        {"Symbol bytes below 128 stay", Foreign("9998", "61", "ax"), 819, 'a', "x"},
        {"9997 through the table", Foreign("9997", "01", "Gx"), 819, 'G', "x"},
        {"9997 in its own page", Foreign("9997", "03", "Ix"), 9997, 3, "x"},
        {"unknown page: the fallback", Foreign("1252", "E9", e_acute + "x"), 819, 0xE9, "x"},
        {"unknown page, fallback for 437", Foreign("1252", "E9", e_acute), 437, 0x82, ""},
        {"unknown target", Foreign("819", "E9", e_acute + "x"), 1252, -1, "x"},
        {"no 437 form: the plain fallback", Foreign("819", "A4", "_x"), 437, '_', "x"},
        {"control fallback for 437", Foreign("4711", "99", Record("HEX", {"1A"}) + "x"), 437, 0x1A,
         "x"},
        {"control fallback for 819", Foreign("4711", "99", Record("HEX", {"07"}) + "x"), 819, 0x95,
         "x"},
        {"a record is no fallback", Foreign("4711", "99", paragraph + "x"), 819, -1,
         paragraph + "x"},
        {"a control byte is no fallback", Foreign("4711", "99", "\x01x"), 819, -1, "\x01x"},
        {"the input ends", Foreign("4711", "99", ""), 819, -1, ""},
        {"the byte is missing",
         "819\x1F\x1E"
         "Ax",
         819, 'A', "x"},
        {"an empty byte is 0", Foreign("819", "", "Ax"), 819, 0, "x"},
        {"the byte is too wide", Foreign("819", "1E9", e_acute + "x"), 819, 0xE9, "x"},
        {"the record holds more",
         "819\x1F"
         "E9\x1F"
         "7\x1F" +
             Record("XYZ") + "\x1E" + e_acute + "x",
         437, 0x82, "x"},
    };
    for (const Case& c : cases) {
        // -2 is none of the expected results, so a call that never set got cannot pass for the
        // failure value -1.
        int got = -2;
        auto streamed = WithStreams(c.input, [&] { got = pvx::ReadForeignChar(0x4C78, c.target); });
        EXPECT_EQ(got, c.expected) << c.why;
        EXPECT_EQ(streamed.rest, c.rest) << c.why;
        // Reading must leave the output alone; a fallback is returned to the caller, not copied
        // through.
        EXPECT_EQ(streamed.written, "") << c.why;
    }
}

TEST(TranslateForeignChar, TheSecondHalfAlone) {
    // Here the caller has parsed byte and page itself, and the input stands at the record's RS.
    // The function still has to take that RS and the fallback behind it, or they would turn up as
    // text.
    int got = -2;
    auto streamed = WithStreams("\x1E" + Record("UCS", {"82"}) + "y",
                                [&] { got = pvx::TranslateForeignChar(0xE9, 819, 437); });
    EXPECT_EQ(got, 0x82);
    EXPECT_EQ(streamed.rest, "y");
    // Code page 9997 is translated even below 128; a failure falls back to the 437 form.
    streamed = WithStreams(
        "\x1E"
        "Gy",
        [&] { got = pvx::TranslateForeignChar(6, 9997, 819); });
    // Byte 6 of page 9997 has a row, but its replacement in 819 is 0. That counts as a failure, so
    // the 'G' from the input is the answer.
    EXPECT_EQ(got, 'G');
    EXPECT_EQ(streamed.rest, "y");
}

// At most one fallback is taken: a UCS record, a HEX record or one printable byte. Finding none,
// even at the end of the input, is no error, and what stands there is left unread.
TEST(SkipCharFallback, Cases) {
    const std::string paragraph = Record("HNL");
    struct Case {
        std::string input, rest;
    } cases[] = {
        {Record("UCS", {"82"}) + "x", "x"},
        {Record("HEX", {"09"}) + "x", "x"},
        {"ax", "x"},
        {paragraph + "x", paragraph + "x"},
        {"\x01x", "\x01x"},
        {"", ""},
    };
    for (const Case& c : cases) {
        auto streamed = WithStreams(c.input, [] { EXPECT_EQ(pvx::SkipCharFallback(), 0); });
        EXPECT_EQ(streamed.rest, c.rest);
    }
}

// Whatever CharOut writes, ReadForeignChar gives back: every byte of every page, read into the
// page it came from, one record and one 437 form at a time.
TEST(CharOut, EveryByteComesBack) {
    // Page 1252 is in neither edition, so its form is an underscore throughout. The bytes return
    // all the same, because the record carries them and a reader whose target is the record's own
    // page takes them from there.
    for (int page : {437, 819, 850, 9999, 8591, 8592, 9998, 9997, 1252}) {
        std::string written = WithStreams("", [&] {
                                  for (int c = 0; c < 256; ++c)
                                      pvx::CharOut(c, page);
                              }).written;
        std::string rest = WithStreams(written, [&] {
                               for (int c = 0; c < 256; ++c) {
                                   // Page 437 is written without page records, so there is nothing
                                   // for CodeRead to take apart. The whole text stays unread, and
                                   // the comparison below expects exactly that.
                                   if (page == 437) break;
                                   // A failed ASSERT leaves only this lambda, not the test, so the
                                   // remaining input is still compared afterwards.
                                   ASSERT_EQ(pvx::CodeRead(), pvx::codes::CodePageCharacter)
                                       << page << " " << c;
                                   // CodeRead has already consumed the code, and the result does
                                   // not depend on the 0 passed in its place.
                                   ASSERT_EQ(pvx::ReadForeignChar(0, page), c) << page << " " << c;
                               }
                           }).rest;
        EXPECT_EQ(rest, page == 437 ? written : "") << page;
        // The bytes must be unsigned here: where char is signed, a byte of 0x80 or more would be
        // negative and pass the check below.
        for (unsigned char b : written) {
            ASSERT_TRUE(b < 128) << page;  // the text itself is 7-bit
        }
    }
}

}  // namespace

// A page number read from a document may be any int; an unknown one has no characters.
TEST(UnicodeOfPageByte, AnyPageNumberIsSafe) {
    EXPECT_EQ(pvx::UnicodeOfPageByte(819, 0xE9), 0xE9);  // the Windows character set
    // The ends of the int range are tried because a page number must be compared or looked up
    // without arithmetic that could overflow.
    for (int page : {81911111, INT_MAX, INT_MIN, -1, 0}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(pvx::UnicodeOfPageByte(page, 200), -1);
        // ASCII gets no exception here: 65 in an unknown page is -1, whereas CodePageTranslate
        // lets 0x41 through from page 866.
        EXPECT_EQ(pvx::UnicodeOfPageByte(page, 65), -1);
    }
}
