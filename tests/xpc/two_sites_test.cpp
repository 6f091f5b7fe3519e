// Two sites through modemsim, every part a real process in its own namespace: xpcnet clients,
// the sites' selvad daemons and modemsim's modems. A dial connects, hangs up and is logged as a
// phone call; a number carrying modem commands is refused before the modem sees it; an abort
// ends a dial that rings. In product mode the two servers learn each other's names, carry
// session messages both ways over a noisy line, say goodbye before the line drops and log the
// call with the peer's name; a dial while the link runs completes at once for the connected
// remote and waits for the run-down for another.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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

// The last client leaves as soon as its call is hung up, or with its call still up: the daemon
// still runs the call down and logs its phone call before it ends.
TEST(XpcTwoSites, TheLastClientsCallIsLoggedBeforeTheDaemonEnds) {
    TwoSites sites({"--book", "5552=b", "--auto", "b", "--bps", "19200"}, "19200");
    ASSERT_TRUE(sites.ok());
    const std::vector<std::vector<std::string>> clients = {{"dial", "5552", "+", "hangup"},
                                                           {"dial", "5552"}};
    for (size_t i = 0; i < clients.size(); ++i) {
        const size_t n = sites.Client(0, clients[i]);
        ASSERT_EQ(sites.WaitClient(n, 60), 0) << sites.Output(n) << sites.Errors(n);
        EXPECT_EQ(LineWith(sites.Output(n), "status=").rfind("status=0x0 ", 0), 0u)
            << sites.Output(n);
        ASSERT_TRUE(sites.DaemonsEnded(30)) << sites.Log(0);
        std::vector<std::string> calls;
        for (const std::string& line : Lines(sites.Log(0)))
            if (line.find("Phone call:") != std::string::npos) calls.push_back(line);
        ASSERT_EQ(calls.size(), i + 1) << sites.Log(0) << sites.Errors(n);
        EXPECT_NE(calls.back().find("5552"), std::string::npos) << calls.back();
    }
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

// Waits until the client's output holds the text (false after the seconds).
bool WaitOutput(const TwoSites& sites, size_t n, const std::string& text, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (sites.Output(n).find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The messages of 1 to 200 bytes: 20100 bytes go as 200 messages, every size once.
std::string MessageFile(size_t bytes) {
    std::string data(bytes, '\0');
    uint32_t x = 12345;
    for (char& c : data) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return data;
}

// The acceptance of two sites in product mode, shortened for CI: 200 messages instead of 1000
// (the full run is the same command with a file of 100500 bytes).
TEST(XpcTwoSites, ProductModeSitesTalkAndSayGoodbye) {
    TwoSites sites({"--book", "5552=b", "--bps", "19200", "--ber", "1e-5"}, "19200", "",
                   "XPC_DISPLAY_NAME=1\n");
    ASSERT_TRUE(sites.ok());
    const std::string file = sites.dir(0) + "/m.bin";
    testfiles::WriteFile(file, MessageFile(20100));
    // b keeps the line a minute after its last session, so that the hang-up is a's, which
    // says goodbye (were both to hang up at once, each might go before hearing the other).
    const size_t b = sites.Client(
        1, {"ready", "--last-hangup", "60", "+", "listen", "1", "--echo", "--for", "120"});
    ASSERT_TRUE(WaitOutput(sites, b, "status=0x0", 30)) << sites.Output(b) << sites.Log(1);
    const size_t a =
        sites.Client(0, {"dial", "5552", "--product", "--remote", "SrvB", "+", "probe", "+", "call",
                         "1", "--remote", "SrvB", "--send", file, "+", "hangup", "+", "wait", "2"});
    ASSERT_EQ(sites.WaitClient(a, 90), 0) << sites.Output(a) << sites.Errors(a) << sites.Log(0);
    const std::string out = sites.Output(a);
    EXPECT_EQ(LineWith(out, "callid=").rfind("status=0x0 callid=", 0), 0u) << out;
    EXPECT_NE(out.find("Connected (calling end) to SrvB"), std::string::npos) << out;
    EXPECT_NE(out.find("echo=ok messages=200 bytes=20100 seconds="), std::string::npos) << out;
    // The far end served the session and has listened again since.
    EXPECT_TRUE(WaitOutput(sites, b, "listen: messages=200 bytes=20100", 10)) << sites.Output(b);
    sites.Signal(b, SIGTERM);
    EXPECT_EQ(sites.WaitClient(b, 30), 0) << sites.Output(b) << sites.Errors(b);
    // b heard the goodbye (the peer's goodbye event) while the line was up, and ended the call
    // without a failure.
    EXPECT_NE(sites.Errors(b).find("NAME_ST: SEA=R , RB, I Hangup"), std::string::npos)
        << sites.Errors(b);
    const std::string call_a = LineWith(sites.Log(0), "Phone call:");
    const std::string call_b = LineWith(sites.Log(1), "Phone call:");
    EXPECT_NE(call_a.find("remote \"SrvB\", cause 0x0"), std::string::npos) << sites.Log(0);
    EXPECT_NE(call_b.find("answered"), std::string::npos) << sites.Log(1);
    EXPECT_NE(call_b.find("remote \"SrvA\", cause 0x0"), std::string::npos) << sites.Log(1);
    EXPECT_TRUE(sites.DaemonsEnded(10));
    for (int site : {0, 1})
        EXPECT_EQ(sites.Leftovers(site), std::vector<std::string>{}) << site;
}

// While the link runs, a dial for the connected remote completes at once with the current call
// id; a dial for another remote is deferred, the line hung up, and dialled after the run-down.
TEST(XpcTwoSites, DialsWhileTheLinkRuns) {
    TwoSites sites({"--book", "5552=b", "--bps", "115200"}, "115200");
    ASSERT_TRUE(sites.ok());
    const size_t b = sites.Client(1, {"ready", "+", "listen", "1", "--for", "120"});
    ASSERT_TRUE(WaitOutput(sites, b, "status=0x0", 30)) << sites.Output(b) << sites.Log(1);
    const size_t a = sites.Client(0, {"dial",   "5552", "--product", "--remote", "SrvB", "+",
                                      "dial",   "5552", "--product", "--remote", "SrvB", "+",
                                      "dial",   "5552", "--product", "--remote", "SrvX", "+",
                                      "hangup", "+",    "wait",      "2"});
    ASSERT_EQ(sites.WaitClient(a, 90), 0) << sites.Output(a) << sites.Errors(a) << sites.Log(0);
    std::vector<std::string> dials;
    for (const std::string& line : Lines(sites.Output(a)))
        if (line.find("callid=") != std::string::npos) dials.push_back(line);
    ASSERT_EQ(dials.size(), 3u) << sites.Output(a);
    const std::regex shape("status=0x0 callid=([0-9]+) speed=115200 seconds=([0-9.]+)");
    std::smatch first, again, other;
    ASSERT_TRUE(std::regex_match(dials[0], first, shape)) << dials[0];
    ASSERT_TRUE(std::regex_match(dials[1], again, shape)) << dials[1];
    ASSERT_TRUE(std::regex_match(dials[2], other, shape)) << dials[2];
    EXPECT_EQ(again[1], first[1]);
    EXPECT_LT(std::stod(again[2]), 2.0);
    EXPECT_NE(other[1], first[1]);
    // Two calls, each logged on both sides.
    size_t calls = 0;
    for (const std::string& line : Lines(sites.Log(0)))
        if (line.find("Phone call:") != std::string::npos) ++calls;
    EXPECT_EQ(calls, 2u) << sites.Log(0);
    sites.Signal(b, SIGTERM);
    EXPECT_EQ(sites.WaitClient(b, 30), 0) << sites.Output(b) << sites.Errors(b);
    EXPECT_TRUE(sites.DaemonsEnded(10));
    for (int site : {0, 1})
        EXPECT_EQ(sites.Leftovers(site), std::vector<std::string>{}) << site;
}

// A character-mode call: a dials a line whose modem answers by itself, opens a character-mode
// session (network control 1), binds it to the call with set-mode 4 and moves raw bytes both
// ways with the terminal at the far end (this test).
TEST(XpcTwoSites, CharacterModeSessionMovesRawBytes) {
    TwoSites sites({"--book", "5552=b", "--auto", "b", "--bps", "19200"}, "19200");
    ASSERT_TRUE(sites.ok());
    const int far = ::open((sites.dir(1) + "/COM1").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(far, 0);
    std::atomic<bool> stop{false};
    std::string seen;
    std::thread terminal([&] {
        bool answered = false;
        char buf[256];
        while (!stop) {
            const ssize_t n = ::read(far, buf, sizeof buf);
            if (n > 0) seen.append(buf, static_cast<size_t>(n));
            if (!answered && seen.find("hello from a") != std::string::npos)
                answered = ::write(far, "reply", 5) == 5;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const std::string text = sites.dir(0) + "/hello.txt", got = sites.dir(0) + "/got.txt";
    testfiles::WriteFile(text, "hello from a\n");
    const size_t a =
        sites.Client(0, {"dial", "5552",   "+",      "ncc",    "1", "+",      "ncc",       "4",
                         "+",    "chario", "--send", text,     "+", "chario", "--receive", "5",
                         "--to", got,      "+",      "hangup", "+", "wait",   "1"});
    const int exit = sites.WaitClient(a, 60);
    stop = true;
    terminal.join();
    ::close(far);
    ASSERT_EQ(exit, 0) << sites.Output(a) << sites.Errors(a) << sites.Log(0);
    const std::string out = sites.Output(a);
    EXPECT_NE(out.find("status=0x0 bytes=13\n"), std::string::npos) << out;
    EXPECT_NE(out.find("status=0x0 bytes=5\n"), std::string::npos) << out;
    EXPECT_NE(seen.find("hello from a\n"), std::string::npos) << seen;
    // The reply (after the line feed of the modem's CONNECT line when the modem machine left
    // it on the line).
    EXPECT_NE(testfiles::ReadFile(got).find("repl"), std::string::npos) << testfiles::ReadFile(got);
    EXPECT_TRUE(sites.DaemonsEnded(10));
    EXPECT_EQ(sites.Leftovers(0), std::vector<std::string>{});
}

}  // namespace
