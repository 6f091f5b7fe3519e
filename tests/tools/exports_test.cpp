// Each filter exports exactly its direction's entry points and nothing of the runtime.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <set>
#include <string>

#include "host_process.h"

namespace {

// Expected of a filter in either direction; the direction's own set is added to it in the table
// below.
const std::set<std::string> kCommon = {
    "PLXGetInfo", "FilterGetDescriptor", "FilterCleanup",   "FilterRun",
    "WEP",        "StartPLXConverter",   "StopPLXConverter"};
const std::set<std::string> kFrom = {"pvxf",         "PLXfrom",    "PLXfromIFS",
                                     "PLXFOEMalloc", "FilterFrom", "GetPLXTempBlock"};
const std::set<std::string> kTo = {"pvxt",         "PLXto",    "PLXtoIFS",
                                   "PLXTOEMalloc", "FilterTo", "PutPLXTempBlock"};
// Only the PVX33T row adds these, so an instance entry point turning up in another listed filter
// fails the test.
const std::set<std::string> kInstance = {
    "iPLXto",           "iPLXtoIFS",         "iStartPLXConverter",
    "iPutPLXTempBlock", "iStopPLXConverter", "iPLXGetInfo"};

// The name is what follows the last space of an nm line: "0000000000001139 T pvxt" gives "pvxt". A
// library that nm cannot read leaves nothing on standard output, so the result is an empty set,
// which matches no row.
std::set<std::string> DefinedDynamicSymbols(const std::string& library) {
    hosttest::Outcome nm = hosttest::RunProgram("/usr/bin/nm", {"-D", "--defined-only", library});
    std::set<std::string> names;
    for (const std::string& line : hosttest::Lines(nm.out)) {
        auto space = line.rfind(' ');
        if (space != std::string::npos) names.insert(line.substr(space + 1));
    }
    return names;
}

std::set<std::string> Union(std::initializer_list<std::set<std::string>> sets) {
    std::set<std::string> all;
    for (const auto& s : sets)
        all.insert(s.begin(), s.end());
    return all;
}

TEST(Exports, EveryFilterExportsItsEntryPointsAndNothingElse) {
    // Without nm each set would come back empty and every row would fail, so the test is skipped
    // instead.
    if (access("/usr/bin/nm", X_OK) != 0) GTEST_SKIP() << "nm is not installed";
    struct Case {
        const char* filter;
        std::set<std::string> expected;
    } cases[] = {
        {"PVX19F", Union({kCommon, kFrom})},
        {"PVX49F", Union({kCommon, kFrom})},
        {"PVX48F", Union({kCommon, kFrom})},
        {"PVX33F", Union({kCommon, kFrom})},
        {"PVX21F", Union({kCommon, kFrom})},
        {"PVX97F", Union({kCommon, kFrom})},
        {"PVX19T", Union({kCommon, kTo})},
        {"PVX49T", Union({kCommon, kTo})},
        {"PVX48T", Union({kCommon, kTo})},
        {"PVX97T", Union({kCommon, kTo})},
        {"PVX33T", Union({kCommon, kTo, kInstance})},
    };
    // Whole sets are compared, so an extra symbol fails a row just as a missing one does. A new
    // entry point has to be added to the sets above in the same change.
    for (auto& c : cases) {
        std::string path = hosttest::BinDir() + "/" + c.filter + ".so";
        EXPECT_EQ(DefinedDynamicSymbols(path), c.expected) << c.filter;
    }
}

}  // namespace
