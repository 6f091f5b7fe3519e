// RTF bodies end to end: RTF written by pandoc and by LibreOffice, sent with vlmailhost, gives
// a note in "mail.box" whose Body paragraphs are what LibreOffice reads from the same RTF.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "host_process.h"
#include "libreoffice.h"
#include "mail_env.h"

using namespace mailtest;

namespace {

// Each run of blanks one blank, none at either end; empty lines left out.
std::vector<std::string> Folded(const std::vector<std::string>& lines) {
    // Traced on "  a \t b ": the leading blanks are dropped because f is still empty, the run
    // after a adds one blank, and the blank after b is appended, then popped below, which gives "a
    // b".
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        std::string f;
        for (char c : line) {
            const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\xA0';
            if (blank) {
                if (!f.empty() && f.back() != ' ') f += ' ';
            } else {
                f += c;
            }
        }
        while (!f.empty() && f.back() == ' ')
            f.pop_back();
        // Drops a UTF-8 byte order mark, which a text export may put before its first line. This
        // comes before the empty check, so a line holding nothing but the mark disappears too.
        if (f.size() >= 3 && f.compare(0, 3, "\xEF\xBB\xBF") == 0) f.erase(0, 3);
        if (!f.empty()) out.push_back(f);
    }
    return out;
}

// Picks the body paragraphs out of a dump by their six-character prefix and strips it, keeping
// their order. A line shorter than the prefix simply fails to match. An empty paragraph comes back
// as an empty string, which Folded later leaves out.
std::vector<std::string> BodyLines(const std::string& dump) {
    std::vector<std::string> body;
    for (const std::string& line : hosttest::Lines(dump))
        if (line.compare(0, 6, "Body| ") == 0) body.push_back(line.substr(6));
    return body;
}

}  // namespace

TEST(MailRtf, PeerRtfBodiesReadAsLibreOfficeReadsThem) {
    const std::string soffice = lotest::Soffice();
    if (soffice.empty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    // The shell's "command -v" prints where a program is found and prints nothing when it is
    // absent, so empty output means there is no pandoc.
    if (hosttest::RunProgram("/bin/sh", {"-c", "command -v pandoc"}).out.empty())
        GTEST_SKIP() << "pandoc is not installed";
    MailEnv env;
    testfiles::WriteFile(env.File("note.md"),
                         "Dear team,\n\nThe **quarterly** report is *ready*; see the   summary.\n\n"
                         "Caf\xC3\xA9 opens at nine.\n\nRegards\n");
    // With -s pandoc writes a complete RTF document with its header; without it the output would
    // be a fragment.
    hosttest::Outcome pandoc = hosttest::RunProgram(
        "/bin/sh", {"-c", "pandoc -s -f markdown -t rtf -o '" + env.File("pandoc.rtf") + "' '" +
                              env.File("note.md") + "'"});
    ASSERT_EQ(pandoc.err, "");
    // The raw string is interrupted around \xC3\xA9 because escapes are not processed inside raw
    // literals; the adjacent pieces join into one string.
    testfiles::WriteFile(env.File("note.fodt"),
                         R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:automatic-styles>
  <style:style style:name="B" style:family="text">
   <style:text-properties fo:font-weight="bold"/></style:style>
 </office:automatic-styles>
 <office:body><office:text>
  <text:p>Dear team,</text:p>
  <text:p>The <text:span text:style-name="B">quarterly</text:span> report<text:tab/>is ready.</text:p>
  <text:p>Caf)"
                         "\xC3\xA9"
                         R"( opens at nine.</text:p>
  <text:p>Regards</text:p>
 </office:text></office:body>
</office:document>
)");
    // A first start of LibreOffice with a new profile may set the profile up and convert
    // nothing: then it is asked once more.
    for (int attempt = 0; attempt < 2 && ::access(env.File("lo/note.rtf").c_str(), R_OK) != 0;
         ++attempt)
        lotest::ConvertAll({env.File("note.fodt")}, "rtf:Rich Text Format", env.File("lo"),
                           env.File("profile"));
    // The base names differ, so both text conversions can share the txt directory without one
    // overwriting the other. The arrays here run in parallel: index i picks the RTF, its oracle
    // and its subject.
    std::vector<std::string> rtfs = {env.File("pandoc.rtf"), env.File("lo/note.rtf")};
    lotest::ConvertAll(rtfs, "txt:Text (encoded):UTF8", env.File("txt"), env.File("profile"));
    const std::string oracles[] = {env.File("txt/pandoc.txt"), env.File("txt/note.txt")};
    const char* names[] = {"pandoc", "libreoffice"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        const std::string oracle = testfiles::ReadFile(oracles[i]);
        // Must stop the test here: an empty oracle would compare equal to a note with no body
        // lines.
        ASSERT_FALSE(oracle.empty()) << "LibreOffice did not read " << rtfs[i];
        hosttest::Outcome o =
            hosttest::RunProgram(coretest::Bin("vlmailhost"),
                                 {"send", "--to", "CN=Bob Roe/O=Acme", "--to", "Carl Poe/Acme",
                                  "--subject", names[i], "--priority", "2", "--rtf", rtfs[i]});
        ASSERT_EQ(o.out, "MailResult 0x00000000\n") << o.err;
        // Each send is checked alone: the box is emptied of the previous one.
        std::string dump = env.Dump("mail.box");
        EXPECT_NE(dump.find("Importance: H"), std::string::npos) << dump;
        // The second recipient was given in the short form Carl Poe/Acme, yet is expected in the
        // full form with CN= and O=, after the first.
        EXPECT_NE(dump.find("SendTo: CN=Bob Roe/O=Acme, CN=Carl Poe/O=Acme"), std::string::npos)
            << dump;
        // Both sides are folded because the sources contain a tab and a run of three blanks, and
        // spacing may differ between the two readers while the words and the order of paragraphs
        // must not.
        EXPECT_EQ(Folded(BodyLines(dump)), Folded(hosttest::Lines(oracle))) << dump;
        ::unlink(env.File("mail.box").c_str());
    }
}
