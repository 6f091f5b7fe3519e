// The page: length, margins and width, hard page breaks, orientation, page numbering, header
// and footer distances, and the paragraph-numbering text the reader drops.
#include <gtest/gtest.h>

#include <string>

#include "rtf_test_support.h"

namespace {

using rtftest::CleanBody;
using rtftest::ConvertText;

using Case = rtftest::BodyCase;

TEST(RtfPage, SizesAndMargins) {
    const Case cases[] = {
        // The lines a page holds change with the length, so the length is written again.
        {"\\paperh15840 a",
         "<PageLength 66,55,66,54,15840,12960><PageLength 66,55,66,54,15840,12960>a"},
        {"\\margt2880 a", "<TopMargin 6,12,2880><PageLength 66,55,66,48,15840,11520>a"},
        {"\\margb720 a", "<BottomMargin 3,720><PageLength 66,55,66,57,15840,13680>a"},
        {"\\paperh-5 a", "a"},
        {"\\paperw15840 a", "<PageWidth 110,15840><LeftRightMargins 13,72,13,97,1800,14040>a"},
        // A width too narrow for the margins keeps five columns of text, and lines are not
        // broken before their first character.
        {"\\paperw1000 a", "<PageWidth 7,1000><LeftRightMargins 13,72,13,18,1800,64736>a"},
        {"\\landscape a", "<PageOrientation 1>a"},
        {"\\lndscpsxn a", "a"},
    };
    rtftest::ExpectCleanBodies(std::begin(cases), std::end(cases));
}

TEST(RtfPage, HardPageBreaks) {
    const Case cases[] = {
        {"a\\page b", "a<HardPageBreak>b"},
        {"a\\pagebb b", "a<HardPageBreak>b"},
        {"{\\header a\\page b}c",
         "<HeaderBegin 04,2,13,72,1,3,1800,10440>ab"
         "<HeaderFooterEnd 2,04,240>c"},
        {"\\cols2 a\\page b",
         "<ColumnDefinition 05,2,13,40,0,45,73,0,1800,5760,0,6480,10440,0><ColumnsBegin>a"
         "<ColumnBreak>b<ColumnsEnd>"},
    };
    rtftest::ExpectCleanBodies(std::begin(cases), std::end(cases));
}

TEST(RtfPage, PageNumbering) {
    const Case cases[] = {
        {"\\pgnstart1 a", "a"},
        {"\\pgnstart5 a", "<PageNumberStart 0,1,0,5,0>a"},
        {"\\pgnlcrm\\pgnstart5 a", "<PageNumberStyle 0,4><PageNumberStart 0,1,128,5,4>a"},
        {"\\pgnucrm\\pgnstarts3 a", "<PageNumberStyle 0,5><PageNumberStart 0,1,128,3,5>a"},
        {"\\pgnstart0 a", "a"},
        {"\\pgnstart999999 a", "<PageNumberStart 0,1,127,255,0>a"},
        {"\\pgnlcltr\\pgnucltr\\pgndec a",
         "<PageNumberStyle 0,2><PageNumberStyle 2,3><PageNumberStyle 3,0>a"},
        {"\\headery1080\\footery360 a",
         "<HeaderDistance 4><HeaderMargin 4,1080><FooterDistance 1><FooterMargin 1,360>a"},
        {"\\vertalc a", "<VerticalCentering>a"},
    };
    rtftest::ExpectCleanBodies(std::begin(cases), std::end(cases));
}

TEST(RtfPage, NumberingTextIsDropped) {
    const Case cases[] = {
        // A \pntext group's text stands in the document; the numbering's own texts do not.
        {"{\\pntext 1.\\tab}Text", "1.<AdvanceToNextStop>Text"},
        {"{\\*\\pn\\pnlvlbody\\pndec{\\pntxta .}{\\pntxtb \\'b7x}}Text", "Text"},
        // Words and symbols inside are the numbering's too: AbiWord gives its bullet so.
        {"{\\pntxta abc\\b def}x", "x"},
        {"{\\*\\pn\\pnlvlblt{\\pntxtb\\bullet}}Text", "Text"},
        {"{\\pntxtb \\{x{\\i y}\\}\\endash}Text", "Text"},
    };
    rtftest::ExpectCleanBodies(std::begin(cases), std::end(cases));
}

}  // namespace
