// Two sites through modemsim, every part a real process in its own namespace: xpcnet clients,
// the sites' selvad daemons and modemsim's modems. A dial connects, hangs up and is logged as a
// phone call; a number carrying modem commands is refused before the modem sees it; an abort
// ends a dial that rings.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_files.h"
#include "two_sites.h"

namespace {

using xpctest::TwoSites;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The line of the text that holds what, or "".
std::string LineWith(const std::string& text, const std::string& what) {
    for (const std::string& line : Lines(text))
        if (line.find(what) != std::string::npos) return line;
    return {};
}

// What modemsim says modem a (or b) received, from its closing report.
std::string Received(const std::string& report, char modem) {
    const std::string head = std::string("modemsim: ") + modem + " received:\n";
    const size_t at = report.find(head);
    if (at == std::string::npos) return {};
    const size_t end = report.find("modemsim: ", at + head.size());
    return report.substr(at + head.size(), end == std::string::npos ? end : end - at - head.size());
}

// Site a dials b (whose modem answers by itself), hangs up and logs the call; a number with a
// carriage return and a modem command after it is refused and never reaches the modem.
TEST(XpcTwoSites, DialsHangsUpAndRefusesCommandsInTheNumber) {
    TwoSites sites({"--book", "5552=b", "--auto", "b", "--bps", "19200"}, "19200");
    ASSERT_TRUE(sites.ok());
    const size_t dial =
        sites.Client(0, {"dial", "5552", "+", "status", "+", "hangup", "+", "wait", "2"});
    ASSERT_EQ(sites.WaitClient(dial, 60), 0)
        << sites.Output(dial) << sites.Errors(dial) << sites.Log(0);
    // The requests' lines, and the signal messages the client was shown between them.
    std::vector<std::string> lines, signals;
    for (const std::string& line : Lines(sites.Output(dial)))
        (line.rfind("signal: ", 0) == 0 ? signals : lines).push_back(line);
    ASSERT_EQ(lines.size(), 3u) << sites.Output(dial);
    EXPECT_NE(std::find(signals.begin(), signals.end(), "signal: COM1: 19200 bit/s: connected"),
              signals.end())
        << sites.Output(dial);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m,
                                 std::regex("status=0x0 callid=([0-9]+) speed=19200 seconds=.*")))
        << lines[0];
    EXPECT_NE(std::stoul(m[1]), 0u);
    EXPECT_NE(lines[1].find("status=0x0 port=COM1"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("speed=19200"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2], "status=0x0");
    const std::string call = LineWith(sites.Log(0), "Phone call:");
    EXPECT_NE(call.find("5552"), std::string::npos) << sites.Log(0);

    const size_t refused = sites.Client(0, {"dial", "5552\rATH"});
    EXPECT_EQ(sites.WaitClient(refused, 30), 1) << sites.Errors(refused);
    EXPECT_EQ(LineWith(sites.Output(refused), "status=").rfind("status=0xA1C ", 0), 0u)
        << sites.Output(refused);
    EXPECT_TRUE(sites.DaemonsEnded(10));
    const std::string report = sites.StopSim();
    const std::string commands = Received(report, 'a');
    EXPECT_NE(commands.find("ATDT5552"), std::string::npos) << report;
    EXPECT_EQ(commands.find("ATH"), std::string::npos) << report;
    EXPECT_EQ(sites.Leftovers(0), std::vector<std::string>{});
}

// An abort from a second client ends a dial whose far end only rings, with 0xA08.
TEST(XpcTwoSites, AnAbortEndsADialThatRings) {
    TwoSites sites({"--book", "5552=b", "--bps", "19200"}, "19200");
    ASSERT_TRUE(sites.ok());
    const size_t dial = sites.Client(0, {"dial", "5552"});
    // The dial is under way once the modem rings at the far end.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (sites.Log(0).find("selvad: process") == std::string::npos &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const size_t abort = sites.Client(0, {"abort"});
    EXPECT_EQ(sites.WaitClient(abort, 30), 0) << sites.Output(abort) << sites.Errors(abort);
    EXPECT_EQ(sites.WaitClient(dial, 30), 1) << sites.Errors(dial);
    EXPECT_EQ(LineWith(sites.Output(dial), "status=").rfind("status=0xA08 ", 0), 0u)
        << sites.Output(dial);
    EXPECT_TRUE(sites.DaemonsEnded(10));
    EXPECT_EQ(sites.Leftovers(0), std::vector<std::string>{});
}

}  // namespace
