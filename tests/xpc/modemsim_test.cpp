// modemsim's modems: the AT commands and result codes, dialling through the book, rings and
// answers, hang-ups by command, by DTR and by the escape sequence, and the faults it fakes;
// then the program itself between two real pseudo-terminals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "at_modem.h"
#include "test_files.h"

namespace {

using modemsim::Exchange;
using modemsim::ExchangeOptions;

struct Sim {
    explicit Sim(ExchangeOptions o = {}) : ex(Prepared(std::move(o))) {}
    static ExchangeOptions Prepared(ExchangeOptions o) {
        if (o.book.empty()) o.book["5552"] = 1;
        o.ring_ms = 1000;
        return o;
    }
    // Types a command line on terminal i; the modem's answer.
    std::string Type(int i, const std::string& text) {
        ex.FromTerminal(i, text, now);
        return ex.TakeOutput(i);
    }
    std::string Run(int64_t ms, int i) {
        for (int64_t t = 0; t < ms; t += 10) {
            now += 10;
            ex.Tick(now, dtr, speed);
        }
        return ex.TakeOutput(i);
    }
    Exchange ex;
    int64_t now = 1000;
    bool dtr[2] = {true, true};
    uint32_t speed[2] = {19200, 19200};
};

TEST(ModemSim, CommandsAndResultCodes) {
    Sim s;
    EXPECT_EQ(s.Type(0, "AT\r"), "AT\r\r\nOK\r\n");  // echo, then the verbal result
    EXPECT_EQ(s.Type(0, "ATE0\r"), "ATE0\r\r\nOK\r\n");
    EXPECT_EQ(s.Type(0, "ATS0=2&D2\r"), "\r\nOK\r\n");
    EXPECT_EQ(s.Type(0, "ATS0?\r"), "\r\n2\r\n\r\nOK\r\n");
    EXPECT_EQ(s.Type(0, "ATI\r"), "\r\nVorlin modemsim 1.0\r\n\r\nOK\r\n");
    EXPECT_EQ(s.Type(0, "AT?\r"), "\r\nERROR\r\n");
    EXPECT_EQ(s.Type(0, "ATS99=1\r"), "\r\nERROR\r\n");
    EXPECT_EQ(s.Type(0, "hello\r"), "");  // not a command
    EXPECT_EQ(s.Type(0, "ATV0\r"), "0\r");
    EXPECT_EQ(s.Type(0, "ATQ1\r"), "");
    EXPECT_EQ(s.Type(0, "ATZ\r"), "\r\nOK\r\n");  // typed without echo, then back to words
    EXPECT_EQ(s.Type(0, "AT&F\r"), "AT&F\r\r\nOK\r\n");
}

TEST(ModemSim, DialRingAnswerAndHangUp) {
    Sim s;
    s.Type(1, "ATE0S0=2\r");
    s.Type(0, "ATE0\r");
    EXPECT_EQ(s.Type(0, "ATD 555-2\r"), "");
    EXPECT_EQ(s.Run(10, 1), "\r\nRING\r\n");
    EXPECT_TRUE(s.ex.Ringing(1));
    EXPECT_EQ(s.Run(1000, 1), "\r\nRING\r\n\r\nCONNECT 115200\r\n");  // the second ring answers
    EXPECT_EQ(s.ex.TakeOutput(0), "\r\nCONNECT 115200\r\n");
    EXPECT_TRUE(s.ex.Online(0) && s.ex.Online(1) && s.ex.Carrier(0));
    // Online, what the terminal writes goes to the far end; a guarded "+++" escapes.
    EXPECT_EQ(s.ex.FromTerminal(0, "data+++x", s.now), "data+++x");
    s.Run(2000, 0);
    EXPECT_TRUE(s.ex.Online(0));
    s.ex.FromTerminal(0, "+++", s.now);
    EXPECT_EQ(s.Run(1100, 0), "\r\nOK\r\n");
    EXPECT_FALSE(s.ex.Online(0));
    EXPECT_TRUE(s.ex.Carrier(0));  // the call is kept
    EXPECT_EQ(s.Type(0, "ATO\r"), "\r\nCONNECT 115200\r\n");
    s.ex.FromTerminal(0, "+++", s.now);
    s.Run(1100, 0);
    EXPECT_EQ(s.Type(0, "ATH\r"), "\r\nOK\r\n");
    EXPECT_EQ(s.ex.TakeOutput(1), "\r\nNO CARRIER\r\n");
    EXPECT_FALSE(s.ex.Carrier(1));
    // A dropped DTR ends the call at the far end too.
    EXPECT_EQ(s.Type(1, "ATD5552\r"), "\r\nNO ANSWER\r\n");  // its own number
    s.Type(0, "ATD5552\r");
    s.Run(1100, 1);
    EXPECT_TRUE(s.ex.Online(0));
    s.dtr[1] = false;
    s.Run(10, 1);
    EXPECT_EQ(s.ex.TakeOutput(0), "\r\nCONNECT 115200\r\n\r\nNO CARRIER\r\n");
    EXPECT_FALSE(s.ex.Online(0) || s.ex.Online(1));
}

TEST(ModemSim, FailuresAndFakedFaults) {
    {
        ExchangeOptions o;
        o.busy = {"5553"};
        o.book = {{"5552", 1}, {"5553", 1}};
        Sim s(o);
        s.Type(0, "ATE0\r");
        EXPECT_EQ(s.Type(0, "ATD5553\r"), "\r\nBUSY\r\n");
        EXPECT_EQ(s.Type(0, "ATD9999\r"), "\r\nNO ANSWER\r\n");
        EXPECT_EQ(s.Type(0, "ATD\r"), "\r\nNO DIALTONE\r\n");
        EXPECT_EQ(s.Type(0, "ATS7=1D5552\r"), "");  // nobody answers within a second
        EXPECT_EQ(s.Run(1100, 0), "\r\nNO CARRIER\r\n");
        EXPECT_EQ(s.ex.TakeOutput(1), "\r\nRING\r\n");  // the one ring before the caller gave up
        EXPECT_EQ(s.Type(1, "ATA\r"), "ATA\r\r\nNO CARRIER\r\n");  // no call to answer
    }
    {
        ExchangeOptions o;
        o.auto_answer = {1};
        Sim s(o);
        s.dtr[1] = false;  // nobody on the line, and still it answers
        s.Type(0, "ATD5552\r");
        s.Run(20, 1);
        EXPECT_TRUE(s.ex.Online(1));
        // The callee is busy for a third caller... and for a second call of the first.
        EXPECT_EQ(s.Type(1, "ATD5552\r"), "");  // online: not a command
    }
    {
        ExchangeOptions o;
        o.silent = {0};
        o.refuse_speed = 1200;
        o.error_on = 2;
        Sim s(o);
        EXPECT_EQ(s.Type(0, "AT\r"), "");  // the silent modem says nothing, echo neither
        EXPECT_EQ(s.Type(1, "AT\r"), "AT\r\r\nOK\r\n");
        EXPECT_EQ(s.Type(1, "AT\r"), "AT\r\r\nERROR\r\n");  // the second command line
        s.speed[1] = 1200;
        s.Run(10, 1);
        EXPECT_EQ(s.Type(1, "AT\r"), "AT\r");  // at the refused speed: only the echo
        EXPECT_EQ(s.ex.Received(1), "AT\nAT\nAT\n");
    }
}

// The program between two pseudo-terminals: dialled from a, answered automatically at b, the
// data of a arriving at b.
TEST(ModemSim, TheProgramDialsBetweenTwoLines) {
    testfiles::TempDir dir;
    const std::string a = dir.File("a"), b = dir.File("b");
    const std::string err = dir.File("sim.err");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int out = ::open(dir.File("sim.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(e, 2);
        const std::string bin = std::string(VORLIN_BIN_DIR) + "/modemsim";
        ::execl(bin.c_str(), "modemsim", "--line", ("a=" + a).c_str(), "--line", ("b=" + b).c_str(),
                "--book", "5552=b", "--auto", "b", "--bps", "19200", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const auto ready_by = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (testfiles::ReadFile(dir.File("sim.out")).find("ready") == std::string::npos &&
           std::chrono::steady_clock::now() < ready_by)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int fa = ::open(a.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    const int fb = ::open(b.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fa, 0);
    ASSERT_GE(fb, 0);
    auto read_until = [](int fd, const std::string& want) {
        std::string got;
        for (int i = 0; i < 500 && got.find(want) == std::string::npos; ++i) {
            char buf[256];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) got.append(buf, static_cast<size_t>(n));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return got;
    };
    ASSERT_EQ(::write(fa, "ATD5552\r", 8), 8);
    EXPECT_NE(read_until(fa, "CONNECT 19200").find("CONNECT 19200"), std::string::npos);
    EXPECT_NE(read_until(fb, "CONNECT 19200").find("RING"), std::string::npos);
    ASSERT_EQ(::write(fa, "over the line", 13), 13);
    EXPECT_NE(read_until(fb, "over the line").find("over the line"), std::string::npos);
    ::close(fa);
    ::close(fb);
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(testfiles::ReadFile(err).find("a received:\nATD5552\n"), std::string::npos)
        << testfiles::ReadFile(err);
    EXPECT_FALSE(testfiles::Exists(a));  // the links and their blocks are gone
    EXPECT_FALSE(testfiles::Exists(a + ".lines"));
}

}  // namespace
