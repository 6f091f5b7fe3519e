// The debug log: where it goes, the form of its lines, the levels, and what it leaves alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "debug_log.h"
#include "sap_support.h"
#include "test_files.h"

namespace {

using sapd::DebugLog;
using Need = sapd::DebugLog::Need;

class DebugLogTest : public ::testing::Test {
  protected:
    // The log goes to the directory named by TMPDIR, so this must be set before a test makes its
    // DebugLog. Path() names the file expected there.
    void SetUp() override { env.Set("TMPDIR", dir.path().c_str()); }
    std::string Path() const { return dir.File("vsapdmn.log"); }
    // Declared before env and therefore destroyed after it, so the directory outlasts the
    // environment that names it.
    testfiles::TempDir dir;
    saptest::ScopedEnv env;
};

TEST_F(DebugLogTest, LinesHavePrefixTabBlankAndCrLf) {
    DebugLog log;
    log.Line(Need::All, "Main", "nothing asked for this");
    EXPECT_FALSE(testfiles::Exists(Path()));  // created on the first line logged only
    log.SetSap(true);
    // With only the SAP level on, a line marked All is dropped and one marked SapOrAll is written;
    // SetAll lets both through.
    log.Line(Need::All, "Main", "ALL only");
    log.Line(Need::SapOrAll, "ProcessRequest", "Waiting For Request...");
    log.SetAll(true);
    log.Value(Need::All, "MapSapErr", "Fatal Error", 10058);
    // The blank at the end of the name is kept and stands before the ">" in the file.
    log.Line(Need::All, "SapDaemonGetAdvReq ", "Begin: [Debug ALL]");
    log.Close();
    EXPECT_EQ(testfiles::ReadFile(Path()),
              "ProcessRequest>\t Waiting For Request...\r\n"
              "MapSapErr>\t Fatal Error = 10058\r\n"
              "SapDaemonGetAdvReq >\t Begin: [Debug ALL]\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(DebugLogTest, AnOldLogOfOursIsStartedAnew) {
    // Leaves both old text and a wider mode, so the test shows that neither survives the first new
    // line.
    testfiles::WriteFile(Path(), "an old run\r\n");
    ::chmod(Path().c_str(), 0644);
    DebugLog log;
    log.SetAll(true);
    log.Line(Need::All, "Main", "Starting");
    log.Close();
    EXPECT_EQ(testfiles::ReadFile(Path()), "Main>\t Starting\r\n");
    struct stat st {};
    ::stat(Path().c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(DebugLogTest, WhatIsNotARegularFileOfOursAloneIsLeftAlone) {
    const std::string target = dir.File("precious");
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a symbolic link", [&] { ::symlink(target.c_str(), Path().c_str()); }},
        {"a hard link", [&] { ::link(target.c_str(), Path().c_str()); }},
        {"a pipe", [&] { ::mkfifo(Path().c_str(), 0600); }},
        {"a directory", [&] { ::mkdir(Path().c_str(), 0700); }},
    };
    for (const Case& c : cases) {
        // Written anew for each case, as the hard link needs an existing target and the check
        // needs known contents.
        testfiles::WriteFile(target, "keep me");
        c.make();
        DebugLog log;
        log.SetAll(true);
        log.Line(Need::All, "Main", "Starting");  // must neither block nor write
        log.Close();
        // Guards the two links, through which a write would reach the target. For the pipe and the
        // directory the point is that Line returns at all.
        EXPECT_EQ(testfiles::ReadFile(target), "keep me") << c.what;
        ::unlink(Path().c_str());
        ::rmdir(Path().c_str());
    }
    if (::geteuid() == 0) {
        // Root may write anyone's file; a file of another user is still left alone.
        testfiles::WriteFile(Path(), "someone else's");
        // The file is written first and given away afterwards, so its contents are known when the
        // log finds it.
        ASSERT_EQ(::chown(Path().c_str(), 65534, 65534), 0);
        DebugLog log;
        log.SetAll(true);
        log.Line(Need::All, "Main", "Starting");
        log.Close();
        EXPECT_EQ(testfiles::ReadFile(Path()), "someone else's");
    }
}

}  // namespace
