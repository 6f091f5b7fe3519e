// Modem command files: the compiler (sections, keys, speeds, escapes, line ends, limits), the
// compiled form read back, the file names it takes, and the shared table of compiled files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "driver.h"
#include "include/vlxpc.h"
#include "modem/modem_files.h"
#include "modem/responses.h"
#include "vlcore/vlcore.h"
#include "xpc_env.h"

namespace {

using xpctest::XpcEnv;
using namespace xpc;

std::string Log(const XpcEnv& env) {
    return testfiles::ReadFile(env.dir() + "/vorlin.log");
}

// Sets up port n without a modem file and selects it.
void Port(XpcEnv& env, uint16_t n, uint32_t* h) {
    ASSERT_EQ(env.InitPort("X", {std::to_string(n), "0", "0", "0"}, h), 0);
    // The port stays selected after Leave_Port, which is why the tests below can call Find_Script
    // and read Proc().port without entering it again.
    ASSERT_EQ(Enter_Port(*h, false), 0);
    Leave_Port();
}

std::string Entry(uint16_t section, uint16_t slot, uint16_t n, ModemEntry* e = nullptr) {
    ModemEntry own;
    if (e == nullptr) e = &own;
    if (!Get_ModemEntry(ModemFileIndex(false), section, slot, n, e)) return "<none>";
    return e->text1;
}

TEST(XpcModemFiles, AnEmptyFileCompilesAndLogsTheMissingSections) {
    XpcEnv env;
    uint32_t h = 0;
    Port(env, 1, &h);
    testfiles::WriteFile(env.dir() + "/empty.mdm", "");
    // A missing section is no failure: the call returns 0 and the port gets a compiled file with a
    // nonzero index. The trouble shows only in the log and in the kModemFileErrors bit.
    ASSERT_EQ(Find_Script(0, "empty.mdm"), 0);
    EXPECT_NE(ModemFileIndex(false), 0);
    const std::string log = Log(env);
    for (const char* section :
         {"no Attributes section:", "no Commands section:", "no Responses section:"})
        EXPECT_NE(log.find(section), std::string::npos) << section << log;
    EXPECT_NE(Proc().port->modem_options & kModemFileErrors, 0u);
    EXPECT_EQ(Entry(kSecCommands, 1, 0), "<none>");
}

TEST(XpcModemFiles, SectionsKeysSpeedsAndEscapes) {
    XpcEnv env;
    uint32_t h = 0;
    Port(env, 1, &h);
    // No line end follows this value in the file, so only the length limit separates it from
    // "Answer=ATA".
    const std::string long_value(247, 'A');  // with "PreDial=", 255 bytes
    testfiles::WriteFile(env.dir() + "/m.mdm",
                         "Init=ignored before any section\r\n"
                         "[commands]\r\n"
                         "  ; a comment\n"
                         "Init = AT\\015\\012 \r"
                         "Escape=+++\n\r"
                         "Final=AT^M\n"
                         "Setup=\\9\n"
                         "Nokey=AT\n"
                         "NoEquals\n"
                         "PreDial=" +
                             long_value +
                             "Answer=ATA\n"
                             "[Unknown]\n"
                             "Init=not here\n"
                             "[Responses]\n"
                             "Connect,19200,14400=CONNECT 19200\n"
                             "Connect=CONNECT*\n"
                             "Ring=*RING\n"
                             "[Attributes]\n"
                             "Name=First\n"
                             "Name=Second\n"
                             "MaxSpeed=\n"
                             "[Secondary command files]\n"
                             "usr.mdm=USRobotics\n");
    ASSERT_EQ(Find_Script(0, "m.mdm"), 0);
    EXPECT_EQ(Entry(kSecCommands, 1, 0), "AT\r\n");  // values are trimmed, then unescaped
    // With no second Init, neither the one ahead of the first section nor the one under [Unknown]
    // was added.
    EXPECT_EQ(Entry(kSecCommands, 1, 1), "<none>");
    EXPECT_EQ(Entry(kSecCommands, 0, 0), "+++");   // CR LF, LF CR and CR end lines alike
    EXPECT_EQ(Entry(kSecCommands, 4, 0), "AT\r");  // ^M
    // A value with a bad escape is dropped whole; no half-converted text is kept.
    EXPECT_EQ(Entry(kSecCommands, 3, 0), "<none>");
    // A line longer than 255 bytes goes on as the next line.
    EXPECT_EQ(Entry(kSecCommands, 13, 0), long_value);
    EXPECT_EQ(Entry(kSecCommands, 17, 0), "ATA");
    ModemEntry e;
    // The first number after the key is the speed and the second the carrier rate. A pattern
    // without a trailing star has prefix 0.
    EXPECT_EQ(Entry(kSecResponses, 2, 0, &e), "CONNECT 19200");
    EXPECT_EQ(e.speed, 19200u);
    EXPECT_EQ(e.carrier, 14400u);
    EXPECT_EQ(e.prefix, 0);
    EXPECT_EQ(Entry(kSecResponses, 2, 1, &e), "CONNECT");  // file order
    // The trailing star is taken off the text and becomes a prefix length: "CONNECT*" is stored as
    // "CONNECT" with prefix 7. A leading star, as in "*RING" below, stays in the text.
    EXPECT_EQ(e.prefix, 7);
    EXPECT_EQ(Entry(kSecResponses, 1, 0, &e), "*RING");
    EXPECT_EQ(Entry(kSecAttributes, 0, 0), "First");
    EXPECT_EQ(Entry(kSecAttributes, 0, 1), "<none>");  // one Name only
    EXPECT_EQ(Entry(kSecAttributes, 2, 0), "<none>");  // empty attributes add nothing
    char text[64];
    // In the secondary files section slot 0 gives the text right of the equals sign and slot 1 the
    // file name left of it.
    EXPECT_EQ(Get_ModemText(false, 2, 0, 0, text, sizeof text), 1);
    EXPECT_STREQ(text, "USRobotics");
    EXPECT_EQ(Get_ModemText(false, 2, 1, 0, text, sizeof text), 1);
    EXPECT_STREQ(text, "usr.mdm");
    // Three bytes hold two characters and the terminator, so the Init value AT CR LF is cut to
    // "AT", and the call still reports success.
    EXPECT_EQ(Get_ModemText(false, 0, 1, 0, text, 3), 1);
    EXPECT_STREQ(text, "AT");
    // Each bad line is logged with its number; the rest compiles.
    const std::string log = Log(env);
    EXPECT_NE(log.find("Bad escape in a value of the modem command file on line 7"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Unknown key in the modem command file on line 8"), std::string::npos);
    // The number 20 shows how lines are counted: CR LF and LF CR count once, comments count, and
    // the overlong line counts as two, PreDial on 10 and Answer on 11. That puts Name=First on 19
    // and Name=Second on 20.
    EXPECT_NE(log.find("Too many entries for the key in the modem command file on line 20"),
              std::string::npos);
    // The file spells the section "[commands]", so section names match whatever their case.
    EXPECT_EQ(log.find("no Commands section"), std::string::npos);
    EXPECT_NE(Proc().port->modem_options & kModemFileErrors, 0u);
}

TEST(XpcModemFiles, NamesArePlainFileNamesOfTheDataDirectory) {
    XpcEnv env;
    uint32_t h = 0;
    Port(env, 1, &h);
    testfiles::WriteFile(env.dir() + "/x.mdm", "[Commands]\nInit=ATZ\n");
    testfiles::WriteFile(env.dir() + "/auto.mdm", "[Commands]\nInit=AUTO\n");
    // The blanks around the name and the "#2" after it are dropped, which leaves x.mdm.
    ASSERT_EQ(Find_Script(0, " x.mdm#2 "), 0);
    EXPECT_EQ(Entry(kSecCommands, 1, 0), "ATZ");
    ASSERT_EQ(Find_Script(0, ""), 0);
    EXPECT_EQ(Entry(kSecCommands, 1, 0), "AUTO");
    // A path with a slash, the parent directory and a plain name with no file behind it all give
    // the same error code, so the caller can't tell them apart by it.
    for (const char* bad : {"../x.mdm", "/etc/passwd", "modems/x.mdm", "..", "missing.mdm"})
        EXPECT_EQ(Find_Script(0, bad), kErrModemOpen) << bad;
    EXPECT_NE(Log(env).find("Cannot open the modem command file"), std::string::npos);
    // The modems subdirectory, when there is one, is where the files live.
    ASSERT_EQ(::mkdir((env.dir() + "/modems").c_str(), 0700), 0);
    testfiles::WriteFile(env.dir() + "/modems/x.mdm", "[Commands]\nInit=SUB\n");
    // Both x.mdm files exist now. Reading SUB and not ATZ shows that the subdirectory goes first,
    // and that it is looked for at each call, as the port was set up before it existed.
    ASSERT_EQ(Find_Script(0, "x.mdm"), 0);
    EXPECT_EQ(Entry(kSecCommands, 1, 0), "SUB");
}

// Follows one table slot through its reference count: the second port raises it to 2, compiling
// again leaves it there, and the two releases take it to 1 and then 0, when the handle is cleared.
TEST(XpcModemFiles, PortsShareACompiledFileUntilItChanges) {
    XpcEnv env;
    uint32_t h1 = 0, h2 = 0;
    Port(env, 1, &h1);
    Port(env, 2, &h2);
    const std::string path = env.dir() + "/s.mdm";
    testfiles::WriteFile(path, "[Commands]\nInit=ONE\n");
    ASSERT_EQ(Enter_Port(h1, false), 0);
    ASSERT_EQ(Find_Script(0, "s.mdm"), 0);
    const uint16_t index = ModemFileIndex(false);
    Leave_Port();
    ASSERT_EQ(Enter_Port(h2, false), 0);
    ASSERT_EQ(Find_Script(0, "s.mdm"), 0);
    EXPECT_EQ(ModemFileIndex(false), index);
    EXPECT_EQ(Val(Proc().sds->modem_refs[index]), 2);
    // Touched: the next Find_Script compiles it again, in place of the port's own entry.
    testfiles::WriteFile(path, "[Commands]\nInit=TWO\n");
    // The first time is for access, the second for modification. Both versions of the file have
    // the same length and may be written within one second, so the modification time is set 5
    // seconds ahead to make the change visible.
    struct timespec times[2] = {{0, UTIME_NOW}, {::time(nullptr) + 5, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    ASSERT_EQ(Find_Script(0, "s.mdm"), 0);
    EXPECT_EQ(ModemFileIndex(false), index);
    EXPECT_EQ(Entry(kSecCommands, 1, 0), "TWO");
    Release_Script(0);
    // A count of 1 after one release shows that compiling again added no reference for this port.
    EXPECT_EQ(Val(Proc().sds->modem_refs[index]), 1);
    Leave_Port();
    // Release_Script acts on the selected port, so the first port must be entered to give up its
    // own reference.
    ASSERT_EQ(Enter_Port(h1, false), 0);
    Release_Script(0);
    EXPECT_EQ(Val(Proc().sds->modem_refs[index]), 0);
    EXPECT_EQ(Val(Proc().sds->modem_handles[index]), 0u);  // freed with its last user
    Leave_Port();
}

TEST(XpcModemFiles, TheDumpAndTheBlockLimit) {
    XpcEnv env({{"XPC_SHOW_SCRIPT", 2}});
    uint32_t h = 0;
    Port(env, 1, &h);
    // Each entry line is 7 + 240 = 247 characters, short enough not to be split at 255. The 300
    // values come to 72000 bytes, more than the 65535 a block may hold, so the compiler has to
    // stop adding on the way.
    std::string text = "[Responses]\n";
    for (int i = 0; i < 300; ++i)
        text += "Ignore=" + std::string(240, static_cast<char>('a' + i % 26)) + "\n";
    testfiles::WriteFile(env.dir() + "/big.mdm", text);
    env.ClearTrace();
    ASSERT_EQ(Find_Script(0, "big.mdm"), 0);
    uint32_t size = CoreHandleSize(Proc().sds->modem_handles[ModemFileIndex(false)]);
    EXPECT_LE(size, 65535u);
    int kept = 0;
    ModemEntry e;
    // Entries are numbered without gaps, so the first missing number equals the count kept.
    while (Get_ModemEntry(ModemFileIndex(false), kSecResponses, 3, static_cast<uint16_t>(kept), &e))
        ++kept;
    EXPECT_GT(kept, 200);
    EXPECT_LT(kept, 300);
    EXPECT_NE(Log(env).find("Too many entries for the key in the modem command file on line " +
                            std::to_string(kept + 2)),
              std::string::npos);
    bool title = false, built = false;
    for (const std::string& l : env.TraceLines()) {
        title = title || l.find("Modem Command File " + env.dir() + "/big.mdm contents:") !=
                             std::string::npos;
        built = built || l.rfind("Built the script for file ", 0) == 0;
    }
    EXPECT_TRUE(title);
    EXPECT_TRUE(built);
}

}  // namespace

namespace {

TEST(XpcModemResponses, LinesAreClassifiedByTheResponses) {
    XpcEnv env;
    uint32_t h = 0;
    Port(env, 1, &h);
    // The order of the lines matters: "OK" stands under both OK and Never, and the earlier one
    // decides the code.
    testfiles::WriteFile(env.dir() + "/r.mdm",
                         "[Responses]\n"
                         "OK=OK\n"
                         "Ring=RING\n"
                         "Connect,19200,14400=CONNECT 19200\n"
                         "Connect=CONNECT*\n"
                         "Busy=BUSY\n"
                         "NoCarrier=*CARRIER\n"
                         "Never=OK\n"
                         "[Commands]\n"
                         "DialPrefix=ATDT\n"
                         "DialPrefix2=ATDP\n"
                         "DialSuffix=;\n"
                         "AnswerMode=ATS0=1\n"
                         "[Secondary command files]\n"
                         "usr.mdm=U.S. Robotics\n"
                         "hayes.mdm=Hayes\n");
    ASSERT_EQ(Find_Script(0, "r.mdm"), 0);
    const uint16_t file = ModemFileIndex(false);
    // Blanks around a line are ignored. A pattern without a star must match the whole line, so
    // "OKAY" gets 9, the code for no match. A star may also stand for nothing: "CONNECT" fits
    // "CONNECT*" and "CARRIER" fits "*CARRIER". An entry without speeds reports 0 for both, even
    // when the modem's line names one, as "CONNECT 9600/ARQ" does.
    const struct {
        const char* line;
        uint16_t code;
        uint32_t speed, carrier;
    } cases[] = {{"OK", 0, 0, 0},
                 {"  OK  ", 0, 0, 0},
                 {"OKAY", 9, 0, 0},
                 {"RING", 1, 0, 0},
                 {"CONNECT 19200", 2, 19200, 14400},  // the first matching entry
                 {"CONNECT 9600/ARQ", 2, 0, 0},
                 {"CONNECT", 2, 0, 0},
                 {"NO CARRIER", 7, 0, 0},
                 {"CARRIER", 7, 0, 0},
                 {"BUSY", 5, 0, 0},
                 {"", 9, 0, 0},
                 {"ERROR", 9, 0, 0}};
    for (const auto& c : cases) {
        const ResponseMatch m = Match_Response(file, c.line);
        EXPECT_EQ(m.code, c.code) << c.line;
        EXPECT_EQ(m.speed, c.speed) << c.line;
        EXPECT_EQ(m.carrier, c.carrier) << c.line;
    }
    // The identity need only be part of what the modem says; index 1 is the second line of the
    // section, hayes.mdm.
    EXPECT_EQ(Match_Identity(file, "Hayes Smartmodem").index, 1);
    EXPECT_EQ(Match_Identity(file, "Hayes Smartmodem").code, 0);
    EXPECT_EQ(Match_Identity(file, "Zoom").code, kNoMatch);
    EXPECT_EQ(Build_DialCommand(file, true, false, "5552", ""), "ATDT5552;");
    // The second flag picks DialPrefix2. The parts join as ATDP, 5552 and the suffix, then a bar
    // and the appended text.
    EXPECT_EQ(Build_DialCommand(file, true, true, "5552", "x"), "ATDP5552;|x");
    // With the first flag false the answer command is returned and the number isn't used.
    EXPECT_EQ(Build_DialCommand(file, false, false, "5552", ""), "ATS0=1");
    // Prefix, digits and suffix would make 4 + 400 + 1 = 405 characters; the result is cut to 256.
    EXPECT_EQ(Build_DialCommand(file, true, false, std::string(400, '5'), "").size(), 256u);
}

TEST(XpcModemResponses, OnlyDialCharactersAreDialled) {
    for (const char* good :
         {"5552", "9,(555) 123-4567", "*70W5552", "#31#P1234T", "+49 89.12", "ABCDabcd!@", ""})
        EXPECT_TRUE(Check_DialText(good, "")) << good;
    // A carriage return would end the dial command and let the rest run as a command of its own.
    // The bar is refused because Build_DialCommand uses it to set off the appended text.
    for (const char* bad : {"5552\rATH", "5552\n", "5552;", "5552|x", "ATZ", "55\x7f"})
        EXPECT_FALSE(Check_DialText(bad, "")) << bad;
    // Appended text has a wider range than the number: letters and a colon pass here, but a
    // carriage return is still refused.
    EXPECT_TRUE(Check_DialText("5552", "login: user"));
    EXPECT_FALSE(Check_DialText("5552", "x\rATH"));
}

}  // namespace
