// The modems of modemsim: two AT-command modems on one simulated telephone exchange. Each
// takes what its terminal writes while in command mode, answers with result codes, dials the
// other by its number in the book, rings, answers, and hangs up; the exchange also fakes the
// faults the options ask for. Time is given by the caller (milliseconds), so the logic runs
// the same in tests.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace modemsim {

struct ExchangeOptions {
    uint32_t bps = 115200;            // CONNECT speed
    std::map<std::string, int> book;  // number (its digits) -> line 0 or 1
    std::set<int> auto_answer;        // lines that answer even with nobody on the line
    std::set<int> silent;             // lines whose modem never answers
    std::set<std::string> busy;       // numbers that are busy
    uint32_t refuse_speed = 0;        // commands at this terminal speed go unanswered
    uint32_t error_on = 0;            // the n-th command line (from 1) gives ERROR
    int64_t ring_ms = 2000;           // between rings
};

class Exchange {
  public:
    explicit Exchange(ExchangeOptions options);

    // What terminal i wrote while its modem is in command mode (or, online, to watch for the
    // escape sequence): the bytes that go on to the far end, if any, are returned.
    std::string FromTerminal(int i, const std::string& bytes, int64_t now_ms);
    // Runs the timers; dtr: whether terminal i holds DTR up; speed: its line speed.
    void Tick(int64_t now_ms, const bool dtr[2], const uint32_t speed[2]);
    // What modem i says to its terminal (taken).
    std::string TakeOutput(int i);
    bool Online(int i) const { return m_[i].state == State::Online; }
    bool Carrier(int i) const { return m_[i].state == State::Online || m_[i].escaped; }
    bool Ringing(int i) const { return m_[i].state == State::Ringing; }
    // Commands received by modem i, for the test's report.
    const std::string& Received(int i) const { return m_[i].received; }

  private:
    enum class State { Command, Dialling, Ringing, Online };
    struct Modem {
        State state = State::Command;
        bool echo = true, verbose = true, quiet = false;
        uint32_t regs[32] = {};
        int dtr_mode = 2;  // &D
        std::string line;  // command line being typed
        std::string out;
        std::string received;
        int peer = -1;
        int64_t deadline = 0;  // dialling: give up; ringing: next ring
        uint32_t rings = 0;
        bool escaped = false;  // in command mode with the call kept (after "+++")
        // Escape detection while online.
        int64_t last_data = 0;
        int pluses = 0;
        int64_t plus_time = 0;
        bool dtr = false;
        uint32_t speed = 0;
        uint32_t commands = 0;
    };

    void Reset(Modem& m);
    void Result(int i, int code, const std::string& text);
    void Command(int i, int64_t now);
    void Dial(int i, const std::string& number, int64_t now);
    void Connect(int caller, int callee);
    void HangUp(int i, bool tell_peer);

    ExchangeOptions options_;
    Modem m_[2];
};

}  // namespace modemsim
