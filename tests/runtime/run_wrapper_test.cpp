// The run wrapper: ConverterArgs, the ways a run ends, and what a run leaves behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "info_internal.h"
#include "memory_internal.h"
#include "run_state.h"
#include "test_filter.h"

namespace {

using testfilter::RunFilter;
using testfilter::RunInside;
using testfilter::RunSpec;

// These tests run small lambdas as the converter body through RunFilter or RunInside, then check
// the result, the argument vector the body was given, and what stays readable afterwards. Values
// are captured by reference inside the body and mostly compared once the run has ended. The tests
// share process-wide state: the string table, the current language, the allocation gate, the run
// state and the text of the version field. A test that replaces the string table or the gate
// therefore puts it back before it ends.
std::vector<std::string> Args(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

TEST(RunWrapper, EveryNormalEndIsSuccess) {
    struct Case {
        const char* name;
        testfilter::Body body;
    } cases[] = {
        {"returns 0", [](int, char**) { return 0; }},
        {"returns 99", [](int, char**) { return 99; }},
        {"exits with 0", [](int, char**) -> int { pvx::ExitConverter(0); }},
        {"exits with 99", [](int, char**) -> int { pvx::ExitConverter(99); }},
    };
    // A body's number is not passed straight through: 99 gives 0 whether it is returned or handed
    // to ExitConverter.
    for (auto& c : cases)
        EXPECT_EQ(RunInside(c.body), 0) << c.name;
}

TEST(RunWrapper, WarningsAreRecordedAndTheFirstFailureStays) {
    int recorded_inside = -1;
    int result = RunInside([&](int, char**) {
        // Codes 12 and 5 come back to the caller, while 4 ends the body on the spot. The recorded
        // code moves from 12 to 5 to 4, so a later warning replaces an earlier one.
        pvx::AbortConverter(12);
        EXPECT_TRUE(pvx::WarningFlag());
        EXPECT_EQ(pvx::RecordedExitCode(), 12);
        pvx::AbortConverter(5);
        recorded_inside = pvx::RecordedExitCode();
        pvx::AbortConverter(4);
        ADD_FAILURE() << "AbortConverter(4) returned";
        return 0;
    });
    EXPECT_EQ(recorded_inside, 5);
    EXPECT_EQ(result, 4);
    // The code is still readable after the run has ended; clearing it belongs to the start of the
    // next run.
    EXPECT_EQ(pvx::RecordedExitCode(), 4);
}

TEST(RunWrapper, AWarningReturnedAtTheEndIsTheResult) {
    // Unlike the 99 of an ordinary return, a returned 12 that was recorded as a warning comes out
    // as the run's result.
    EXPECT_EQ(RunInside([](int, char**) {
                  pvx::AbortConverter(12);
                  return pvx::RecordedExitCode();
              }),
              12);
}

TEST(RunWrapper, EachRunStartsWithNothingRecorded) {
    RunInside([](int, char**) {
        pvx::AbortConverter(3);
        return 0;
    });
    // Starting at -1 tells a body that did not run from one that saw a cleared code of 0.
    int seen = -1;
    RunInside([&](int, char**) {
        seen = pvx::RecordedExitCode();
        return 0;
    });
    EXPECT_EQ(seen, 0);
}

TEST(RunWrapper, ArgumentVectorOfAFromRun) {
    std::vector<std::string> seen;
    RunSpec spec;
    spec.direction = pvx::Direction::From;
    spec.first = "doc.rtf";
    spec.second = "out.int";
    spec.format = "Test format one";
    spec.options = {"/N", "-Q5"};
    RunFilter(spec, [&](int argc, char** argv) {
        seen = Args(argc, argv);
        return 0;
    });
    // The fixed entries come first: an empty program name, the document, the version, "/B" and the
    // intermediate file. Caller options follow from index 5 in their given order, with either
    // switch character. In a From run the document is spec.first and the intermediate file is
    // spec.second.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"", "doc.rtf", "/V1", "/B", "/T=out.int", "/N", "-Q5"}));
}

TEST(RunWrapper, FormatNamesBecomeVersionCodes) {
    struct Case {
        const char* format;
        const char* version;
    } cases[] = {
        {"Test format two", "/V2x"},  // a variant's display name gives its code
        {"Test format one", "/V1"},
        {"Some other format", "/VSome other format"},  // no match: the name itself
        {"test format one", "/Vtest format one"},      // compared byte for byte
    };
    for (auto& c : cases) {
        RunSpec spec;
        spec.first = "a.int";
        spec.second = "b.out";
        spec.format = c.format;
        std::string version;
        RunFilter(spec, [&](int, char** argv) {
            version = argv[2];
            return 0;
        });
        EXPECT_EQ(version, c.version) << c.format;
    }
}

TEST(RunWrapper, FormatNamesAreMatchedInTheCurrentLanguage) {
    // Entries 20 and 21 pair a display name with its code, as do 22 and 23. Entry 101 is the name
    // that replaces entry 20 in language 1; entry 22 gets no such replacement, which sets up the
    // fallback case below.
    testfilter::SetStrings({{20, "Word for Windows"},
                            {21, "0"},
                            {22, "Mac Word"},
                            {23, "1"},
                            {101, "Word f\xFCr Windows"}});
    // This call switches the current language to 1, and the same call with 0 further down switches
    // it back.
    pvx::detail::GetInfo(8, 1, nullptr);
    auto version_for = [](const char* format) {
        RunSpec spec;
        spec.first = "a.int";
        spec.second = "b.out";
        spec.format = format;
        std::string version;
        RunFilter(spec, [&](int, char** argv) {
            version = argv[2];
            return 0;
        });
        return version;
    };
    // The umlaut is the single byte FC, not UTF-8. The escape ends there because the next letter,
    // r, is not a hex digit.
    EXPECT_EQ(version_for("Word f\xFCr Windows"), "/V0");
    // The language 0 name stops matching while language 1 is current, so it is passed on as plain
    // text.
    EXPECT_EQ(version_for("Word for Windows"), "/VWord for Windows");
    EXPECT_EQ(version_for("Mac Word"), "/V1");  // no name of its own in language 1
    pvx::detail::GetInfo(8, 0, nullptr);
    EXPECT_EQ(version_for("Word for Windows"), "/V0");
    // The next test looks up "Test format two" and needs "/V2x", so the usual table has to be back
    // by then. The checks above are EXPECTs, which let the test go on to this line even when one
    // fails.
    testfilter::SetStrings({{20, "Test format one"},
                            {21, "1"},
                            {22, "Test format two"},
                            {23, "2x"},
                            {60, "TST"},
                            {98, "7"},
                            {99, "Test family"}});
}

TEST(RunWrapper, AnEmptyFormatKeepsTheFieldAndAnEmptyIntermediateIsNone) {
    // Without a direction set, the roles are swapped compared with a From run: spec.first is the
    // intermediate file and spec.second the document.
    RunSpec spec;
    spec.first = "";
    spec.second = "b.out";
    spec.format = "Test format two";
    // This run is there to fill the version field with "/V2x"; its result does not matter.
    RunFilter(spec, [](int, char**) { return 0; });
    spec.format = "";
    std::vector<std::string> seen;
    RunFilter(spec, [&](int argc, char** argv) {
        seen = Args(argc, argv);
        return 0;
    });
    // The version field keeps the text of the run before; no "/T=" entry without a path.
    EXPECT_EQ(seen, (std::vector<std::string>{"", "b.out", "/V2x", "/B"}));
}

TEST(RunWrapper, AtMostTwentyFiveCallerOptions) {
    RunSpec spec;
    spec.first = "a.int";
    spec.second = "b.out";
    for (int i = 0; i < 30; ++i)
        spec.options.push_back("/Q" + std::to_string(i));
    int argc_seen = 0;
    std::string last;
    RunFilter(spec, [&](int argc, char** argv) {
        argc_seen = argc;
        last = argv[argc - 1];
        return 0;
    });
    // Of 30 options the first 25 are taken, so the last index is 5 + 24 = 29 and holds "/Q24". The
    // surplus is dropped without stopping the run.
    EXPECT_EQ(argc_seen, 5 + 25);
    EXPECT_EQ(last, "/Q24");
}

TEST(RunWrapper, OptionsThatCannotBeCopiedAreLeftOut) {
    RunSpec spec;
    spec.first = "a.int";
    spec.second = "b.out";
    spec.options = {"/A", "/a-very-long-option-that-does-not-fit", "/C"};
    // The gate refuses requests of 20 bytes or more, which the 37-character option exceeds. "/C"
    // is as short as "/A" and would pass, so a count of 6 instead of 7 shows that copying stopped
    // rather than skipped.
    auto old = pvx::detail::SetMemAllocGate([](size_t size) { return size < 20; });
    int argc_seen = 0;
    RunFilter(spec, [&](int argc, char**) {
        argc_seen = argc;
        return 0;
    });
    // The gate outlives the run, so it is restored before anything else can allocate under it.
    pvx::detail::SetMemAllocGate(old);
    EXPECT_EQ(argc_seen, 5 + 1);  // copying stops at the first option that does not fit
}

TEST(RunWrapper, SubDisplayValueIsTakenAndItsOptionBlanked) {
    RunSpec spec;
    spec.first = "a.int";
    spec.second = "b.out";
    spec.options = {"/N", "/subdisp=0a0b0c0d", "/SUBDISP=ffffffff"};
    std::vector<std::string> seen;
    uint8_t bytes[4] = {};
    RunFilter(spec, [&](int argc, char** argv) {
        seen = Args(argc, argv);
        uint32_t value = pvx::SubDisplayValue();
        // The bytes are compared in memory order, so the option's digits must lie in memory as
        // written: on a little-endian machine the integer itself is 0x0D0C0B0A.
        std::memcpy(bytes, &value, 4);
        return 0;
    });
    EXPECT_EQ(bytes[0], 0x0A);
    EXPECT_EQ(bytes[1], 0x0B);
    EXPECT_EQ(bytes[2], 0x0C);
    EXPECT_EQ(bytes[3], 0x0D);
    // The entry is overwritten but keeps its place at index 6, so the options after it do not
    // shift.
    EXPECT_EQ(seen[6], "//***");
    EXPECT_EQ(seen[7], "/SUBDISP=ffffffff");  // only the first such option is read
}

TEST(RunWrapper, AnIntermediatePathMentioningSubdispIsLeftAlone) {
    RunSpec spec;
    spec.first = "/tmp/subdisp=12.int";
    spec.second = "b.out";
    std::string t;
    RunFilter(spec, [&](int, char** argv) {
        t = argv[4];
        return 0;
    });
    EXPECT_EQ(t, "/T=/tmp/subdisp=12.int");
    // The path contains "subdisp=12", yet the value stays 0: the search must not reach the "/T="
    // entry at index 4.
    EXPECT_EQ(pvx::detail::g_run.subdisplay, 0u);
}

TEST(RunWrapper, CallbackTableIsCopiedUpToTheFirstNullAndAtMostEight) {
    // The unary plus turns the captureless lambda into a plain function pointer, which
    // reinterpret_cast needs. The tests compare the pointer with null and do not call it.
    auto dummy = reinterpret_cast<PvxCallback>(+[]() {});
    std::vector<PvxCallback> ten(10, dummy);
    ten.push_back(nullptr);
    std::vector<PvxCallback> first_null = {nullptr, dummy, nullptr};
    struct Case {
        const PvxCallback* table;
        bool ifs;
        size_t copied;
    } cases[] = {{ten.data(), true, 8}, {first_null.data(), false, 0}};
    for (auto& c : cases) {
        RunSpec spec;
        spec.first = "a.int";
        spec.second = "b.out";
        spec.callbacks = c.table;
        bool ifs = false;
        size_t copied = 0;
        RunFilter(spec, [&](int, char**) {
            ifs = pvx::detail::g_run.ifs_mode;
            for (auto slot : pvx::detail::g_run.ifs)
                copied += slot != nullptr;
            return 0;
        });
        EXPECT_EQ(ifs, c.ifs);
        EXPECT_EQ(copied, c.copied);
    }
}

TEST(RunWrapper, CallbacksDoNotOutliveTheirRun) {
    auto dummy = reinterpret_cast<PvxCallback>(+[]() {});
    PvxCallback table[] = {dummy, dummy, nullptr};
    RunSpec spec;
    spec.first = "a.int";
    spec.second = "b.out";
    spec.callbacks = table;
    RunFilter(spec, [](int, char**) { return 0; });
    // Starting from true makes the test fail both when the mode leaks from the run before and when
    // the second body does not run.
    bool ifs = true;
    RunInside([&](int, char**) {
        ifs = pvx::detail::g_run.ifs_mode;
        return 0;
    });
    EXPECT_FALSE(ifs);
}

TEST(RunWrapper, ARunWithoutADocumentPathEndsAtOnce) {
    RunSpec spec;
    spec.first = "a.int";
    // spec.second is the document here. An empty intermediate path is allowed, but an empty
    // document path ends the run with 1 before the body starts.
    spec.second = "";
    bool ran = false;
    EXPECT_EQ(RunFilter(spec,
                        [&](int, char**) {
                            ran = true;
                            return 0;
                        }),
              1);
    EXPECT_FALSE(ran);
}

TEST(RunWrapper, MemoryRunningOutEndsTheRunWithEight) {
    // The exception must be caught by the wrapper and become a result. The explicit int is needed
    // because a lambda that just throws would deduce void.
    EXPECT_EQ(RunInside([](int, char**) -> int { throw std::bad_alloc(); }), 8);
}

TEST(RunWrapper, RunMemoryIsFreedAtTheEndOfEveryRun) {
    RunInside([](int, char**) {
        for (int i = 0; i < 100; ++i)
            pvx::MemAlloc(64);
        return 0;
    });
    // The body drops 100 blocks without freeing them, so a count of 0 means the wrapper released
    // them.
    EXPECT_EQ(pvx::detail::MemBlockCount(), 0u);
}

TEST(RunWrapper, IntStackHoldsFortyNine) {
    RunInside([](int, char**) {
        for (int i = 0; i < 49; ++i)
            EXPECT_EQ(pvx::IntStackPush(i), 0);
        EXPECT_EQ(pvx::IntStackPush(49), -1);
        // Removal closes the gap: with 0 to 48 on the stack, taking out 10 leaves 48 entries and
        // moves 11 down to index 10.
        pvx::IntStackRemove(10);
        pvx::IntStackRemove(1000);  // absent: nothing happens
        EXPECT_EQ(pvx::IntStackCount(), 48);
        EXPECT_EQ(pvx::IntStackAt(10), 11);
        return 0;
    });
}

TEST(RunWrapper, MemFreeIgnoresWhatItDidNotGiveOut) {
    RunInside([](int, char**) {
        // The count is compared with its value at entry, since the run may already hold blocks of
        // its own.
        const size_t before = pvx::detail::MemBlockCount();
        char fake[64] = {};
        // The two tag bytes sit 10 and 9 bytes before the pointer passed below, so a tag alone
        // must not be enough for MemFree to accept it.
        fake[30] = 'm';
        fake[31] = 'i';
        pvx::MemFree(fake + 40);  // tagged, but not a block of ours
        pvx::MemFree(nullptr);
        void* block = pvx::MemAlloc(16);
        // The block was not written to, so this checks that MemAlloc hands out zeroed memory.
        EXPECT_EQ(static_cast<unsigned char*>(block)[5], 0);
        pvx::MemFree(block);
        pvx::MemFree(block);  // a second free is ignored too
        EXPECT_EQ(pvx::detail::MemBlockCount(), before);
        return 0;
    });
}

TEST(RunWrapper, CallerBlocksCarryTheirHandle) {
    RunInside([](int, char**) {
        auto* p = static_cast<char*>(pvx::CallerAlloc(100));
        EXPECT_NE(p, nullptr);
        // CallerFree gets just the pointer and has to find the handle from it, so filling all 100
        // bytes must not overwrite that handle.
        std::memset(p, 'x', 100);
        EXPECT_EQ(pvx::CallerFree(p), 0);
        return 0;
    });
}

}  // namespace
