// The code catalogue: its values against the list it was taken from, the ignore set, and the
// parameter signatures that name and check a record's parameters.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "pvx/catalogue.h"
#include "pvx/param_signature.h"

namespace {

// Checked while compiling, so a changed value stops the build before any test runs. It also
// requires the constants to be usable in constant expressions.
static_assert(pvx::codes::SourceFilterId == 0x1124);
static_assert(pvx::codes::CodePageCharacter == 0x4C78);
static_assert(pvx::codes::ExtendedCharacter == 0x4C75);
static_assert(pvx::codes::ControlCharacter == 0x60A8);
static_assert(pvx::codes::QuietCode1924 == 0x1924);

// One expected row. The values are literals and not pvx::codes names, because a changed constant
// would otherwise change the expectation along with it.
struct Listed {
    const char* name;
    int value;
};

// The codes in the order and with the values the catalogue was written from.
const Listed kListed[] = {
    {"SourceFilterId", 0x1124},
    {"DocumentSummary", 0x2673},
    {"FontTable", 0x5086},
    {"UnconvertedGroup", 0x1A92},
    {"IncludeFile", 0x0D26},
    {"SubdocumentInfo", 0x4CC9},
    {"PassedRecord", 0x2617},
    {"PageOrientation", 0x49F0},
    {"PageWidth", 0x5CF0},
    {"PageLength", 0x30D3},
    {"TopMargin", 0x4293},
    {"BottomMargin", 0x4053},
    {"LeftRightMargins", 0x3672},
    {"HeaderMargin", 0x3688},
    {"FooterMargin", 0x3446},
    {"HeaderDistance", 0x01A8},
    {"FooterDistance", 0x01A6},
    {"Gutter", 0x3E13},
    {"VerticalCentering", 0x1E03},
    {"PageSuppress", 0x0E13},
    {"PageNumberStart", 0x3A13},
    {"PageNumberStyle", 0x51D0},
    {"PageNumberPosition", 0x4213},
    {"LineNumbering", 0x3993},
    {"HardReturn", 0x31C8},
    {"SoftReturn", 0x31D3},
    {"SoftReturnAlt", 0x4185},
    {"LineBreak", 0x398E},
    {"HardPageBreak", 0x41C8},
    {"SoftPageBreak", 0x41D3},
    {"ColumnBreak", 0x0868},
    {"SoftColumnBreak", 0x0873},
    {"LineBreakFormatBegin", 0x2662},
    {"LineBreakFormatEnd", 0x2665},
    {"JustifyFull", 0x2A42},
    {"JustifyLeft", 0x2A45},
    {"JustifyCenter", 0x0462},
    {"JustifyRight", 0x0642},
    {"CenterBegin", 0x6283},
    {"CenterEnd", 0x5065},
    {"FlushRightBegin", 0x48C1},
    {"FlushRightEnd", 0x5025},
    {"Indent", 0x3693},
    {"IndentReset", 0x3685},
    {"FirstLineIndent", 0x4E09},
    {"MarginRelease", 0x49AC},
    {"DoubleIndent", 0x524C},
    {"RightIndent", 0x25B2},
    {"ParagraphMarginAdjust", 0x6912},
    {"SpaceBefore", 0x1853},
    {"SpaceAfter", 0x1833},
    {"LineSpacing", 0x4272},
    {"LineHeight", 0x21CC},
    {"LinesPerInch", 0x260C},
    {"KeepWithNext", 0x3AEB},
    {"KeepTogether", 0x40AB},
    {"BlockProtect", 0x40A3},
    {"WidowOrphanOn", 0x39F7},
    {"WidowOrphanOff", 0x65F7},
    {"HyphenationOn", 0x4102},
    {"HyphenationOff", 0x4105},
    {"ParagraphBorder", 0x0C50},
    {"Shading", 0x1113},
    {"FlushRightBeginAlt", 0x4862},
    {"AdvanceToNextStop", 0x0834},
    {"CenterTabPrefix", 0x0A83},
    {"DecimalTab", 0x0A84},
    {"TabStopTable", 0x0A8E},
    {"TabStopTableAlt", 0x0A93},
    {"TabStopScale", 0x32B2},
    {"BoldOn", 0x5042},
    {"ItalicOn", 0x3E89},
    {"UnderlineOn", 0x32A2},
    {"UnderlineMode", 0x36B3},
    {"StrikeoutOn", 0x3E62},
    {"SuperscriptOn", 0x4E13},
    {"SubscriptOn", 0x4C53},
    {"ColorOn", 0x3062},
    {"LetterSpacingOn", 0x48AB},
    {"HalfLineUp", 0x5588},
    {"HalfLineDown", 0x1188},
    {"SizeFineToggle", 0x4203},
    {"SizeVeryLargeToggle", 0x4205},
    {"SizeLargeToggle", 0x420C},
    {"SizeSmallToggle", 0x420D},
    {"SizeExtraLargeToggle", 0x4218},
    {"OutlineToggle", 0x420F},
    {"HiddenAttrOn", 0x5102},
    {"HiddenAttrOff", 0x5105},
    {"ItalicOff", 0x1A89},
    {"ColorOff", 0x3065},
    {"OutlineOn", 0x31E2},
    {"OutlineOff", 0x31E5},
    {"RedlineOn", 0x3242},
    {"RedlineOff", 0x3245},
    {"UnderlineOff", 0x32A5},
    {"StrikeoutOff", 0x3E65},
    {"ShadowOn", 0x4262},
    {"ShadowOff", 0x4265},
    {"LetterSpacingOff", 0x4965},
    {"SubscriptOff", 0x4C45},
    {"SmallCapsOn", 0x4C62},
    {"SmallCapsOff", 0x4C65},
    {"SuperscriptOff", 0x4E05},
    {"BoldOff", 0x5045},
    {"AllCapsOn", 0x5462},
    {"AllCapsOff", 0x5465},
    {"DoubleUnderlineOn", 0x5482},
    {"DoubleUnderlineOff", 0x5485},
    {"FontChange", 0x1A13},
    {"Language", 0x1D93},
    {"ExtendedCharacter", 0x4C75},
    {"CodePageCharacter", 0x4C78},
    {"ControlCharacter", 0x60A8},
    {"WpCharacter", 0x41EE},
    {"HardSpace", 0x484E},
    {"HardHyphen", 0x0D08},
    {"SoftHyphen", 0x0D13},
    {"HardHyphenLineEnd", 0x3108},
    {"SoftHyphenLineEnd", 0x3113},
    {"HardHyphenPageEnd", 0x4108},
    {"SoftHyphenPageEnd", 0x4113},
    {"SpaceMark", 0x4268},
    {"InvisibleMark", 0x11F3},
    {"ColumnDefinition", 0x4C83},
    {"ColumnsBegin", 0x3462},
    {"ColumnsEnd", 0x3465},
    {"ColumnsEndAlt", 0x4285},
    {"TableRow", 0x3E42},
    {"TableCell", 0x3C62},
    {"TableRowEnd", 0x1C65},
    {"TableCalculation", 0x49E6},
    {"DataTableRow", 0x35C6},
    {"DataTableCell", 0x1186},
    {"DataTableRowEnd", 0x0CB2},
    {"FrameBegin", 0x3E01},
    {"FrameEnd", 0x1A01},
    {"HeaderBegin", 0x74C8},
    {"FooterBegin", 0x70C8},
    {"HeaderFooterEnd", 0x60C8},
    {"HeaderFooterDiscontinue", 0x10C8},
    {"FootnoteBegin", 0x51C6},
    {"FootnoteEnd", 0x38C5},
    {"FootnoteBeginAlt", 0x3A86},
    {"FootnoteEndAlt", 0x50C5},
    {"FootnoteReferenceMark", 0x05C6},
    {"NoteNumberSet", 0x01C6},
    {"FootnoteNumberSet", 0x38D3},
    {"NoteNumberingStyle", 0x25C6},
    {"NoteNumberText", 0x50D3},
    {"PageNumber", 0x3A10},
    {"PageCount", 0x3990},
    {"DateTime", 0x1A84},
    {"CrossReference", 0x1A58},
    {"ReferenceField", 0x6CED},
    {"MarkedTextBegin", 0x51A2},
    {"MarkedTextEnd", 0x51A5},
    {"GeneratedTextBegin", 0x50E2},
    {"GeneratedTextEnd", 0x50E5},
    {"IndexEntry", 0x3524},
    {"HiddenText", 0x51A3},
    {"DeletedText", 0x6284},
    {"NamedFormatDefinition", 0x5333},
    {"NamedFormatType", 0x4333},
    {"NamedFormatOffCodes", 0x40B3},
    {"NamedFormatBasedOn", 0x3C53},
    {"NamedFormatBegin", 0x6693},
    {"NamedFormatEnd", 0x1A93},
    {"NamedFormatCodesEnd", 0x1693},
    {"NumberingDefinition", 0x11D0},
    {"ParagraphNumberBegin", 0x38F0},
    {"ParagraphNumberEnd", 0x3A05},
    {"MacintoshImage", 0x0D30},
    {"PictureHeader", 0x4C90},
    {"PictureData", 0x5070},
    {"PictureFile", 0x48E9},
    {"PictureFileData", 0x48E5},
    {"PictureParameters", 0x24F7},
    {"EmbeddedObject", 0x158F},
    {"BlinkOn", 0x30C2},
    {"BlinkOff", 0x30C5},
    {"ReverseVideoOn", 0x5A42},
    {"ReverseVideoOff", 0x5A45},
    {"WpCharacterGroup0", 0x0C33},
    {"WpCharacterGroup40", 0x0610},
    {"WpParagraphGroup19", 0x1E06},
    {"WpParagraphGroup20", 0x360E},
    {"WpParagraphGroup23", 0x4244},
    {"WpSingleByte144", 0x5D03},
    {"MergeCommand28", 0x04ED},
    {"MergeCommand10", 0x08ED},
    {"MergeCommandText62", 0x0CED},
    {"MergeCommandUnusedA", 0x10ED},
    {"MergeCommandText60", 0x30C4},
    {"MergeCommandText142", 0x4AD2},
    {"MergeCommandText48", 0x4AD3},
    {"MergeCommandText122", 0x4DA4},
    {"MergeCommand16", 0x70ED},
    {"MergeCommand19", 0x74ED},
    {"MergeCommandUnusedB", 0x78ED},
    {"MergeCommand25", 0x7CED},
    {"MergeCommandText100", 0x80ED},
    {"MergeCommandText124", 0x84ED},
    {"MergeCommand5", 0x88ED},
    {"MergeCommand13", 0x8CED},
    {"MergeCommandUnusedC", 0x90ED},
};

TEST(Catalogue, HoldsEveryListedCodeInOrder) {
    auto catalogue = pvx::Catalogue();
    // Has to stop the test on a mismatch: the loop below indexes kListed by the catalogue's size
    // and would read past its end if the catalogue were longer.
    ASSERT_EQ(catalogue.size(), std::size(kListed));
    // The sizes agreeing is not enough, since a row removed from both lists would go unnoticed
    // without the fixed count.
    ASSERT_EQ(catalogue.size(), 206u);
    for (size_t i = 0; i < catalogue.size(); ++i) {
        // Rows are compared by index, so two swapped rows fail even though both codes are still
        // present.
        EXPECT_STREQ(catalogue[i].name, kListed[i].name) << i;
        EXPECT_EQ(catalogue[i].value, kListed[i].value) << kListed[i].name;
    }
}

TEST(Catalogue, EveryCodeSpellsItsValueAndIsFoundByIt) {
    // Collect each distinct value and name. Comparing their sizes with the row count at the end
    // shows that no two rows share either one.
    std::set<int> values;
    std::set<std::string> names;
    for (const pvx::CodeInfo& info : pvx::Catalogue()) {
        const char* l = info.letters;
        // Asserted before the letters are indexed, since a shorter string would be read past its
        // end by the checks that follow.
        ASSERT_EQ(std::string(l).size(), 3u) << info.name;
        EXPECT_TRUE(pvx::CodeLettersValid(l[0], l[1], l[2])) << info.name;
        // Together with the next check this is a round trip: the letters pack to the row's value
        // and the value unpacks to the same letters. If either direction changes alone, one of the
        // two fails.
        EXPECT_EQ(pvx::CodePack(l), info.value) << info.name;
        EXPECT_STREQ(pvx::CodeUnpack(info.value), l) << info.name;
        // Compares addresses, so FindCode has to return the catalogue's own row and not an equal
        // copy. This is also why the loop variable must be a reference.
        EXPECT_EQ(pvx::FindCode(info.value), &info) << info.name;
        EXPECT_STREQ(pvx::CodeName(info.value), info.name);
        // The quiet codes and the catalogue must not overlap; the ignore set test relies on this
        // split when it sorts its codes into two groups.
        EXPECT_FALSE(pvx::IsQuietCode(info.value)) << info.name;
        // The cast matters because isupper is undefined for negative values, which a plain char
        // may hold.
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(info.name[0]))) << info.name;
        // Names may hold only letters and digits, so an underscore or a space in a new row fails
        // here.
        for (const char* p = info.name; *p != '\0'; ++p) {
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(*p))) << info.name;
        }
        values.insert(info.value);
        names.insert(info.name);
    }
    // Equal to the number of rows only when no value repeats; a duplicate value would make
    // FindCode ambiguous.
    EXPECT_EQ(values.size(), 206u);
    EXPECT_EQ(names.size(), 206u);
    // Letters that no row uses give null from both lookups, so callers have to check before using
    // the result.
    EXPECT_EQ(pvx::FindCode(pvx::CodePack("ZZZ")), nullptr);
    EXPECT_EQ(pvx::CodeName(pvx::CodePack("ZZZ")), nullptr);
}

TEST(Catalogue, DirectionsOfSomeCodes) {
    struct Case {
        int code;
        // Two bit masks, from and to, each compared as a whole. A direction added to the row by
        // mistake fails just as a missing one does.
        uint8_t from;
        uint8_t to;
    } cases[] = {
        {pvx::codes::SourceFilterId,
         pvx::kFromWord6 | pvx::kFromRtf | pvx::kFromWordPerfect | pvx::kFromTarnly |
             pvx::kFromExcel,
         pvx::kToRtf | pvx::kToWordPerfect | pvx::kToTarnly},
        {pvx::codes::CenterBegin,
         pvx::kFromWord6 | pvx::kFromRtf | pvx::kFromWordPerfect | pvx::kFromTarnly |
             pvx::kFromExcel | pvx::kFromShared,
         pvx::kToRtf | pvx::kToWord6 | pvx::kToWordPerfect | pvx::kToTarnly},
        {pvx::codes::TabStopTable, pvx::kFromShared,
         pvx::kToRtf | pvx::kToWord6 | pvx::kToWordPerfect | pvx::kToTarnly},
        {pvx::codes::WpCharacter, pvx::kFromWordPerfect, pvx::kToWordPerfect},
        {pvx::codes::NamedFormatBasedOn, 0, 0},
        {pvx::codes::FooterMargin, pvx::kFromWord6 | pvx::kFromRtf | pvx::kFromWordPerfect,
         pvx::kToRtf | pvx::kToWord6 | pvx::kToWordPerfect},
    };
    for (const Case& c : cases) {
        const pvx::CodeInfo* info = pvx::FindCode(c.code);
        // Asserted because the row is dereferenced next. A code with no direction at all, such as
        // NamedFormatBasedOn, must still have a row.
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->from, c.from) << info->name;
        EXPECT_EQ(info->to, c.to) << info->name;
    }
}

TEST(Catalogue, IgnoreSetInTheListsOrder) {
    // The order and the repeat are part of what is checked: 0x1924 stands here twice, so the 45
    // entries hold 44 different codes.
    const int listed[] = {
        0x11F3, 0x10C8, 0x11E5, 0x21AD, 0x5AF0, 0x5890, 0x5AE9, 0x5889, 0x60C8,
        0x32B2, 0x22F6, 0x26F6, 0x20CF, 0x0464, 0x50D2, 0x3E82, 0x4C2D, 0x126D,
        0x2217, 0x5F38, 0x7E77, 0x8277, 0x1924, 0x4E09, 0x0A93, 0x0A8E, 0x2031,
        0x8217, 0x2673, 0x1924, 0x49E6, 0x5DAD, 0x42F4, 0x0D30, 0x4C6D, 0x12ED,
        0x2617, 0x1E17, 0x1124, 0x760D, 0x5333, 0x40B3, 0x1A92, 0x7677, 0x41E5,
    };
    auto set = pvx::ExceptionIgnoreCodes();
    // Stops the test before the loop if the lengths differ, since that loop indexes this array by
    // the set's size.
    ASSERT_EQ(set.size(), std::size(listed));
    for (size_t i = 0; i < set.size(); ++i) {
        EXPECT_EQ(set[i], listed[i]) << i;
    }

    // The catalogue codes among them, and the others known only by the set.
    const std::set<std::string> in_catalogue = {
        "InvisibleMark",         "HeaderFooterDiscontinue", "HeaderFooterEnd", "TabStopScale",
        "FirstLineIndent",       "TabStopTableAlt",         "TabStopTable",    "DocumentSummary",
        "TableCalculation",      "MacintoshImage",          "PassedRecord",    "SourceFilterId",
        "NamedFormatDefinition", "NamedFormatOffCodes",     "UnconvertedGroup"};
    // Sets, so the repeated 0x1924 counts once. Of the 45 entries, 15 are found in the catalogue,
    // one is the repeat and 29 are left as quiet codes.
    std::set<std::string> found;
    std::set<int> quiet;
    for (int value : set) {
        EXPECT_TRUE(pvx::IsIgnoredCode(value));
        const char* name = pvx::CodeName(value);
        // CodeName must know every ignored code, in the catalogue or not. A null here would also
        // break the string comparison below.
        ASSERT_NE(name, nullptr) << std::hex << value;
        // Catalogue codes are only collected by name and then skipped, because the quiet checks
        // below would fail for them.
        if (const pvx::CodeInfo* info = pvx::FindCode(value)) {
            found.insert(info->name);
            continue;
        }
        EXPECT_TRUE(pvx::IsQuietCode(value));
        char expected[32];
        // The name of a quiet code is built from its value as four upper-case hex digits with
        // leading zeros, so 0x0464 becomes "QuietCode0464".
        std::snprintf(expected, sizeof expected, "QuietCode%04X", value);
        EXPECT_STREQ(name, expected);
        quiet.insert(value);
    }
    // Compared as whole sets, so a catalogue code that enters or leaves the ignore set shows up by
    // name.
    EXPECT_EQ(found, in_catalogue);
    EXPECT_EQ(quiet.size(), 29u);
    // A listed code outside the ignore set answers false to both questions; without this,
    // functions that always return true would pass.
    EXPECT_FALSE(pvx::IsIgnoredCode(pvx::codes::BoldOn));
    EXPECT_FALSE(pvx::IsQuietCode(pvx::codes::BoldOn));
}

// --- Signatures ----------------------------------------------------------------------------

TEST(ParamSignature, EveryRowFollowsTheGrammar) {
    // LayOutParams is driven by these strings, so a typing error in a row is caught here with its
    // name and the parser's message, not later as a puzzling parameter count.
    for (const pvx::CodeInfo& info : pvx::Catalogue()) {
        std::string message;
        EXPECT_TRUE(pvx::SignatureValid(info.signature, &message)) << info.name << ": " << message;
    }
}

TEST(ParamSignature, MalformedSignaturesAreRefused) {
    // Each string breaks the grammar in its own way, for example a kind without a name in "d:", an
    // unclosed group in "(d:a", an empty one in "()#2", a group without a count in "(d:a)" or a
    // count naming no parameter in "#nope".
    const char* bad[] = {
        "d:",      "q:name",      "d:Name", "(d:a",  "(d:a)#nope", "t:a (d:b)#a",   "d:a* d:b",
        "... d:b", "| d:a | d:b", "()#2",   "(d:a)", "(d:a*)#2",   "d:a (d:b)#a/c", "r:raw d:after",
    };
    for (const char* signature : bad) {
        std::string message;
        EXPECT_FALSE(pvx::SignatureValid(signature, &message)) << signature;
        // A refusal must also say why. The string is new for each signature, so an old message
        // can't stand in for a missing one.
        EXPECT_FALSE(message.empty()) << signature;
    }
    // A row without parameters has an empty signature, and that is valid. The message pointer may
    // be null.
    EXPECT_TRUE(pvx::SignatureValid("", nullptr));
}

// A parameter as a test writes it: "~" in front marks the unterminated rest before RS, "@" a
// parameter that holds a nested record. The views point into params, which must outlive them.
std::vector<pvx::ParamView> Views(const std::vector<std::string>& params) {
    std::vector<pvx::ParamView> views;
    for (const std::string& p : params) {
        pvx::ParamView v;
        std::string_view bytes = p;
        // The marks are read in a fixed order, "~" before "@". So "~@" is an unterminated nested
        // record with no bytes, while in "@~" the tilde would stay as data.
        if (!bytes.empty() && bytes[0] == '~') {
            v.terminated = false;
            bytes.remove_prefix(1);
        }
        if (!bytes.empty() && bytes[0] == '@') {
            v.nested = true;
            bytes.remove_prefix(1);
        }
        // Holds what is left after the marks. Removing a prefix only moves the start of the view,
        // so it still points into the caller's string.
        v.bytes = bytes;
        views.push_back(v);
    }
    return views;
}

// A count of 0 gives an empty list. It must not be negative, as the cast would turn it into a huge
// size.
std::vector<std::string> Repeat(const std::string& value, int count) {
    return std::vector<std::string>(static_cast<size_t>(count), value);
}

// Puts the parts end to end in the order given: {"08", "2"} followed by twelve "10" makes the 14
// parameters of the column definition case.
std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

TEST(ParamSignature, RecordsCheckedAgainstTheirRows) {
    using namespace pvx::codes;
    // Several rows turn on a count held in the parameters. Two fonts of three values after three
    // leading parameters need 3 + 2 * 3 = 9, and with four values 3 + 2 * 4 = 11. A column
    // definition needs 2 + 6 * n, so 65535 columns ask for 393212, and the layout must say so
    // without that many being present.
    struct Case {
        const char* name;
        // The code only selects the row; the signature found there decides what the parameters are
        // checked against.
        int code;
        // Written with the marks that Views understands. The strings live in the case itself, so
        // the views made from them stay valid for the whole loop body.
        std::vector<std::string> params;
        // Only a part of the first problem's message, so a case can leave out the wording it does
        // not care about. Parameters are numbered from 1 in messages, while layout.slots is
        // indexed from 0.
        const char* problem;  // null: the parameters fit
    } cases[] = {
        {"filter number", SourceFilterId, {"19"}, nullptr},
        {"missing number", SourceFilterId, {}, "takes 1 parameter, found 0"},
        {"not decimal", SourceFilterId, {"1x"}, "parameter 1 (filter) is not a decimal word"},
        {"past 16 bits", SourceFilterId, {"65536"}, "is not a decimal word"},
        {"16 bits", SourceFilterId, {"65535"}, nullptr},
        {"nested record in a number", SourceFilterId, {"@19"}, "is not a decimal word"},
        {"not ended by US", SourceFilterId, {"~19"}, "is not ended by US"},
        {"optional left off", HardReturn, {}, nullptr},
        {"optional given", HardReturn, {"1"}, nullptr},
        {"optional empty", HardReturn, {""}, nullptr},
        {"one too many", HardReturn, {"1", "1"}, "takes 0 to 1 parameter, found 2"},
        {"required empty", PageWidth, {"", "1"}, "parameter 1 (columns) is not a decimal word"},
        {"hex byte", ControlCharacter, {"1B"}, nullptr},
        {"lower-case hex", ControlCharacter, {"1b"}, "is not a hex byte"},
        {"one hex digit", ControlCharacter, {"B"}, "is not a hex byte"},
        {"code page character", CodePageCharacter, {"819", "E9"}, nullptr},
        {"two fonts", FontTable, {"2", "3", "00", "0", "Arial", "00", "1", "Times", "00"}, nullptr},
        {"fonts short of their count",
         FontTable,
         {"2", "3", "00", "0", "Arial", "00"},
         "takes 9 parameters, found 6"},
        {"four values a font",
         FontTable,
         {"2", "4", "00", "0", "Arial", "00", "7", "1", "Times", "00", "7"},
         nullptr},
        {"column definition", ColumnDefinition, Join({{"08", "2"}, Repeat("10", 12)}), nullptr},
        {"huge column count",
         ColumnDefinition,
         {"08", "65535", "1"},
         "takes 393212 parameters, found 3"},
        {"table row", TableRow, {"2", "1", "240", "1111", "1111", "0"}, nullptr},
        {"table row border not a hex word",
         TableRow,
         {"1", "1", "240", "12", "0"},
         "parameter 4 (borders) is not a hex word"},
        {"numbering, five values a level",
         NumberingDefinition,
         {"1", "1", "(", "0", "0", ")"},
         nullptr},
        {"numbering, six values a level",
         NumberingDefinition,
         {"1", "1", "(", "0", "0", ")", "0"},
         nullptr},
        {"numbering, seven values",
         NumberingDefinition,
         {"1", "1", "(", "0", "0", ")", "0", "0"},
         "takes 6 parameters, found 8"},
        {"picture data alone", PictureData, {"89504E"}, nullptr},
        {"picture data after 0", PictureData, {"0", "89504E"}, nullptr},
        {"picture data odd", PictureData, {"0", "8950E"}, "parameter 2 (data) is not hex pairs"},
        {"picture data without US", PictureData, {"~89504E"}, nullptr},
        {"raw RTF group", UnconvertedGroup, {"~{\\*\\foo bar}"}, nullptr},
        {"style with its codes", NamedFormatDefinition, {"Heading", "1", "~@"}, nullptr},
        {"summary, all fields", DocumentSummary,
         Join({Repeat("text", 14), {"3", "4000000000", "1", "2", "1", "", "doc.rtf"}}), nullptr},
        {"summary, too many", DocumentSummary, Repeat("", 22),
         "takes 0 to 21 parameters, found 22"},
        {"summary, pages not a number", DocumentSummary, Join({Repeat("", 14), {"x"}}),
         "parameter 15 (pages) is not a decimal word"},
        {"tab table bitmap and kinds", TabStopTable, Repeat("00", 52), nullptr},
        {"tab table with positions", TabStopTable, Join({Repeat("00", 92), {"2", "720", "1440"}}),
         nullptr},
        {"tab table cut among positions", TabStopTable, Join({Repeat("00", 92), {"2", "720"}}),
         nullptr},
        {"tab table short", TabStopTable, Repeat("00", 51), "takes 52 to 93 parameters"},
        {"date picture", DateTime, Join({Repeat("31", 30), {"00"}}), nullptr},
        {"date picture too long", DateTime, Repeat("31", 32), "takes 1 to 31 parameters"},
        {"date picture empty", DateTime, {}, "takes 1 to 31 parameters, found 0"},
        {"Macintosh image",
         MacintoshImage,
         {"0", "0", "0", "100", "200", "0", "FF", "00"},
         nullptr},
        {"table cell", TableCell, {"1", "1", "1", "0", "2", "5", "6"}, nullptr},
        {"hidden text holding records", HiddenText, {"@hid den"}, nullptr},
        {"merge command argument", MergeCommandText62, {"name"}, nullptr},
        {"no parameters", BoldOff, {"1"}, "takes 0 parameters, found 1"},
        // A frame's last four amounts: decimals, or "A" for one left automatic.
        {"frame with automatic amounts", FrameBegin,
         Join({{"01"}, Repeat("0", 13), {"1111", "0", "0", "cap", "1", "A", "0", "A", "A"}}),
         nullptr},
        {"frame amount neither", FrameBegin,
         Join({{"01"}, Repeat("0", 13), {"1111", "0", "0", "", "1", "B", "0", "0", "0"}}),
         "parameter 20 (add_top) is not a decimal word or A"},
    };
    for (const Case& c : cases) {
        const pvx::CodeInfo* info = pvx::FindCode(c.code);
        // A case whose code has no row ends the test here, because the signature is read through
        // this pointer.
        ASSERT_NE(info, nullptr) << c.name;
        auto views = Views(c.params);
        pvx::ParamLayout layout = pvx::LayOutParams(info->signature, views);
        // There is one slot for each parameter given, not for each one the row expects. This holds
        // for the failing cases too, so surplus parameters have slots and missing ones have none.
        EXPECT_EQ(layout.slots.size(), views.size()) << c.name;
        if (c.problem == nullptr) {
            EXPECT_TRUE(layout.problems.empty())
                << c.name << ": " << (layout.problems.empty() ? "" : layout.problems[0].message);
        } else {
            // Must stop the test when no problem was found, since the next check reads the first
            // one.
            ASSERT_FALSE(layout.problems.empty()) << c.name;
            // Searches for the expected text anywhere in the message. Only the first problem
            // counts, so the order in which problems are listed matters to these cases.
            EXPECT_NE(layout.problems[0].message.find(c.problem), std::string::npos)
                << c.name << ": " << layout.problems[0].message;
        }
    }
}

TEST(ParamSignature, SlotsNameEachParameter) {
    // Needs a name of its own: the views point into these strings, and a temporary would be gone
    // before the layout is made.
    const std::vector<std::string> fonts = {"2", "3", "00", "0", "Arial", "00", "1", "Times", "00"};
    auto views = Views(fonts);
    pvx::ParamLayout layout =
        pvx::LayOutParams(pvx::FindCode(pvx::codes::FontTable)->signature, views);
    ASSERT_EQ(layout.slots.size(), 9u);
    EXPECT_EQ(layout.slots[1].name, "values");
    // 0 marks a parameter outside any repeated group; inside a group the repeats count from 1.
    EXPECT_EQ(layout.slots[1].repeat, 0);
    EXPECT_EQ(layout.slots[7].name, "face");
    // The three leading parameters take slots 0 to 2, the first font 3 to 5 and the second 6 to 8.
    // Slot 7 is therefore the middle value, the face, of repeat 2.
    EXPECT_EQ(layout.slots[7].repeat, 2);
    EXPECT_EQ(layout.slots[7].kind, pvx::ParamKind::Text);
    // Both bounds are 9 because the parameters given settle the counts: 3 leading ones and 2 fonts
    // of 3 values. Without an optional parameter nothing is left open.
    EXPECT_EQ(layout.min_count, 9);
    EXPECT_EQ(layout.max_count, 9);

    // One parameter more than the row allows, to see what happens to the surplus.
    const std::vector<std::string> two = {"1", "2"};
    views = Views(two);
    layout = pvx::LayOutParams(pvx::FindCode(pvx::codes::BoldOn)->signature, views);
    EXPECT_TRUE(layout.slots[1].name.empty());  // past the row's parameters
    // The limit comes from the row, not from the number given, so it stays 1 although two slots
    // were laid out.
    EXPECT_EQ(layout.max_count, 1);
}

}  // namespace
