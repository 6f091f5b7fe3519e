// A run's outputs replace what stood there only when the run ends well.
#include <gtest/gtest.h>

#include <string>

#include "document_files.h"
#include "pvx/warnings.h"
#include "test_filter.h"

namespace {

using testfilter::ReadFile;
using testfilter::RunFilter;
using testfilter::RunSpec;
using testfilter::TempDir;
using testfilter::WriteFile;

void WriteAll(pvx::FileHandle h, const std::string& bytes) {
    // A short write counts as a failure. ASSERT_EQ only leaves this helper, so the calling body
    // carries on after it.
    ASSERT_EQ(pvx::FileWrite(h, bytes.data(), static_cast<int32_t>(bytes.size())),
              static_cast<int32_t>(bytes.size()));
}

// The output of each direction, written by a body that then ends as the case says.
struct Ending {
    const char* what;
    // Doubles as the choice of ending: 10 makes the body abort and 13 makes it exit, while other
    // values are simply returned.
    int result;
    // True for 0 and also for 12, a result with which the output is still kept.
    bool replaced;
};

TEST(StagedOutput, TheOldFileStaysUnlessTheRunEndsWell) {
    const Ending endings[] = {
        {"returns 0", 0, true},   {"returns 12", 12, true}, {"returns 4", 4, false},
        {"aborts 10", 10, false}, {"exits 13", 13, false},
    };
    for (pvx::Direction direction : {pvx::Direction::To, pvx::Direction::From}) {
        for (const Ending& e : endings) {
            SCOPED_TRACE(std::string(e.what) +
                         (direction == pvx::Direction::To ? " (to)" : " (from)"));
            TempDir dir;
            RunSpec spec;
            spec.direction = direction;
            spec.first = dir.File(direction == pvx::Direction::To ? "in.int" : "in.doc");
            spec.second = dir.File(direction == pvx::Direction::To ? "out.doc" : "out.int");
            spec.options = {"/DT"};
            const std::string output = spec.second;
            WriteFile(spec.first, "input");
            // An output that already exists is what makes the difference visible: a failed run
            // must leave exactly this text.
            WriteFile(output, "the user's old file");
            int result = RunFilter(spec, [&](int, char**) {
                // The handle is not closed by the body, so the end of the run has to deal with a
                // file that is still open.
                pvx::FileHandle h = pvx::FileOpenMode(output.c_str(), 2);
                EXPECT_NE(h, pvx::kNoFile);
                WriteAll(h, "new output");
                // Inside the run the output is what the run wrote.
                EXPECT_EQ(pvx::FileSizeByName(output.c_str()), 10);
                // ReadFile looks at the real path, where the old text still stands, while the
                // runtime's own functions already see the 10 bytes of "new output".
                EXPECT_EQ(ReadFile(output), "the user's old file");
                // Neither call comes back to the body; RunFilter still hands their code to the
                // caller as the run's result.
                if (e.result == 10) pvx::AbortConverter(10);
                if (e.result == 13) pvx::ExitConverter(13);
                return e.result;
            });
            EXPECT_EQ(result, e.result);
            EXPECT_EQ(ReadFile(output), e.replaced ? "new output" : "the user's old file");
            // Nothing beside the input and the output (a failed "to" run consumes its input).
            for (const std::string& name : dir.List()) {
                EXPECT_TRUE(dir.File(name) == spec.first || dir.File(name) == output) << name;
            }
        }
    }
}

TEST(StagedOutput, ADeletedOutputKeepsTheOldFileAndAFreshWriteStartsAgain) {
    TempDir dir;
    RunSpec spec;
    spec.first = dir.File("in.int");
    spec.second = dir.File("out.doc");
    spec.options = {"/DT"};
    WriteFile(spec.first, "input");
    WriteFile(spec.second, "old");
    int result = RunFilter(spec, [&](int, char**) {
        pvx::FileHandle h = pvx::FileOpenMode(spec.second.c_str(), 2);
        WriteAll(h, "first try");
        pvx::FileClose(h);
        // Drops only what this run has written so far; the file from before the run is not
        // touched, as the next line checks.
        pvx::FileDelete(spec.second.c_str());
        EXPECT_EQ(ReadFile(spec.second), "old");
        h = pvx::FileOpenMode(spec.second.c_str(), 2);
        WriteAll(h, "second");
        pvx::FileClose(h);
        pvx::FileHandle back = pvx::FileOpenMode(spec.second.c_str(), 1);
        char buffer[16] = {};
        // Six bytes are "second" alone. Remains of the nine-byte "first try" would make the count
        // larger.
        EXPECT_EQ(pvx::FileRead(back, buffer, sizeof buffer), 6);
        return 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFile(spec.second), "second");
}

TEST(StagedOutput, FilesMadeForTheOutputStayOnlyWithAGoodRun) {
    // One good and one failing result, with otherwise identical steps.
    for (int code : {0, 4}) {
        SCOPED_TRACE(code);
        TempDir dir;
        RunSpec spec;
        spec.first = dir.File("in.int");
        spec.second = dir.File("out.doc");
        spec.options = {"/DT"};
        WriteFile(spec.first, "input");
        const std::string picture = dir.File("picture.png");
        RunFilter(spec, [&](int, char**) {
            pvx::FileHandle target = pvx::FileOpenMode(spec.second.c_str(), 2);
            WriteAll(target, "points at picture.png");
            // Unlike the output, this file is not named in the run's arguments, so creating it
            // through this call is what ties its fate to the result of the run.
            pvx::FileHandle h = pvx::detail::CreateKeptFile(picture.c_str());
            EXPECT_NE(h, pvx::kNoFile);
            WriteAll(h, "PNG");
            return code;
        });
        EXPECT_EQ(testfilter::Exists(picture), code == 0);
        // No output existed before, so after the failing run there must be none at all.
        EXPECT_EQ(testfilter::Exists(spec.second), code == 0);
    }
}

TEST(StagedOutput, WarningsKeepTheirReasonsOnceAndOutliveTheRun) {
    RunSpec spec;
    spec.first = "/nonexistent/vorlin-test/in.int";
    spec.second = "/nonexistent/vorlin-test/out.doc";
    int result = RunFilter(spec, [](int, char**) {
        pvx::Warn(12, pvx::why::kCharactersLeftOut);
        // Repeats the same code and reason on purpose; the two calls must leave a single note.
        pvx::Warn(12, pvx::why::kCharactersLeftOut);
        pvx::Warn(5, pvx::why::kInputEndsEarly);
        return pvx::RecordedExitCode();
    });
    // The recorded code is 5, although 12 was warned about first and twice.
    EXPECT_EQ(result, 5);
    // Read after the run has ended. The assertion also guards the indexing below.
    ASSERT_EQ(pvx::WarningNotes().size(), 2u);
    EXPECT_EQ(pvx::WarningNotes()[0].reason, pvx::why::kCharactersLeftOut);
    EXPECT_EQ(pvx::WarningNotes()[1].reason, pvx::why::kInputEndsEarly);

    // A warning nobody explained still has words, and a new run starts with none.
    EXPECT_EQ(RunFilter(spec, [](int, char**) { return 12; }), 12);
    ASSERT_EQ(pvx::WarningNotes().size(), 1u);
    EXPECT_EQ(pvx::WarningNotes()[0].reason, pvx::why::kSomethingLeftOut);
    // A run without warnings has to clear the note left by the one before it.
    EXPECT_EQ(RunFilter(spec, [](int, char**) { return 0; }), 0);
    EXPECT_TRUE(pvx::WarningNotes().empty());
}

}  // namespace
