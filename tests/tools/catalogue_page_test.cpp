// The catalogue's page: every code once with the letters pvxdump shows, every parameter with
// its meaning, and the writers' dispatch tables in step with the catalogue's letters.
#include <gtest/gtest.h>

#include <string>

#include "catalogue_page.h"
#include "dump.h"
#include "filter_roles.h"
#include "pvx/catalogue.h"

namespace {

std::string RowStart(const pvx::CodeInfo& info) {
    char value[8];
    std::snprintf(value, sizeof value, "0x%04X", static_cast<unsigned>(info.value));
    return std::string("| ") + value + " | `" + std::string(info.letters, 3) + "` | `" + info.name +
           "` |";
}

std::string RowOf(const std::string& page, const pvx::CodeInfo& info) {
    const std::string start = "\n" + RowStart(info);
    size_t at = page.find(start);
    if (at == std::string::npos) return {};
    return page.substr(at + 1, page.find('\n', at + 1) - at - 1);
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(CataloguePage, EveryParameterHasOneMeaningAndEveryMeaningItsParameter) {
    for (const std::string& problem : catalogue_page::Problems())
        ADD_FAILURE() << problem;
}

TEST(CataloguePage, EveryCodeStandsOnceWithTheLettersAndNamePvxdumpShows) {
    const std::string page = catalogue_page::Page();
    for (const pvx::CodeInfo& info : pvx::Catalogue()) {
        // pvxdump's line for the bare record: offset, letters, role name.
        std::string record = std::string("\x1B\x1D") + std::string(info.letters, 3) + "\x1E";
        std::string line = pvxdump::Listing(record);
        std::string shown = line.substr(9, line.find_first_of(" \n", 13) - 9);
        EXPECT_EQ(shown, std::string(info.letters, 3) + " " + info.name) << line;
        EXPECT_EQ(info.value, pvx::CodePack(info.letters));
        EXPECT_EQ(Count(page, "\n" + RowStart(info)), 1u) << info.name;
    }
}

TEST(CataloguePage, RowsTellParametersAndFilters) {
    const std::string page = catalogue_page::Page();
    struct Case {
        int code;
        const char* shown;
    } cases[] = {
        {pvx::codes::BoldOn, "`weight` dec, optional: font weight"},
        {pvx::codes::BoldOn, "| PVX49F, PVX19F, PVX48F, PVX21F |"},
        {pvx::codes::SoftReturnAlt, "| no reader writes it |"},
        {pvx::codes::ReverseVideoOn, "| no writer acts on it |"},
        {pvx::codes::LineBreak, "| none |"},
        {pvx::codes::TabStopTable, "`bitmap` hex8, ×32:"},
        {pvx::codes::FontTable, "`face` text, ×count:"},
        {pvx::codes::MarkedTextBegin, "`entry` text, any number:"},
        {pvx::codes::SourceFilterId, "; quiet |"},
        {pvx::codes::ExtendedCharacter, "runtime"},
    };
    for (const Case& c : cases) {
        const pvx::CodeInfo* info = pvx::FindCode(c.code);
        ASSERT_NE(info, nullptr);
        EXPECT_NE(RowOf(page, *info).find(c.shown), std::string::npos)
            << info->name << ": " << RowOf(page, *info);
    }
    EXPECT_NE(page.find("| 0x11E5 | `EOD` | `QuietCode11E5` |"), std::string::npos);
}

// The letters say which writers read a code, by their dispatch or inside other records (a
// style's definition, the look-ahead, the start of the stream); a built writer's dispatch
// acts on no code without its letter, so the page's list is never short.
TEST(CataloguePage, BuiltWritersActOnlyOnCodesThatCarryTheirLetter) {
    for (const catalogue_page::WriterRole& w : catalogue_page::Writers()) {
        if (w.handles == nullptr) continue;
        for (const pvx::CodeInfo& info : pvx::Catalogue()) {
            if (w.handles(info.value)) {
                EXPECT_NE(info.to & w.to_bit, 0) << w.filter << " acts on " << info.name;
            }
        }
    }
}

}  // namespace
