// What LibreOffice shows of a few properties a Word 6 document keeps through PVX49F and PVX49T:
// super- and subscripts with their size and raise, shaded table cells, and the page set-up of
// a section whose property list is longer than 255 bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "doc_support.h"
#include "host_process.h"
#include "libreoffice.h"
#include "odf_reading.h"
#include "work_dir.h"

namespace {

using interop::Succeeded;
using interop::WorkDir;

// The generated document name through both filters into dir/name-w6.doc, and LibreOffice's
// readings of both into dir/read. False when a step failed (the test has failed then).
bool RoundTrips(const WorkDir& dir, const std::vector<std::string>& names) {
    testfiles::TempDir made;
    if (!doctest::MakeDocs(made, names)) {
        ADD_FAILURE() << "make_doc.py cannot write the generated documents";
        return false;
    }
    std::vector<std::string> files;
    for (const std::string& name : names) {
        const std::string source = dir.File(name + ".doc");
        std::filesystem::copy_file(made.File(name + ".doc"), source,
                                   std::filesystem::copy_options::overwrite_existing);
        auto from = hosttest::RunProgram(hosttest::Pvxhost(),
                                         {"from", "PVX49F", source, dir.File(name + ".int")});
        auto to = hosttest::RunProgram(
            hosttest::Pvxhost(),
            {"to", "PVX49T", dir.File(name + ".int"), dir.File(name + "-w6.doc")});
        if (!Succeeded(from.status) || !Succeeded(to.status)) {
            ADD_FAILURE() << name << ": PVX49F ended with " << from.status << ", PVX49T with "
                          << to.status;
            return false;
        }
        files.push_back(source);
        files.push_back(dir.File(name + "-w6.doc"));
    }
    lotest::ConvertAll(files, "fodt", dir.File("read"), dir.File("profile"));
    for (const std::string& f : files) {
        const std::string base = std::filesystem::path(f).stem().string();
        if (!testfiles::Exists(dir.File("read/" + base + ".fodt"))) {
            ADD_FAILURE() << "LibreOffice cannot read " << f;
            return false;
        }
    }
    return true;
}

std::string Fodt(const WorkDir& dir, const std::string& base) {
    return testfiles::ReadFile(dir.File("read/" + base + ".fodt"));
}

// The automatic styles of a family in a .fodt file: name -> the style's inside.
std::map<std::string, std::string> AutomaticStyles(const std::string& fodt,
                                                   const std::string& family) {
    std::map<std::string, std::string> styles;
    const std::regex style("<style:style style:name=\"([^\"]+)\" style:family=\"" + family +
                           "\"[^>]*>([\\s\\S]*?)</style:style>");
    for (std::sregex_iterator m(fodt.begin(), fodt.end(), style), end; m != end; ++m)
        styles[(*m)[1]] = (*m)[2];
    return styles;
}

std::string AttributeIn(const std::string& text, const std::string& name) {
    std::smatch m;
    if (std::regex_search(text, m, std::regex(name + "=\"([^\"]*)\""))) return m[1];
    return "";
}

// Each span of the body set above or below the line: its text, position and size.
std::vector<std::string> RaisedSpans(const std::string& fodt) {
    const std::map<std::string, std::string> styles = AutomaticStyles(fodt, "text");
    std::vector<std::string> spans;
    const std::string body = fodt.substr(std::min(fodt.find("<office:body"), fodt.size()));
    const std::regex span("<text:span text:style-name=\"([^\"]+)\">([^<]*)</text:span>");
    for (std::sregex_iterator m(body.begin(), body.end(), span), end; m != end; ++m) {
        auto found = styles.find((*m)[1]);
        if (found == styles.end()) continue;
        const std::string position = AttributeIn(found->second, "style:text-position");
        if (position.empty() || position.rfind("0% ", 0) == 0) continue;
        spans.push_back(std::string((*m)[2]) + ": " + position + " at " +
                        AttributeIn(found->second, "fo:font-size"));
    }
    return spans;
}

TEST(Word6InteropFeatures, SuperAndSubscriptsKeepTheirSizeAndRaise) {
    if (!doctest::Have("gsf")) GTEST_SKIP() << doctest::Missing("gsf (libgsf-bin)");
    if (lotest::Soffice().empty()) GTEST_SKIP() << doctest::Missing("soffice (LibreOffice)");
    WorkDir dir("word6-scripts");
    ASSERT_TRUE(RoundTrips(dir, {"scripts", "superscript"}));
    const std::vector<std::string> source = RaisedSpans(Fodt(dir, "scripts"));
    ASSERT_EQ(source, (std::vector<std::string>{"2: 37% 100% at 8pt", "2: -42% 100% at 7pt",
                                                "up: 40% 100% at ", "down: -20% 100% at "}));
    // Text only raised or lowered, without super- or subscript, is written as plain text by
    // the reader: the intermediate format's raise belongs to SuperscriptOn and SubscriptOn.
    EXPECT_EQ(RaisedSpans(Fodt(dir, "scripts-w6")),
              (std::vector<std::string>{"2: 37% 100% at 8pt", "2: -42% 100% at 7pt"}));
    EXPECT_EQ(RaisedSpans(Fodt(dir, "superscript-w6")), RaisedSpans(Fodt(dir, "superscript")));
}

// The cells' Shading records as our reader gives them.
std::vector<std::string> CellShadings(const doctest::Converted& c) {
    std::vector<std::string> shadings;
    for (const std::string& line : doctest::RecordLines(c))
        if (line.rfind("Shading kind=3 ", 0) == 0) shadings.push_back(line);
    return shadings;
}

TEST(Word6InteropFeatures, ShadedCellsKeepTheirShading) {
    // LibreOffice shows no cell shading of a Word 6 table (neither the original's nor ours),
    // so the shading is taken as our reader reads the original and our document.
    if (!doctest::Have("gsf")) GTEST_SKIP() << doctest::Missing("gsf (libgsf-bin)");
    testfiles::TempDir dir;
    ASSERT_TRUE(doctest::MakeDocs(dir, {"table_shaded"}));
    const doctest::Converted source = doctest::Convert(dir.File("table_shaded.doc"), dir);
    ASSERT_EQ(source.result, 0);
    const std::vector<std::string> shadings = CellShadings(source);
    // Yellow on a clear pattern, a solid pattern (its colour, the foreground, has no place in
    // the intermediate format), then the plain cells.
    ASSERT_GE(shadings.size(), 3u);
    EXPECT_EQ(shadings[0], "Shading kind=3 percent=0 colour=70");
    EXPECT_EQ(shadings[1], "Shading kind=3 percent=100 colour=00");
    testfiles::WriteFile(dir.File("source.int"), source.bytes);
    auto to = hosttest::RunProgram(hosttest::Pvxhost(),
                                   {"to", "PVX49T", dir.File("source.int"), dir.File("ours.doc")});
    ASSERT_TRUE(Succeeded(to.status)) << to.status;
    const doctest::Converted ours = doctest::Convert(dir.File("ours.doc"), dir);
    ASSERT_EQ(ours.result, 0);
    EXPECT_EQ(CellShadings(ours), shadings);
}

TEST(Word6InteropFeatures, ALongSectionListKeepsItsPageSetUp) {
    if (!doctest::Have("gsf")) GTEST_SKIP() << doctest::Missing("gsf (libgsf-bin)");
    if (lotest::Soffice().empty()) GTEST_SKIP() << doctest::Missing("soffice (LibreOffice)");
    WorkDir dir("word6-long-section");
    ASSERT_TRUE(RoundTrips(dir, {"outline_columns", "long_section_modifiers"}));
    for (const char* name : {"outline_columns", "long_section_modifiers"}) {
        interop::OdfReading source, ours;
        ASSERT_TRUE(interop::ReadFlatOdf(Fodt(dir, name), source));
        ASSERT_TRUE(interop::ReadFlatOdf(Fodt(dir, std::string(name) + "-w6"), ours));
        EXPECT_EQ(ours.page_sizes, source.page_sizes) << name;
    }
}

}  // namespace
