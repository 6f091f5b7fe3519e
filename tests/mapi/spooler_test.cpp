// mapi-spooler driving vlmxp32.so: configure, logon, and a message with an RTF body written
// by LibreOffice, two product recipients, one SMTP recipient and two attachments.
#include <gtest/gtest.h>

#include <unistd.h>

#include "host_process.h"
#include "libreoffice.h"
#include "provider_env.h"

using namespace mapitest;

namespace {

// Puts the profile option ahead of the command. Each call is a new process, so what one run
// configures reaches the next through this profile file.
hosttest::Outcome Spooler(const ProviderEnv& env, std::vector<std::string> args) {
    args.insert(args.begin(), {"--profile", env.File("spool.prof")});
    return hosttest::RunProgram(coretest::Bin("mapi-spooler"), args);
}

// The newline ties the match to the end of an output line, so "values 11" does not match "values
// 110".
bool Has(const hosttest::Outcome& o, const std::string& line) {
    return o.out.find(line + "\n") != std::string::npos;
}

// Lines with each run of blanks one blank, none at either end, empty ones left out.
std::vector<std::string> Folded(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        std::string f;
        for (char c : line) {
            if (c == ' ' || c == '\t' || c == '\r') {
                // A blank is added only after a non-blank, which drops leading blanks and shortens
                // runs: "  a \t b " becomes "a b " here, and the loop below removes the last
                // blank.
                if (!f.empty() && f.back() != ' ') f += ' ';
            } else {
                f += c;
            }
        }
        while (!f.empty() && f.back() == ' ')
            f.pop_back();
        // Removes a UTF-8 byte order mark, which would make the first line differ. It comes before
        // the empty check, so a line with nothing but the mark is left out.
        if (f.size() >= 3 && f.compare(0, 3, "\xEF\xBB\xBF") == 0) f.erase(0, 3);
        if (!f.empty()) out.push_back(f);
    }
    return out;
}

}  // namespace

// Before configuration the two logons fail with MAPI_E_NO_ACCESS and MAPI_E_UNCONFIGURED,
// depending on whether dialogs are allowed. After it the same command succeeds in a new process.
TEST(Spooler, ConfigureLogonAndOffLine) {
    ProviderEnv env(false);
    hosttest::Outcome o = Spooler(env, {"--no-dialog", "logon"});
    EXPECT_TRUE(Has(o, "TransportLogon 0x80070005")) << o.out;
    o = Spooler(env, {"logon"});
    EXPECT_TRUE(Has(o, "TransportLogon 0x8004011C")) << o.out;
    o = Spooler(env, {"--no-dialog", "configure", "--password", "pw"});
    EXPECT_TRUE(Has(o, "ServiceEntry 0x00000000")) << o.out;
    o = Spooler(env, {"--no-dialog", "logon"});
    // 0x00040380 is MAPI_W_ERRORS_RETURNED: one of the 11 status values is an error entry.
    for (const char* line :
         {"TransportLogon 0x00000000", "flags 0x00070000", "PR_STATUS_STRING On-Line", "values 11",
          "StatusGetProps 0x00040380", "leaks 0"})
        EXPECT_TRUE(Has(o, line)) << line << "\n" << o.out;
    o = Spooler(env, {"--no-dialog", "--no-connect", "logon"});
    EXPECT_TRUE(Has(o, "flags 0x00000000")) << o.out;
    EXPECT_TRUE(Has(o, "PR_STATUS_STRING Off-Line")) << o.out;
    EXPECT_TRUE(Has(o, "leaks 0")) << o.out;
}

// LibreOffice makes the RTF and also reads it back as text. That text is the reference for the
// body in the mail box, so the test does not depend on how a given LibreOffice writes its RTF.
TEST(Spooler, LibreOfficeRtfToMailBox) {
    const std::string soffice = lotest::Soffice();
    if (soffice.empty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    ProviderEnv env(false);
    testfiles::WriteFile(env.File("note.fodt"),
                         R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:body><office:text>
  <text:p>Dear team,</text:p>
  <text:p>The report is ready; see   the summary.</text:p>
  <text:p>Regards</text:p>
 </office:text></office:body>
</office:document>
)");
    // Converts a second time only if the first attempt left no readable file.
    for (int attempt = 0; attempt < 2 && ::access(env.File("lo/note.rtf").c_str(), R_OK) != 0;
         ++attempt)
        lotest::ConvertAll({env.File("note.fodt")}, "rtf:Rich Text Format", env.File("lo"),
                           env.File("profile"));
    ASSERT_EQ(::access(env.File("lo/note.rtf").c_str(), R_OK), 0);
    // What LibreOffice reads from the RTF is what the body must say.
    lotest::ConvertAll({env.File("lo/note.rtf")}, "txt:Text (encoded):UTF8", env.File("txt"),
                       env.File("profile"));
    const std::string oracle = testfiles::ReadFile(env.File("txt/note.txt"));
    // An empty reference would make the body comparison below meaningless.
    ASSERT_FALSE(oracle.empty()) << "LibreOffice did not read its own RTF";
    testfiles::WriteFile(env.File("first.txt"), "first attachment\n");
    // A single byte value repeated 3000 times, with no line ends, next to a small text file.
    testfiles::WriteFile(env.File("second.bin"), std::string(3000, '\x7F'));
    testfiles::WriteFile(env.File("message.txt"),
                         "to: VORLIN Bob Roe <CN=Bob Roe/O=Acme>\n"
                         "cc: VORLIN Carl Poe <CN=Carl Poe/O=Acme>\n"
                         "to: SMTP Dan <dan@example.com>\n"
                         "subject: Report\npriority: urgent\n"
                         "rtf: " +
                             env.File("lo/note.rtf") +
                             "\n"
                             "attach: " +
                             env.File("first.txt") +
                             "\n"
                             "attach: " +
                             env.File("second.bin") + "\n");
    hosttest::Outcome o = Spooler(env, {"--no-dialog", "configure", "--password", "pw"});
    ASSERT_TRUE(Has(o, "ServiceEntry 0x00000000")) << o.out;
    o = Spooler(env, {"--no-dialog", "send", env.File("message.txt")});
    // The provider takes responsibility for the two VORLIN recipients and leaves the SMTP one at
    // 0, for another transport to deliver.
    for (const char* line :
         {"SubmitMessage 0x00000000", "responsibility CN=Bob Roe/O=Acme 1",
          "responsibility CN=Carl Poe/O=Acme 1", "responsibility dan@example.com 0", "leaks 0"})
        EXPECT_TRUE(Has(o, line)) << line << "\n" << o.out << o.err;
    const std::string dump = env.Dump();
    std::vector<std::string> body;
    // The dump marks body lines with a six-character prefix, which is cut off here.
    for (const std::string& line : hosttest::Lines(dump))
        if (line.compare(0, 6, "Body| ") == 0) body.push_back(line.substr(6));
    // Both sides are folded because blanks and empty lines may differ between the two ways of
    // turning RTF into text. The words and the line breaks between them must still agree.
    EXPECT_EQ(Folded(body), Folded(hosttest::Lines(oracle))) << dump;
    // "first attachment" has 16 characters, and the newline makes 17.
    EXPECT_NE(dump.find("$FILE: attachment first.txt (17 bytes)"), std::string::npos) << dump;
    EXPECT_NE(dump.find("$FILE: attachment second.bin (3000 bytes)"), std::string::npos) << dump;
    // Comes from "priority: urgent" in the message file.
    EXPECT_NE(dump.find("Importance: H"), std::string::npos) << dump;
}

TEST(Spooler, CancelledSubmissionSendsNothing) {
    ProviderEnv env(false);
    testfiles::WriteFile(env.File("message.txt"),
                         "to: VORLIN Bob Roe <CN=Bob Roe/O=Acme>\nsubject: Never\n");
    ASSERT_TRUE(Has(Spooler(env, {"--no-dialog", "configure", "--password", "pw"}),
                    "ServiceEntry 0x00000000"));
    // The spooler cancels during the submission. 0x00040580 is MAPI_W_CANCEL_MESSAGE, a warning
    // and not a failure code.
    hosttest::Outcome o =
        Spooler(env, {"--no-dialog", "--cancel-at", "1", "send", env.File("message.txt")});
    EXPECT_TRUE(Has(o, "SubmitMessage 0x00040580")) << o.out;
    // Responsibility must stay 0, or the spooler would take the unsent message as handled for this
    // recipient.
    EXPECT_TRUE(Has(o, "responsibility CN=Bob Roe/O=Acme 0")) << o.out;
    EXPECT_TRUE(Has(o, "leaks 0")) << o.out;
    // The subject serves as the mark to look for in the mail box.
    EXPECT_EQ(env.Dump().find("Never"), std::string::npos);
}

// Reads the library's dynamic symbol table, so a helper that becomes visible by accident fails the
// test.
TEST(Spooler, ProviderExportsItsTwoEntryPointsOnly) {
    if (::access("/usr/bin/nm", X_OK) != 0) GTEST_SKIP() << "nm is not installed";
    hosttest::Outcome nm =
        hosttest::RunProgram("/usr/bin/nm", {"-D", "--defined-only", coretest::Bin("vlmxp32.so")});
    ASSERT_EQ(nm.status, 0) << nm.err;
    std::vector<std::string> names;
    // The symbol name follows the last blank of a line. nm sorts by name, which gives the fixed
    // order expected below.
    for (const std::string& line : hosttest::Lines(nm.out))
        names.push_back(line.substr(line.rfind(' ') + 1));
    EXPECT_EQ(names, (std::vector<std::string>{"WrapXPProviderInit", "WrapXPServiceEntry"}));
}
