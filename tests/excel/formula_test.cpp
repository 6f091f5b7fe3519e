// The formula token streams of BIFF5 formula cells in the binary sheet structure: operands,
// references with their relative flags, functions, shared and array formulas, defined names,
// and the bounds of damaged token strings.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "biff_writer.h"
#include "excel_support.h"

namespace {

using biff::Sheet;
using biff::U16;
using biff::U32;
using biff::U8;
using exceltest::Converted;
using exceltest::Structure;

// One entry of a formula stream.
struct Entry {
    int code = 0;
    std::string payload;
};

int Le16(const std::string& b, size_t at) {
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8;
}

int Signed16(const std::string& b, size_t at) {
    return static_cast<int16_t>(Le16(b, at));
}

// The entries up to the end entry; a stream that does not end there fails the test.
std::vector<Entry> Entries(const std::string& stream) {
    std::vector<Entry> out;
    size_t at = 0;
    while (at + 4 <= stream.size()) {
        Entry e;
        e.code = Le16(stream, at);
        const size_t length = static_cast<size_t>(Le16(stream, at + 2));
        if (at + 4 + length > stream.size()) break;
        e.payload = stream.substr(at + 4, length);
        at += 4 + length;
        if (e.code == 0 && length == 0) {
            EXPECT_EQ(at, stream.size()) << "the end entry is last";
            return out;
        }
        out.push_back(e);
    }
    ADD_FAILURE() << "a stream without its end entry";
    return out;
}

// The entries as text: "code" for operators and functions (with ":count"), "cell f,row,col",
// "area f,row,col,f,row,col", "int n", "text t", "name t".
std::string Describe(const std::vector<Entry>& entries) {
    std::string out;
    for (const Entry& e : entries) {
        if (!out.empty()) out += " ";
        const std::string& p = e.payload;
        switch (e.code) {
            case 10000:
                out += "int " + std::to_string(Le16(p, 0));
                break;
            case 10001: {
                double v = 0;
                std::memcpy(&v, p.data(), 8);
                out += "num " + std::to_string(v);
                break;
            }
            case 10002:
                out += "text " + p.substr(0, p.size() - 1);
                break;
            case 10003:
                out += "name " + p.substr(0, p.size() - 1);
                break;
            case 10004:
                out += "missing";
                break;
            case 10005:
                out += "cell " + std::to_string(p[0]) + "," + std::to_string(Signed16(p, 2)) + "," +
                       std::to_string(Signed16(p, 4)) + "," + std::to_string(Le16(p, 6));
                break;
            case 10006:
                out += "area " + std::to_string(p[0]) + "," + std::to_string(Signed16(p, 2)) + "," +
                       std::to_string(Signed16(p, 4)) + "," + std::to_string(Le16(p, 6)) + "," +
                       std::to_string(p[8]) + "," + std::to_string(Signed16(p, 10)) + "," +
                       std::to_string(Signed16(p, 12)) + "," + std::to_string(Le16(p, 14));
                break;
            case 10007:
                out += "bool " + std::to_string(p[0]);
                break;
            default:
                out += std::to_string(e.code) + ":" +
                       std::to_string(p.empty() ? -1 : static_cast<uint8_t>(p[0]));
                break;
        }
    }
    return out;
}

Sheet Book() {
    Sheet s(5);
    s.Bof().BoundSheet("Sheet1").Eof().SheetBof().Dimensions(0, 8, 0, 8);
    return s;
}

Structure Binary(const std::string& book, int expected_result = 0) {
    Converted c = exceltest::Convert(book, {"/V4v"});
    EXPECT_EQ(c.result, expected_result);
    Structure s = exceltest::ReadStructure(c.bytes);
    EXPECT_TRUE(s.valid) << s.error;
    return s;
}

const exceltest::Cell* At(const Structure& s, int row, int column) {
    if (s.sheets.empty()) return nullptr;
    for (const exceltest::Cell& c : s.sheets[0].cells) {
        if (c.row == row && c.column == column) return &c;
    }
    return nullptr;
}

// Token writers.
std::string Ref(int token, int row, int column, bool row_relative, bool column_relative) {
    return U8(token) + U16(row | (row_relative ? 0x8000 : 0) | (column_relative ? 0x4000 : 0)) +
           U8(column);
}
std::string Area(int token, int r1, int r2, int c1, int c2, int flags1 = 0xC000,
                 int flags2 = 0xC000) {
    return U8(token) + U16(r1 | flags1) + U16(r2 | flags2) + U8(c1) + U8(c2);
}
std::string Int(int v) {
    return U8(0x1E) + U16(v);
}
std::string Attr(int flags, int data) {
    return U8(0x19) + U8(flags) + U16(data);
}
std::string FuncVar(int token, int count, int function) {
    return U8(token) + U8(count) + U16(function);
}

std::string Func(int token, int function) {
    return U8(token) + U16(function);
}
std::string NameToken(int index) {
    return U8(0x23) + U16(index) + std::string(12, '\0');
}
// A cell of a shared or array formula: the position of the formula's first cell.
std::string Pointer(int row, int column) {
    return U8(0x01) + U16(row) + U16(column);
}

// The stream of the formula in C3 (row 2, column 2) with the tokens, in a workbook with the
// names given first.
struct Decoded {
    int result = -1;
    int length = -1;
    std::string entries;
    std::vector<std::string> warnings;
};

Decoded Decode(const std::string& tokens,
               const std::vector<std::pair<std::string, std::string>>& names = {}) {
    Sheet s(5);
    s.Bof();
    for (const auto& [name, own] : names)
        s.Name(name, own);
    s.BoundSheet("Sheet1").Eof().SheetBof().Dimensions(0, 8, 0, 8);
    s.FormulaTokens(2, 2, tokens).Label(2, 3, "after").Eof();
    Converted c = exceltest::Convert(s.Bytes(), {"/V4v"});
    Decoded d;
    d.result = c.result;
    d.warnings = c.warnings;
    Structure st = exceltest::ReadStructure(c.bytes);
    EXPECT_TRUE(st.valid) << st.error;
    EXPECT_NE(At(st, 2, 3), nullptr) << "the record after the formula is read";
    const exceltest::Cell* cell = At(st, 2, 2);
    if (cell == nullptr) {
        ADD_FAILURE() << "no formula cell";
        return d;
    }
    d.length = cell->formula_length;
    EXPECT_LE(d.length, 1024);
    if (d.length > 0) d.entries = Describe(Entries(cell->formula));
    return d;
}

TEST(ExcelFormula, OperandsOperatorsAndFunctions) {
    struct Case {
        const char* what;
        std::string tokens;
        const char* entries;
    };
    const Case cases[] = {
        // =SUM(A1:B2) in C3: both corners relative, offsets from C3; SUM by its attribute
        // or by its function token.
        {"sum attribute", Area(0x25, 0, 1, 0, 1) + Attr(0x10, 0), "area 3,-2,-2,0,3,-1,-1,0 79:1"},
        {"sum function", Area(0x25, 0, 1, 0, 1) + FuncVar(0x22, 1, 4),
         "area 3,-2,-2,0,3,-1,-1,0 79:1"},
        // IF: its attribute gives 58, its function token (row 1, reserved) 9999; the jumps
        // write nothing.
        {"if",
         Int(1) + Attr(0x02, 6) + Int(2) + Attr(0x08, 4) + Int(3) + Attr(0x08, 3) +
             FuncVar(0x42, 3, 1),
         "int 1 58:1 int 2 int 3 9999:3"},
        // CHOOSE: its jump table (a word per choice and one more) is no token.
        {"choose",
         Int(1) + Attr(0x04, 2) + U16(6) + U16(12) + U16(18) + Int(10) + Attr(0x08, 8) + Int(20) +
             Attr(0x08, 4) + FuncVar(0x42, 3, 100),
         "int 1 47:1 int 10 int 20 47:3"},
        {"operators", Int(1) + Int(2) + U8(0x03) + U8(0x13) + Int(3) + U8(0x05),
         "int 1 int 2 2:2 1:1 int 3 4:2"},
        // Percent, not-equal and parentheses write nothing.
        {"unsupported operators", Int(1) + U8(0x14) + Int(2) + U8(0x0E) + U8(0x15), "int 1 int 2"},
        {"constants",
         U8(0x17) + U8(3) + "abc" + U8(0x1F) + biff::F64(2.5) + U8(0x1D) + U8(1) + U8(0x16),
         "text abc num 2.500000 bool 1 missing"},
        {"references",
         Ref(0x24, 0, 0, false, false) + Ref(0x44, 2, 1, true, true) + Ref(0x44, 4, 2, false, true),
         "cell 0,0,0,0 cell 3,0,-1,0 cell 1,4,0,0"},
        // Columns from 128 on are columns, not negative numbers.
        {"high columns", Area(0x25, 0, 9, 200, 255, 0, 0), "area 0,0,200,0,0,9,255,0"},
        {"other sheets",
         U8(0x3A) + std::string(10, '\0') + U16(1) + U16(0) + U16(5) + U8(3) + U8(0x3B) +
             std::string(10, '\0') + U16(0xFFFF) + U16(2) + U16(0) + U16(1) + U8(0) + U8(1),
         "cell 0,5,3,1 area 0,0,0,0,0,1,1,2"},
        // Commands and function numbers beyond the table are unsupported functions.
        {"unknown functions", Int(1) + FuncVar(0x22, 1, 400) + Func(0x21, 0x8000 | 15),
         "int 1 9999:1 9999:2"},
        {"a fixed function", Int(1) + Func(0x41, 15), "int 1 38:2"},
        // Tokens without an entry of their own are skipped whole.
        {"skipped tokens",
         U8(0x1C) + U8(7) + U8(0x2A) + U16(0) + U8(0) + U8(0x27) + U32(0) + U16(0) + Int(4),
         "int 4"},
    };
    for (const Case& c : cases) {
        Decoded d = Decode(c.tokens);
        EXPECT_EQ(d.result, 0) << c.what;
        EXPECT_EQ(d.entries, c.entries) << c.what;
    }
}

TEST(ExcelFormula, DefinedNamesInLine) {
    const std::vector<std::pair<std::string, std::string>> names = {
        {"Rate", Int(5)}, {"Loop", NameToken(2)}, {"Sum2", Area(0x25, 0, 1, 0, 1, 0, 0)}};
    Decoded d = Decode(NameToken(1) + Int(2) + U8(0x05), names);
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.entries, "name Rate int 5 int 2 4:2");
    d = Decode(NameToken(3) + FuncVar(0x22, 1, 4), names);
    EXPECT_EQ(d.entries, "name Sum2 area 0,0,0,0,0,1,1,0 79:1");
    // No name 0 and none beyond the table: no entry.
    d = Decode(NameToken(0) + Int(1) + NameToken(9), names);
    EXPECT_EQ(d.entries, "int 1");
    // A name that refers to itself is expanded 16 times.
    d = Decode(NameToken(2), names);
    EXPECT_EQ(d.result, 12);
    std::string loops;
    for (int i = 0; i < 17; ++i)
        loops += i == 0 ? "name Loop" : " name Loop";
    EXPECT_EQ(d.entries, loops);
}

TEST(ExcelFormula, SharedAndArrayFormulas) {
    // A2:A3 share =A1+1 (a relative reference one row up); SHRFMLA follows A2's record.
    const std::string shared = U8(0x4C) + U16(0xFFFF) + U8(0) + Int(1) + U8(0x03);
    Sheet s = Book();
    s.FormulaTokens(1, 0, Pointer(1, 0), biff::ResultNumber(0), 8);
    s.SharedFormula(1, 2, 0, 0, shared);
    s.FormulaTokens(2, 0, Pointer(1, 0), biff::ResultNumber(0), 8);
    // B1:B2 hold one array formula =SUM(A1:A3); its ARRAY follows B1's record.
    s.FormulaTokens(0, 1, Pointer(0, 1));
    s.ArrayFormula(0, 1, 1, 1, Area(0x25, 0, 2, 0, 0, 0, 0) + FuncVar(0x22, 1, 4));
    s.FormulaTokens(1, 1, Pointer(0, 1));
    s.Label(3, 0, "after").Eof();
    Structure st = Binary(s.Bytes());
    for (int row : {1, 2}) {
        const exceltest::Cell* c = At(st, row, 0);
        ASSERT_NE(c, nullptr) << row;
        EXPECT_EQ(Describe(Entries(c->formula)), "cell 3,-1,0,0 int 1 2:2") << row;
    }
    for (int row : {0, 1}) {
        const exceltest::Cell* c = At(st, row, 1);
        ASSERT_NE(c, nullptr) << row;
        EXPECT_EQ(Describe(Entries(c->formula)), "area 0,0,0,0,0,2,0,0 79:1") << row;
    }
    EXPECT_NE(At(st, 3, 0), nullptr);
    EXPECT_EQ(st.sheets[0].cells.size(), 5u);  // the definitions are no cells
    // A data table's cell reads its TABLE record and ends its walk there.
    Sheet table = Book();
    table.FormulaTokens(0, 0, U8(0x02) + U16(0) + U16(0));
    table.Add(0x236, std::string(16, '\0')).Label(1, 0, "after").Eof();
    st = Binary(table.Bytes());
    ASSERT_NE(At(st, 1, 0), nullptr);
    EXPECT_EQ(At(st, 0, 0)->formula_length, 4);
}

// Damaged formulas: each bound holds, the cell keeps what it can, the record loop stays in
// step and the run ends with warning 12.
TEST(ExcelFormula, BoundsOfDamagedFormulas) {
    std::string ints;
    for (int i = 0; i < 300; ++i)
        ints += Int(i);
    struct Case {
        const char* what;
        std::string tokens;
        int length;           // of the stream; -1: not checked
        const char* warning;  // a part of the warning's reason
    };
    const Case cases[] = {
        {"an unknown token ends the walk", Int(1) + U8(0x30) + Int(2), 10, "does not know"},
        {"a stream that would pass its buffer is cut", ints, -1, "1024 bytes"},
        {"a token string over 1016 bytes goes without its formula", std::string(1017, '\x03'), 0,
         "1016 bytes"},
    };
    for (const Case& c : cases) {
        Decoded d = Decode(c.tokens);
        EXPECT_EQ(d.result, 12) << c.what;
        if (c.length >= 0) {
            EXPECT_EQ(d.length, c.length) << c.what;
        }
        EXPECT_GT(d.length, c.length == 0 ? -1 : 0) << c.what;
        bool warned = false;
        for (const std::string& w : d.warnings)
            warned = warned || w.find(c.warning) != std::string::npos;
        EXPECT_TRUE(warned) << c.what;
    }
    // A shared formula over 1016 bytes: its cells go without a formula; an array formula
    // that points at itself from its own tokens ends the walk.
    Sheet s = Book();
    s.FormulaTokens(1, 0, Pointer(1, 0), biff::ResultNumber(0), 8);
    s.SharedFormula(1, 2, 0, 0, std::string(1017, '\x03'));
    s.FormulaTokens(2, 0, Pointer(1, 0), biff::ResultNumber(0), 8);
    s.FormulaTokens(0, 1, Pointer(0, 1));
    s.ArrayFormula(0, 0, 1, 1, Int(1) + Pointer(0, 1));
    // An array formula without tokens gives the end entry alone.
    s.FormulaTokens(0, 2, Pointer(0, 2)).ArrayFormula(0, 0, 2, 2, "");
    s.Label(3, 0, "after").Eof();
    Structure st = Binary(s.Bytes(), 12);
    ASSERT_NE(At(st, 1, 0), nullptr);
    EXPECT_EQ(At(st, 1, 0)->formula_length, 0);
    EXPECT_EQ(At(st, 2, 0)->formula_length, 0);
    ASSERT_NE(At(st, 0, 1), nullptr);
    EXPECT_EQ(Describe(Entries(At(st, 0, 1)->formula)), "int 1");
    ASSERT_NE(At(st, 0, 2), nullptr);
    EXPECT_EQ(At(st, 0, 2)->formula_length, 4);
    EXPECT_NE(At(st, 3, 0), nullptr);
}

// Formulas do not reach tabbed text: the cached result shows as before.
TEST(ExcelFormula, TabbedTextShowsTheResult) {
    Sheet s = Book();
    s.FormulaTokens(0, 0, Area(0x25, 0, 1, 0, 1) + Attr(0x10, 0), biff::ResultNumber(42)).Eof();
    Converted c = exceltest::Convert(s.Bytes());
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(c.text, "42\n");
}

}  // namespace
