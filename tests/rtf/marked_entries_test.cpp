// Index and contents entries: the entry's text travels in the record, hidden or not, since
// readers show nothing of an entry group.
#include <gtest/gtest.h>

#include <string>

#include "rtf_test_support.h"

namespace {

using rtftest::CleanBody;
TEST(RtfMarkedEntries, IndexAndContentsEntries) {
    struct Case {
        const char* text;
        const char* body;
    } cases[] = {
        {"{\\v {\\xe Main:Sub}}x", "<MarkedTextBegin 20,Main:Sub><MarkedTextEnd 20>x"},
        {"{\\xe Entry}x", "<MarkedTextBegin 20,Entry><MarkedTextEnd 20>x"},
        {"{\\xe {\\v Hidden}}x", "<MarkedTextBegin 20,Hidden><MarkedTextEnd 20>x"},
        {"{\\tc \\tcl2 Heading}x", "<MarkedTextBegin 01,Heading><MarkedTextEnd 01>x"},
        {"{\\tc Heading}x", "<MarkedTextBegin 00,Heading><MarkedTextEnd 00>x"},
        {"{\\tc \\tcl99 Deep}x", "<MarkedTextBegin 0F,Deep><MarkedTextEnd 0F>x"},
        // An entry inside an entry is no entry of its own.
        {"{\\xe a{\\xe b}c}x", "<MarkedTextBegin 20,abc><MarkedTextEnd 20>x"},
        {"{\\xe \\'e9}x",
         "<MarkedTextBegin 20,<CodePageCharacter 819,E9><ExtendedCharacter 82>>"
         "<MarkedTextEnd 20>x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanBody(c.text), c.body) << c.text;
}

TEST(RtfMarkedEntries, HiddenTextAroundAnEntry) {
    // Hidden text already written closes before the entry, whose text is hidden with it, and
    // opens again behind it.
    std::string body = CleanBody("\\v a{\\xe b}c\\v0 d");
    EXPECT_EQ(body, "<HiddenText a><MarkedTextBegin 20,b><MarkedTextEnd 20><HiddenText c>d");
}

}  // namespace
