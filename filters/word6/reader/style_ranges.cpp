// The style sheet in the intermediate stream: one definition a style, and the records that
// open and close a styled range (with the marked text of heading styles).
#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/run.h"
#include "pvx/stream.h"
#include "records_out.h"
#include "structure.h"
#include "tables.h"
#include "word6_shared.h"
#include "writers.h"

namespace word6::reader {
namespace codes = pvx::codes;
namespace {

// BeginStyleRange sets this and EndStyleRange puts it back to 0. It is one value and not a stack,
// so a second heading range opened before the first ends would replace the level.
pvx::PerRun<int> g_heading;  // the level + 1, 0 for none

void NameUpToComma(const StyleEntry& e) {
    WriteIrTextUntil(e.Name(), ',');
}

void StyleOpenCodes(ParagraphProperties& pap, const SectionProperties& s) {
    OpenParagraphCodes(pap, s, true, nullptr, 0, false);
}

// The range check has to come before the lookup, because GetStyleEntry ends the run for an index
// outside the sheet and returns false only for a slot it cannot read as a style.
bool Usable(int index, StyleEntry& e) {
    // A style number the sheet does not hold (a damaged run or paragraph) opens no range.
    if (index < 0 || index >= StyleCount()) return false;
    return GetStyleEntry(index, e);
}

}  // namespace

// A stored 0 comes back as -1, so no heading can be told from a level; a level 2 heading is stored
// as 3 and comes back as 2.
int CurrentHeadingLevel() {
    return g_heading.Get() - 1;
}

// Empty slots and kinds other than 1 (paragraph) and 2 (character) are passed over without
// renumbering, since the number written is the slot's.
void WriteStyleDefinitions(const SectionProperties& s) {
    StyleEntry e;
    for (int i = 0; i < StyleCount(); ++i) {
        if (!GetStyleEntry(i, e)) continue;
        if (e.kind == 1) {
            pvx::CodeBegin(codes::NamedFormatDefinition);
            NameUpToComma(e);
            // The same index + 1 goes into the begin and end records of a range, which ties them
            // to this definition; style 0 is written as 1.
            pvx::ParamDecWord(i + 1);
            Dec(codes::NamedFormatType, {0});
            ParagraphProperties pap;
            GetStylePap(i, pap);
            // Two conditions must hold: the name gives a level from 1 to 9, and the properties
            // resolved through the base chain carry an nLvlAnm from 1 to 9.
            if (int level = HeadingLevelOf(e.Name());
                level > 0 && pap.nLvlAnm.v >= 1 && pap.nLvlAnm.v <= 9)
                WriteHeadingNumber(level, -1);
            CharacterProperties chp;
            GetStyleChp(i, chp);
            // The opening codes, the divider and the closing codes all go inside the one
            // definition record, built from the same pap and chp so that both halves agree.
            StyleOpenCodes(pap, s);
            StyleChpOn(chp);
            pvx::CodeBare(codes::NamedFormatOffCodes);
            CloseParagraphCodes(pap, s, nullptr);
            StyleChpOff(chp);
            pvx::CodeEnd();
        } else if (e.kind == 2) {
            pvx::CodeBegin(codes::NamedFormatDefinition);
            NameUpToComma(e);
            pvx::ParamDecWord(i + 1);
            Dec(codes::NamedFormatType, {1});
            CharacterProperties chp;
            GetCharStyleChp(i, chp, true);
            StyleChpOn(chp);
            pvx::CodeBare(codes::NamedFormatOffCodes);
            StyleChpOff(chp);
            pvx::CodeEnd();
        }
    }
}

// The begin record is followed by the style's own opening codes, and NamedFormatCodesEnd marks
// where they stop. EndStyleRange needs the same index to write the matching codes.
void BeginStyleRange(const SectionProperties& s, int index) {
    StyleEntry e;
    if (!Usable(index, e)) return;
    if (e.kind == 1) {
        pvx::CodeBegin(codes::NamedFormatBegin);
        NameUpToComma(e);
        pvx::ParamDecWord(index + 1);
        // 0 marks a paragraph style and 1 a character style, the same values as NamedFormatType
        // has in the definitions.
        pvx::ParamDecWord(0);
        pvx::CodeEnd();
        ParagraphProperties pap;
        GetStylePap(index, pap);
        CharacterProperties chp;
        GetStyleChp(index, chp);
        StyleOpenCodes(pap, s);
        StyleChpOn(chp);
        pvx::CodeBare(codes::NamedFormatCodesEnd);
        // The heading mark opens behind the style's codes, so it lies inside the styled range and
        // has to be closed first.
        if (int level = HeadingLevelOf(e.Name()); level > 0) {
            pvx::CodeBegin(codes::MarkedTextBegin);
            pvx::ParamHexByteUs(level);
            pvx::OutByte(pvx::kUs);
            pvx::CodeEnd();
            g_heading.Get() = level + 1;
        }
    } else if (e.kind == 2) {
        pvx::CodeBegin(codes::NamedFormatBegin);
        NameUpToComma(e);
        pvx::ParamDecWord(index + 1);
        pvx::ParamDecWord(1);
        pvx::CodeEnd();
        CharacterProperties chp;
        GetCharStyleChp(index, chp, true);
        StyleChpOn(chp);
        pvx::CodeBare(codes::NamedFormatCodesEnd);
    }
}

// Mirrors BeginStyleRange: the heading mark closes first, then the end record goes out, and the
// closing codes follow it up to NamedFormatCodesEnd.
void EndStyleRange(const SectionProperties& s, int index) {
    StyleEntry e;
    if (!Usable(index, e)) return;
    if (e.kind == 1) {
        if (int level = HeadingLevelOf(e.Name()); level > 0) {
            // The record's one parameter is the level (no text behind it).
            pvx::CodeBegin(codes::MarkedTextEnd);
            pvx::ParamHexByteUs(level);
            pvx::CodeEnd();
            g_heading.Get() = 0;
        }
        pvx::CodeBegin(codes::NamedFormatEnd);
        NameUpToComma(e);
        pvx::ParamDecWord(index + 1);
        pvx::ParamDecWord(0);
        pvx::CodeEnd();
        ParagraphProperties pap;
        GetStylePap(index, pap);
        CharacterProperties chp;
        GetStyleChp(index, chp);
        CloseParagraphCodes(pap, s, nullptr);
        StyleChpOff(chp);
        pvx::CodeBare(codes::NamedFormatCodesEnd);
    } else if (e.kind == 2) {
        pvx::CodeBegin(codes::NamedFormatEnd);
        NameUpToComma(e);
        pvx::ParamDecWord(index + 1);
        pvx::ParamDecWord(1);
        pvx::CodeEnd();
        CharacterProperties chp;
        GetCharStyleChp(index, chp, true);
        StyleChpOff(chp);
        pvx::CodeBare(codes::NamedFormatCodesEnd);
    }
}

}  // namespace word6::reader
