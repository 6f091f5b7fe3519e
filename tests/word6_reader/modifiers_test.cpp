// The property modifier appliers and the piece table, inside real runs.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "cfb_read.h"
#include "cfb_support.h"
#include "doc_support.h"
#include "modifiers.h"
#include "pvx/runtime.h"
#include "reader.h"
#include "reader_state.h"
#include "tables.h"

namespace word6::reader {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Word(int op, int value) {
    return {static_cast<uint8_t>(op), static_cast<uint8_t>(value),
            static_cast<uint8_t>(value >> 8)};
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Runs body inside a "from" run; the run's result.
int InRun(const std::function<void()>& body) {
    testfiles::TempDir dir;
    return cfbtest::InFromRun(dir.File("none.doc"), dir.path(), body);
}

CharacterProperties Chp(const Bytes& group, const CharacterProperties* style = nullptr,
                        int hps = 20) {
    CharacterProperties c;
    InRun([&] {
        InitChp(c);
        c.hps.v = hps;
        ApplyCharacterModifierBytes(group.data(), group.size(), c, style);
    });
    return c;
}

ParagraphProperties Pap(const Bytes& group) {
    ParagraphProperties p;
    InRun([&] {
        InitPap(p);
        Bytes with_style = Bytes{0, 0} + group;
        ApplyParagraphModifierBytes(with_style.data(), with_style.size(), p);
    });
    return p;
}

SectionProperties Sep(const Bytes& group) {
    SectionProperties s;
    InRun([&] {
        InitSep(s);
        ApplySectionModifiers(group.data(), group.size(), s);
    });
    return s;
}

TEST(CharacterModifiers, Sizes) {
    struct Case {
        Bytes group;
        int from, size;
    } cases[] = {
        {Bytes{106, 2} + Bytes{0x9C, 0xFF}, 20, 8},      // -100 half points: not below 8
        {Bytes{106, 2} + Bytes{0xF8, 0x7F}, 20, 32766},  // +32760: not above 32766
        {Bytes{106, 2} + Bytes{4, 0}, 20, 24},
        {Word(109, 150), 20, 30},  // 150 per cent
        {Word(99, 48), 20, 48},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Chp(c.group, nullptr, c.from).hps.v, c.size);
}

TEST(CharacterModifiers, TogglesAgainstTheStyle) {
    CharacterProperties bold_style;
    InitChp(bold_style);
    bold_style.fBold.Set(1);
    EXPECT_EQ(Chp({85, 129}, &bold_style).fBold.v, 0);
    EXPECT_EQ(Chp({85, 129}).fBold.v, 0);
    EXPECT_EQ(Chp({85, 128}).fBold.v, 1);
    EXPECT_EQ(Chp({85, 128}, &bold_style).fBold.v, 1);
    EXPECT_EQ(Chp({85, 7}).fBold.set, 0);  // other operands change nothing
    CharacterProperties c = Chp(Bytes{85, 1} + Bytes{86, 1} + Bytes{82, 0});
    EXPECT_EQ(c.fBold.v, 0);
    EXPECT_EQ(c.fBold.set, 1);
    EXPECT_EQ(c.fItalic.v, 0);
    // 83 takes the style's record whole but keeps its own special-character flag.
    CharacterProperties special = Chp(Bytes{117, 1} + Bytes{83}, &bold_style);
    EXPECT_EQ(special.fBold.v, 1);
    EXPECT_EQ(special.fSpec.v, 1);
}

TEST(CharacterModifiers, PicturesAndSymbols) {
    CharacterProperties pic = Chp({68, 4, 0x10, 0x20, 0, 0});
    EXPECT_EQ(pic.fcPic.v, 0x2010);
    EXPECT_EQ(pic.fSpec.v, 1);
    CharacterProperties sym = Chp({74, 3, 2, 0, 0xB7});
    EXPECT_EQ(sym.ftcSym.v, 2);
    EXPECT_EQ(sym.chSym.v, 0xB7);
    EXPECT_EQ(sym.fSpec.set, 1);
}

TEST(ParagraphModifiers, StopsAndLimits) {
    // 3 (and 188) end the group: what follows is not applied.
    ParagraphProperties p = Pap(Word(17, 720) + Bytes{3} + Word(16, 360));
    EXPECT_EQ(p.dxaLeft.v, 720);
    EXPECT_EQ(p.dxaRight.set, 0);
    EXPECT_EQ(Pap(Bytes{188} + Word(16, 360)).dxaRight.set, 0);
    // A large negative change leaves the left indent at 0.
    EXPECT_EQ(Pap(Word(17, 200) + Word(18, -30000)).dxaLeft.v, 0);
    // A modifier cut short by the group's end is not applied.
    EXPECT_EQ(Pap(Bytes{16, 0x10}).dxaRight.set, 0);
}

TEST(ParagraphModifiers, TabChanges) {
    // Length byte 255: the counts give the length, and the alignment behind it is applied.
    Bytes tabs = {15, 255, 1, 100, 0, 2, 0xA0, 0x05, 0x40, 0x0B, 0x01, 0x0A};
    ParagraphProperties p = Pap(tabs + Bytes{5, 2});
    EXPECT_EQ(p.jc.v, 2);
    ASSERT_EQ(p.tabs.count, 2);
    EXPECT_EQ(p.tabs.positions[0], 1440);
    EXPECT_EQ(p.tabs.descriptors[0].alignment, 1);
    EXPECT_EQ(p.tabs.positions[1], 2880);
    EXPECT_EQ(p.tabs.descriptors[1].leader, 1);
    // Sixty stops added: the record holds 50.
    Bytes many = {15, 0, 0, 60};
    for (int i = 0; i < 60; ++i)
        many = many + Bytes{static_cast<uint8_t>(i), 1};
    for (int i = 0; i < 60; ++i)
        many.push_back(0);
    many[1] = static_cast<uint8_t>(many.size() - 2);
    EXPECT_EQ(Pap(many).tabs.count, 50);
    // Tolerances: a stop within 30 twips of the deleted position goes.
    Bytes add = {15, 5, 0, 1, 0xE8, 0x03, 0};
    Bytes remove = {23, 6, 1, 0xD0, 0x03, 30, 0, 0};
    EXPECT_EQ(Pap(add + remove).tabs.count, 0);
}

// A row definition as Word stores it: the length word counts one byte more than follow it.
Bytes RowDefinition(int cells) {
    Bytes body = {static_cast<uint8_t>(cells)};
    for (int i = 0; i <= cells; ++i)
        body = body + Bytes{static_cast<uint8_t>(i * 100), static_cast<uint8_t>((i * 100) >> 8)};
    for (int i = 0; i < cells; ++i)
        body = body + Bytes{1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    int length = static_cast<int>(body.size()) + 1;
    return Word(190, length) + body;
}

TEST(ParagraphModifiers, RowDefinitionsAsWordStoresThem) {
    Bytes row = RowDefinition(14);
    ASSERT_EQ(row.size(), 174u);  // 172 + 2, as in Bug49933.doc
    Bytes shading = {191, 4, 0x00, 0x04, 0x00, 0x08};
    ParagraphProperties p = Pap(row + shading + Bytes{5, 1});
    EXPECT_EQ(p.itcMac.v, 14);
    EXPECT_EQ(p.boundaries[14], 1400);
    EXPECT_EQ(p.cells[13].first_merged, 1);
    EXPECT_EQ(p.cell_shadings[1].pattern, 2);
    EXPECT_EQ(p.jc.v, 1);
    // More cells than a record holds: 32 kept, nothing written past them.
    ParagraphProperties wide = Pap(RowDefinition(40) + Bytes{5, 1});
    EXPECT_EQ(wide.itcMac.v, 32);
    EXPECT_EQ(wide.jc.v, 1);
    // Cell indexes from 32 on are ignored; inserting grows the row to at most 32 cells.
    ParagraphProperties edited =
        Pap(RowDefinition(4) + Bytes{193, 0, 200, 15, 0x21, 0} + Bytes{197, 2, 250} +
            Bytes{194, 1, 200, 100, 0} + Bytes{200, 0, 255, 0, 4});
    EXPECT_EQ(edited.itcMac.v, 32);
    // A row definition too short to hold its cell count changes nothing (a fuzzer's find).
    EXPECT_EQ(Pap(Bytes{190, 1, 0}).itcMac.set, 0);
}

TEST(SectionModifiers, ColumnWidthsAndLengths) {
    // Values 4j and 4j + 2 are column j's width and the space behind it.
    SectionProperties s =
        Sep(Word(144, 1) + Bytes{136, 0, 0x10, 0x0E, 0, 0, 0xD0, 0x02, 0, 0, 0x10, 0x0E} +
            Bytes{138, 0});
    EXPECT_EQ(s.column_values[0], 3600);
    EXPECT_EQ(s.column_values[2], 720);
    EXPECT_EQ(s.column_values[4], 3600);
    EXPECT_EQ(s.fEvenlySpaced.v, 0);
    // 4 x 60 + 1 values would pass the 89 the record holds.
    Bytes wide = Word(144, 60) + Bytes{136, 0};
    for (int i = 0; i < 8 * 60 + 2; ++i)
        wide.push_back(1);
    EXPECT_EQ(Sep(wide + Bytes{138, 0}).fEvenlySpaced.v, 0);
    // With a negative column count the modifier's length is unknown: the group ends there.
    EXPECT_EQ(Sep(Word(144, -2) + Bytes{136, 0, 0, 0} + Bytes{138, 0}).fEvenlySpaced.v, 1);
    // A page width cut short by the group's end.
    EXPECT_EQ(Sep(Bytes{164, 0x10}).xaPage.v, 12240);
}

TEST(Modifiers, OpcodesWithoutAnApplierEndTheRunWith9) {
    EXPECT_EQ(InRun([] {
                  ParagraphProperties p;
                  uint8_t b[] = {1, 0};
                  ApplyPapSprm(b, 2, p);
              }),
              9);
    EXPECT_EQ(InRun([] {
                  CharacterProperties c;
                  uint8_t b[] = {64, 0};
                  ApplyChpSprm(b, 2, c, nullptr);
              }),
              9);
    EXPECT_EQ(InRun([] {
                  SectionProperties s;
                  uint8_t b[] = {163, 0};
                  ApplySepSprm(b, 2, s);
              }),
              9);
    EXPECT_EQ(InRun([] {
                  uint8_t b[] = {126, 0};
                  ApplyPropertyModifiers(b, 2, nullptr, nullptr, nullptr, nullptr);
              }),
              9);
}

TEST(Modifiers, APieceWordOnlyChangesTheRecordItConcerns) {
    InRun([] {
        ParagraphProperties p;
        InitPap(p);
        ParagraphProperties before = p;
        ApplyPrmSprm(static_cast<uint16_t>(85 << 1 | 1 << 8), nullptr, &p, nullptr, nullptr);
        EXPECT_EQ(p.jc.set, before.jc.set);
        CharacterProperties c;
        InitChp(c);
        ApplyPrmSprm(static_cast<uint16_t>(85 << 1 | 1 << 8), nullptr, nullptr, &c, nullptr);
        EXPECT_EQ(c.fBold.v, 1);
    });
}

// Inside a run on a generated document with its tables loaded.
int WithDocument(const std::string& name, const std::function<void()>& body) {
    testfiles::TempDir dir;
    if (!doctest::MakeDocs(dir, {name})) return -1;
    return cfbtest::InFromRun(dir.File(name + ".doc"), dir.path(), [&] {
        pvx::CacheInit(18, Word6AbortCallback);
        DocFile() = cfb::CfbReadOpen(dir.File(name + ".doc").c_str(), Word6AbortCallback);
        DocStream() = cfb::CfbReadOpenStream(DocFile(), "WordDocument");
        ReadWord6Fib();
        body();
        Word6Cleanup();
    });
}

TEST(Pieces, TextPositionsToStreamOffsets) {
    if (!doctest::Have("gsf")) GTEST_SKIP() << doctest::Missing("gsf");
    // Pieces 0-99 at 2048 and 100-149 at 1000, fcMin 768.
    EXPECT_EQ(WithDocument("two_pieces",
                           [] {
                               EXPECT_EQ(CpToFc(778), 2058);
                               EXPECT_EQ(CpToFc(888), 1020);
                               EXPECT_EQ(CpToFc(779), 2059);
                               // Before the first piece and beyond the last.
                               EXPECT_EQ(CpToFc(700), 2048 - 68);
                               EXPECT_EQ(CpToFc(1000), 1000 + 132);
                               EXPECT_EQ(TextCharAt(778), 'a');
                               EXPECT_EQ(TextCharAt(888), 'b');
                           }),
              0);
    EXPECT_EQ(WithDocument("three_paragraphs", [] { EXPECT_EQ(CpToFc(800), 800); }), 0);
}

TEST(Lookups, DefaultsOfADocumentWithoutProperties) {
    if (!doctest::Have("gsf")) GTEST_SKIP() << doctest::Missing("gsf");
    EXPECT_EQ(WithDocument("three_paragraphs",
                           [] {
                               SectionProperties s;
                               EXPECT_EQ(GetSepAt(Doc().fcMin, s), 0);
                               EXPECT_EQ(s.xaPage.v, 12240);
                               EXPECT_EQ(s.bkc.v, 2);
                               CharacterProperties style, c;
                               GetStyleChp(0, style);
                               EXPECT_EQ(GetChpAt(Doc().fcMin, c, style), 0);
                               EXPECT_EQ(c.hps.v, 20);
                               EXPECT_EQ(c.lid.v, 1033);
                               EXPECT_EQ(c.istd.v, 10);
                               // Before the text there is no run.
                               EXPECT_EQ(GetChpAt(Doc().fcMin - 1, c, style), -1);
                               ParagraphProperties p;
                               EXPECT_EQ(GetPapAt(Doc().fcMin, p), 0);
                               EXPECT_EQ(p.fWidowControl.set, 1);
                               EXPECT_EQ(FontCount(), 4);  // Wingdings added
                               EXPECT_STREQ(GetFontEntry(3), "Wingdings");
                               EXPECT_STREQ(GetFontEntry(99), "Times New Roman");
                               EXPECT_EQ(HeadingLevelOf("heading 2"), 2);
                               EXPECT_EQ(HeadingLevelOf("Heading"), 0);
                           }),
              0);
}

}  // namespace
}  // namespace word6::reader
