// Tables: cell and row marks, the row definition on the paragraph that ends a row, merged
// cells, borders, cell shading, and rows the intermediate gives out of bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cfb_support.h"
#include "modifiers.h"
#include "properties.h"
#include "pvx/catalogue.h"
#include "w6_harness.h"

namespace {

namespace c = pvx::codes;
using w6test::Stream;

// A row definition read back: its cells' boundaries, flag words and borders.
struct RowDefinition {
    int cells = 0;
    int length_word = 0;
    std::vector<int> boundaries;
    std::vector<int> flags;
    std::vector<std::vector<int>> borders;  // top, left, bottom, right per cell
    std::vector<int> shading;               // empty without cell shading
};

// The row definitions of the document, one per row-end paragraph, in order.
std::vector<RowDefinition> Rows(const w6test::Document& doc) {
    std::vector<RowDefinition> rows;
    for (const w6test::Paragraph& p : w6test::Paragraphs(doc)) {
        const std::string list = p.props.substr(2);
        auto def = w6test::FindSprm(list, 190);
        if (!def) continue;
        RowDefinition r;
        const size_t at = list.find(static_cast<char>(190));
        r.length_word = static_cast<uint8_t>(list[at + 1]) | static_cast<uint8_t>(list[at + 2])
                                                                 << 8;
        r.cells = static_cast<uint8_t>((*def)[0]);
        for (int i = 0; i <= r.cells; ++i)
            r.boundaries.push_back(w6test::OperandValue(def->substr(1 + 2 * i, 2)));
        for (int i = 0; i < r.cells; ++i) {
            const size_t tc = 1 + 2 * (r.cells + 1) + 10 * i;
            r.flags.push_back(w6test::OperandValue(def->substr(tc, 2)));
            std::vector<int> b(4);
            for (int s = 0; s < 4; ++s)
                b[s] = w6test::OperandValue(def->substr(tc + 2 + 2 * s, 2)) & 0xFFFF;
            r.borders.push_back(b);
        }
        if (auto shd = w6test::FindSprm(list, 191)) {
            for (size_t i = 0; i + 1 < shd->size(); i += 2)
                r.shading.push_back(w6test::OperandValue(shd->substr(i, 2)));
        }
        // Only the table sprms stand on the paragraph that ends a row.
        EXPECT_EQ(w6test::SprmNumbers(list),
                  (r.shading.empty() ? std::vector<int>{24, 25, 182, 184, 190}
                                     : std::vector<int>{24, 25, 182, 184, 190, 191}));
        rows.push_back(r);
    }
    return rows;
}

// A row of n cells of 1440 twips from the default left margin (1800), each with its text.
std::string Table(int n, const std::vector<std::string>& cell_codes = {},
                  const std::string& row = "") {
    Stream s;
    std::vector<std::string> params = {"08", std::to_string(n)};
    for (int i = 0; i < n; ++i) {
        params.push_back(std::to_string(12 + 10 * i));
        params.push_back(std::to_string(22 + 10 * i));
        params.push_back("0");
    }
    for (int i = 0; i < n; ++i) {
        params.push_back(std::to_string(1800 + 1440 * i));
        params.push_back(std::to_string(1800 + 1440 * (i + 1)));
        params.push_back("0");
    }
    std::string cds;
    for (const std::string& p : params)
        cds += p + "\x1F";
    s.Source().Raw(c::ColumnDefinition, cds).Rec(c::ColumnsBegin);
    std::string row_params = row.empty() ? std::to_string(n) +
                                               "\x1F"
                                               "0\x1F"
                                               "0\x1F"
                                         : row;
    s.Raw(c::TableRow, row_params);
    for (int i = 0; i < n; ++i) {
        s.Rec(c::TableCell, {std::to_string(i + 1), "1"});
        if (i < static_cast<int>(cell_codes.size())) s.Text(cell_codes[i]);
        s.Text("c" + std::to_string(i + 1));
    }
    s.Rec(c::ColumnsEnd).Text("after").Par();
    return s.bytes();
}

TEST(Word6WriterTables, RowsAndTheirDefinitions) {
    struct Case {
        int cells;
        int rows;
    };
    for (Case k : {Case{1, 1}, Case{2, 3}, Case{5, 2}, Case{32, 1}}) {
        Stream s;
        std::string cds = "08\x1F" + std::to_string(k.cells) + "\x1F";
        for (int i = 0; i < k.cells; ++i)
            cds += std::to_string(13 + 2 * i) + "\x1F" + std::to_string(15 + 2 * i) +
                   "\x1F"
                   "0\x1F";
        s.Source().Raw(c::ColumnDefinition, cds).Rec(c::ColumnsBegin);
        std::string expected;
        for (int r = 0; r < k.rows; ++r) {
            s.Rec(c::TableRow, {std::to_string(k.cells), "0", "0"});
            for (int i = 0; i < k.cells; ++i) {
                s.Rec(c::TableCell, {std::to_string(i + 1), "1"}).Text("x").Rec(c::ColumnBreak);
                expected += "x#";
            }
            expected += "#";
        }
        s.Rec(c::ColumnsEnd).Text("z");
        auto w = w6test::Write(s.bytes());
        ASSERT_EQ(w.result, 0) << k.cells;
        EXPECT_EQ(w6test::Visible(w.doc.text), expected + "z|") << k.cells;
        EXPECT_EQ(w.doc.problems, std::vector<std::string>{}) << k.cells;
        const auto rows = Rows(w.doc);
        ASSERT_EQ(rows.size(), static_cast<size_t>(k.rows)) << k.cells;
        for (const RowDefinition& r : rows) {
            EXPECT_EQ(r.cells, k.cells);
            // The length word: 2 + 2 (cells + 1) + 10 per cell, one more than follow it.
            EXPECT_EQ(r.length_word, 2 + 2 * (r.cells + 1) + 10 * r.cells);
            // Columns of 2 characters (288 twips) from column 13 (1872), the margin at 1800:
            // the cells abut, so there is no gap; one cell alone keeps 108 twips on each side.
            const int gap = k.cells > 1 ? 0 : 108;
            EXPECT_EQ(r.boundaries.front(), 72 - gap);
            EXPECT_EQ(r.boundaries.back(), 72 + 288 * k.cells + gap);
        }
        // Every cell paragraph is in the table, and the paragraph after it is not.
        auto paragraphs = w6test::Paragraphs(w.doc);
        for (size_t i = 0; i + 1 < paragraphs.size(); ++i)
            EXPECT_EQ(w6test::FindSprm(paragraphs[i].props.substr(2), 24), std::string("\x01"))
                << i;
        EXPECT_FALSE(w6test::FindSprm(paragraphs.back().props.substr(2), 24)) << k.cells;
    }
}

TEST(Word6WriterTables, MergedCellsBordersAndAlignment) {
    // Four cells, borders of kinds 1-4 on the cells' sides; the first cell spans three.
    const std::string row =
        "4\x1F"
        "0\x1F"
        "0\x1F"
        "1111\x1F"
        "2222\x1F"
        "3333\x1F"
        "4444\x1F"
        "3\x1F";
    Stream s;
    s.Source()
        .Rec(c::ColumnDefinition,
             {"08", "4", "10", "20", "0", "20", "30", "0", "30", "40", "0", "40", "50", "0"})
        .Rec(c::ColumnsBegin)
        .Raw(c::TableRow, row)
        .Rec(c::TableCell, {"1", "3", "0", "0", "2"})
        .Text("wide")
        .Rec(c::TableCell, {"4", "1", "2", "0"})
        .Text("last")
        .Rec(c::ColumnsEnd);
    auto w = w6test::Write(s.bytes());
    ASSERT_EQ(w.result, 0);
    const auto rows = Rows(w.doc);
    ASSERT_EQ(rows.size(), 1u);
    const RowDefinition& r = rows[0];
    EXPECT_EQ(r.flags, (std::vector<int>{1, 2, 2, 0}));
    const int kind1 = 2 | 1 << 3, kind2 = 1 | 3 << 3, kind3 = 7, kind4 = 6;
    EXPECT_EQ(r.borders[0], (std::vector<int>{kind1, kind1, kind1, kind1}));
    // The spanning cell's right border goes to the last cell it covers.
    EXPECT_EQ(r.borders[2], (std::vector<int>{kind3, kind3, kind3, kind1}));
    // A third value above 1 takes the cell's bottom border away.
    EXPECT_EQ(r.borders[3], (std::vector<int>{kind4, kind4, 0, kind4}));
    EXPECT_EQ(r.borders[1], (std::vector<int>{kind2, kind2, kind2, kind2}));
    // The row's alignment 3 is centred; the first cell's fifth value 2 centres its paragraph.
    auto paragraphs = w6test::Paragraphs(w.doc);
    EXPECT_EQ(w6test::Visible(w.doc.text), "wide###last##|");
    ASSERT_EQ(paragraphs.size(), 6u);
    EXPECT_EQ(w6test::OperandValue(*w6test::FindSprm(paragraphs[4].props.substr(2), 182)), 1);
    EXPECT_EQ(w6test::FindSprm(paragraphs[0].props.substr(2), 5), std::string("\x01"));
}

TEST(Word6WriterTables, CellShading) {
    // 25 % shading in colour 4 on the second cell only; the next table has none.
    std::string first = Table(2, {"", w6test::Stream::Record(c::Shading, {"3", "25", "40"})});
    std::string second = Table(2).substr(w6test::Stream().Source().bytes().size());
    auto w = w6test::Write(first + second);
    ASSERT_EQ(w.result, 0);
    const auto rows = Rows(w.doc);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].shading, (std::vector<int>{0, 4 << 5 | 5 << 10}));
    EXPECT_EQ(rows[1].shading, std::vector<int>{});
    // 32 shaded cells: the longest list a paragraph gets, 468 bytes, fits its page.
    std::vector<std::string> shaded(32, w6test::Stream::Record(c::Shading, {"3", "50", "F0"}));
    auto wide = w6test::Write(Table(32, shaded));
    ASSERT_EQ(wide.result, 0);
    EXPECT_EQ(wide.doc.problems, std::vector<std::string>{});
    bool found = false;
    for (const w6test::Paragraph& p : w6test::Paragraphs(wide.doc)) {
        if (!w6test::FindSprm(p.props.substr(2), 191)) continue;
        found = true;
        EXPECT_EQ(p.props.size(), 468u);
    }
    EXPECT_TRUE(found);
}

// The row-end paragraphs' properties through the Word 6 reader's own modifier walk: the
// reader takes the row definition whole and the cell shading behind it.
TEST(Word6WriterTables, RowsReadBackThroughOurReader) {
    std::vector<std::string> shaded(32, w6test::Stream::Record(c::Shading, {"3", "50", "F0"}));
    const struct {
        int cells;
        std::vector<std::string> codes;
        std::vector<int> shading;  // per cell: the shading word, 0 for none
    } cases[] = {
        {2, {"", w6test::Stream::Record(c::Shading, {"3", "25", "40"})}, {0, 4 << 5 | 5 << 10}},
        {3, {}, {}},
        {32, shaded, std::vector<int>(32, 15 << 5 | 8 << 10)},
    };
    for (const auto& k : cases) {
        auto w = w6test::Write(Table(k.cells, k.codes));
        ASSERT_EQ(w.result, 0) << k.cells;
        int rows = 0;
        for (const w6test::Paragraph& p : w6test::Paragraphs(w.doc)) {
            if (!w6test::FindSprm(p.props.substr(2), 190)) continue;
            ++rows;
            word6::reader::ParagraphProperties pap;
            cfbtest::TempDir dir;
            cfbtest::InFromRun(dir.File("none.doc"), dir.path(), [&] {
                word6::reader::InitPap(pap);
                word6::reader::ApplyParagraphModifierBytes(
                    reinterpret_cast<const uint8_t*>(p.props.data()), p.props.size(), pap);
            });
            EXPECT_EQ(pap.itcMac.v, k.cells);
            EXPECT_EQ(pap.fTtp.v, 1) << k.cells;
            EXPECT_EQ(pap.cell_shadings_set, k.shading.empty() ? 0 : 1) << k.cells;
            for (size_t i = 0; i < k.shading.size(); ++i) {
                const word6::reader::Shading& got = pap.cell_shadings[i];
                EXPECT_EQ(got.pattern << 10 | got.background << 5 | got.foreground, k.shading[i])
                    << k.cells << " cells, cell " << i;
            }
        }
        EXPECT_EQ(rows, 1) << k.cells;
    }
}

// Rows the intermediate file gives beyond what a Word row holds.
TEST(Word6WriterTables, OutOfBoundsRowsAreHeldToTheRow) {
    struct Case {
        const char* name;
        std::string stream;
        int cells;  // in the row definition
        std::string text;
    };
    std::string forty =
        "08\x1F"
        "40\x1F";
    for (int i = 0; i < 40; ++i)
        forty += std::to_string(10 + i) + "\x1F" + std::to_string(11 + i) +
                 "\x1F"
                 "0\x1F";
    const Case cases[] = {
        {"40 columns keep 32",
         Stream()
             .Source()
             .Raw(c::ColumnDefinition, forty)
             .Rec(c::ColumnsBegin)
             .Rec(c::TableRow, {"40", "0", "0"})
             .Rec(c::TableCell, {"1", "1"})
             .Text("a")
             .Rec(c::ColumnsEnd)
             .bytes(),
         32, "a" + std::string(33, '#') + "|"},
        {"a cell the row does not have",
         Stream()
             .Source()
             .Rec(c::ColumnDefinition, {"08", "2", "10", "20", "0", "20", "30", "0"})
             .Rec(c::ColumnsBegin)
             .Rec(c::TableRow, {"2", "0", "0"})
             .Rec(c::TableCell, {"1", "1"})
             .Text("a")
             .Rec(c::TableCell, {"2000000000", "1"})
             .Rec(c::TableCell, {"0"})
             .Rec(c::TableCell, {"2", "40"})
             .Text("b")
             .Rec(c::ColumnsEnd)
             .bytes(),
         2, "a#b##|"},
        {"a span past the row's last cell",
         Stream()
             .Source()
             .Rec(c::ColumnDefinition, {"08", "2", "10", "20", "0", "20", "30", "0"})
             .Rec(c::ColumnsBegin)
             .Rec(c::TableRow, {"2", "0", "0"})
             .Rec(c::TableCell, {"2", "99"})
             .Text("b")
             .Rec(c::ColumnsEnd)
             .bytes(),
         2, "#b##|"},
    };
    for (const Case& k : cases) {
        auto w = w6test::Write(k.stream);
        ASSERT_EQ(w.result, 0) << k.name;
        EXPECT_EQ(w6test::Visible(w.doc.text), k.text) << k.name;
        EXPECT_EQ(w.doc.problems, std::vector<std::string>{}) << k.name;
        const auto rows = Rows(w.doc);
        ASSERT_EQ(rows.size(), 1u) << k.name;
        EXPECT_EQ(rows[0].cells, k.cells) << k.name;
        for (int f : rows[0].flags)
            EXPECT_EQ(f, 0) << k.name << ": nothing merged";
    }
}

}  // namespace
