// Pictures through both RTF filters, as "./vorlin convert in.rtf out.rtf" runs them (PVX19F,
// then PVX19T, through pvxhost with no options), and what LibreOffice shows of the result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../rtf/picture_fixtures.h"
#include "host_process.h"
#include "libreoffice.h"
#include "test_filter.h"

namespace {

using picfix::Hex;
using testfilter::TempDir;

int Convert(const std::string& source, const std::string& target, const std::string& dir) {
    const std::string intermediate = dir + "/document.int";
    int from =
        hosttest::RunProgram(hosttest::Pvxhost(), {"from", "PVX19F", source, intermediate}).status;
    if (from != 0 && from != 5 && from != 12) return from;
    int to =
        hosttest::RunProgram(hosttest::Pvxhost(), {"to", "PVX19T", intermediate, target}).status;
    return to == 5 || to == 12 ? 0 : to;
}

// The frames of the document that hold an image (LibreOffice gives a metafile a second
// image, its replacement picture, in the same frame).
int ImageFrames(const std::string& odt) {
    auto unzip = hosttest::RunProgram("/usr/bin/unzip", {"-p", odt, "content.xml"});
    if (unzip.status != 0) return -1;
    const std::string& xml = unzip.out;
    int frames = 0;
    for (size_t at = xml.find("<draw:frame"); at != std::string::npos;
         at = xml.find("<draw:frame", at + 1)) {
        size_t end = xml.find("</draw:frame>", at);
        if (xml.substr(at, end - at).find("<draw:image") != std::string::npos) ++frames;
    }
    return frames;
}

std::string Document(const std::string& picture) {
    return "{\\rtf1\\ansi{\\fonttbl{\\f0\\froman Times New Roman;}}\\f0\\fs24 Before " + picture +
           " after\\par}";
}

TEST(RtfPictureRoundTrip, LibreOfficeShowsTheOnePictureOfEachDocument) {
    if (lotest::Soffice().empty()) GTEST_SKIP() << "LibreOffice is not installed";
    if (!testfilter::Exists("/usr/bin/unzip")) GTEST_SKIP() << "unzip is not installed";
    TempDir dir;
    struct Source {
        std::string name;
        std::string rtf;
        std::string word;  // how the written RTF names the picture's format
    } sources[] = {
        {"wmf",
         Document("{\\pict\\wmetafile8\\picw5292\\pich2646\\picwgoal3000\\pichgoal1500 " +
                  Hex(picfix::TinyWmf(), true) + "}"),
         "\\wmetafile8"},
        {"png",
         Document("{\\pict\\pngblip\\picw4\\pich4\\picwgoal1440\\pichgoal1440 " +
                  Hex(picfix::TinyPng(), true) + "}"),
         "\\pngblip"},
    };
    std::vector<std::string> outputs;
    for (const Source& s : sources) {
        const std::string in = dir.File(s.name + ".rtf");
        const std::string out = dir.File(s.name + "-out.rtf");
        testfilter::WriteFile(in, s.rtf);
        ASSERT_EQ(Convert(in, out, dir.path()), 0) << s.name;
        const std::string written = testfilter::ReadFile(out);
        EXPECT_NE(written.find("{\\pict " + s.word), std::string::npos) << written;
        outputs.push_back(out);
    }
    lotest::ConvertAll(outputs, "odt", dir.path(), dir.File("profile"));
    for (const Source& s : sources)
        EXPECT_EQ(ImageFrames(dir.File(s.name + "-out.odt")), 1) << s.name;
}

}  // namespace
