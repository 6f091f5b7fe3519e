/*
 * Simulates both ends of a telephone call: bytes typed in command mode build a line that Command
 * parses, and replies gather in each modem's out buffer until TakeOutput takes them. Dial makes
 * one modem Dialling and the other Ringing, each naming the other as peer; an A command or the
 * automatic answer in Tick then runs Connect, and HangUp returns them to Command. Rings, the dial
 * timeout, the end of an escape and a dropped DTR are acted on in Tick, so it must be called
 * regularly, on the same clock as FromTerminal.
 */
#include "at_modem.h"

#include <cctype>
#include <cstdio>

namespace modemsim {
namespace {

// Result codes: numeric and verbal.
constexpr int kOk = 0, kConnect = 1, kRing = 2, kNoCarrier = 3, kError = 4, kNoDialTone = 6,
              kBusy = 7, kNoAnswer = 8;

// Reduces "T555-0100" to "5550100". Dial looks the result up in book and busy as it stands, so
// their keys must be bare digits too.
std::string Digits(const std::string& number) {
    std::string d;
    for (char c : number)
        if (std::isdigit(static_cast<unsigned char>(c)) != 0) d += c;
    return d;
}

}  // namespace

Exchange::Exchange(ExchangeOptions options) : options_(std::move(options)) {
    for (Modem& m : m_)
        Reset(m);
}

// Covers settings only: state, peer and the typed line stay as they are, so ending a call as well
// takes a HangUp, as Tick does for &D3.
void Exchange::Reset(Modem& m) {
    m.echo = m.verbose = true;
    m.quiet = false;
    for (uint32_t& r : m.regs)
        r = 0;
    m.regs[2] = '+';
    m.regs[3] = '\r';
    m.regs[7] = 50;   // seconds to wait for a carrier
    m.regs[12] = 50;  // escape guard time in 50ths of a second
    m.dtr_mode = 2;
}

// A verbose OK is "\r\nOK\r\n" and with V0 it is "0\r". Under Q1 or the silent option the result
// is dropped, not held back for later.
void Exchange::Result(int i, int code, const std::string& text) {
    Modem& m = m_[i];
    if (m.quiet || options_.silent.count(i) != 0) return;
    if (m.verbose)
        m.out += "\r\n" + text + "\r\n";
    else
        m.out += std::to_string(code) + "\r";
}

std::string Exchange::TakeOutput(int i) {
    std::string out;
    out.swap(m_[i].out);
    return out;
}

// With tell_peer false the other modem keeps its state and its link, and the caller has to release
// it, as the dial timeout in Tick does.
void Exchange::HangUp(int i, bool tell_peer) {
    Modem& m = m_[i];
    const int peer = m.peer;
    m.state = State::Command;
    m.escaped = false;
    m.peer = -1;
    if (tell_peer && peer >= 0 && m_[peer].peer == i) {
        Modem& p = m_[peer];
        // Only a side that had a call up, online or escaped, hears NO CARRIER; one still ringing
        // or dialling goes back to Command silently.
        const bool was_connected = p.state == State::Online || p.escaped;
        p.state = State::Command;
        p.escaped = false;
        p.peer = -1;
        if (was_connected) Result(peer, kNoCarrier, "NO CARRIER");
    }
}

// Relies on Dial having linked the two as peers. A last_data of 0 stands for no data yet, which
// lets a '+' sent first count without a guard time.
void Exchange::Connect(int caller, int callee) {
    for (int i : {caller, callee}) {
        Modem& m = m_[i];
        m.state = State::Online;
        m.escaped = false;
        m.pluses = 0;
        m.last_data = 0;
        Result(i, kConnect, "CONNECT " + std::to_string(options_.bps));
    }
}

// A dial that fails reports at once and changes neither modem. One that succeeds says nothing yet:
// CONNECT or NO CARRIER follows from Connect, HangUp or Tick.
void Exchange::Dial(int i, const std::string& number, int64_t now) {
    const std::string digits = Digits(number);
    if (digits.empty()) {
        Result(i, kNoDialTone, "NO DIALTONE");
        return;
    }
    if (options_.busy.count(digits) != 0) {
        Result(i, kBusy, "BUSY");
        return;
    }
    auto it = options_.book.find(digits);
    const int callee = it != options_.book.end() ? it->second : -1;
    if (callee < 0 || callee == i) {
        Result(i, kNoAnswer, "NO ANSWER");
        return;
    }
    // An escaped modem is in Command but still holds its call, so the state alone would not show
    // it as engaged.
    if (m_[callee].state != State::Command || m_[callee].escaped) {
        Result(i, kBusy, "BUSY");
        return;
    }
    Modem& m = m_[i];
    m.state = State::Dialling;
    m.peer = callee;
    // S7 is in seconds and 0 counts as 50: dialling at 10000 ms then gives up at 60000.
    m.deadline = now + int64_t{m.regs[7] != 0 ? m.regs[7] : 50} * 1000;
    Modem& c = m_[callee];
    c.state = State::Ringing;
    c.peer = i;
    c.rings = 0;
    c.deadline = now;  // the first ring at once
}

// Settings apply as they are parsed, so "ATE0J" turns echo off and then gives ERROR for the J. D,
// A and an O that resumes a call end the line with their own result in place of the final OK.
void Exchange::Command(int i, int64_t now) {
    Modem& m = m_[i];
    std::string line = m.line;
    m.line.clear();
    // As a Hayes modem does, what comes before the "AT" (an escape sent in command mode, line
    // noise) is not part of the command.
    for (size_t k = 0; k + 1 < line.size(); ++k) {
        if (std::toupper(static_cast<unsigned char>(line[k])) == 'A' &&
            std::toupper(static_cast<unsigned char>(line[k + 1])) == 'T') {
            line.erase(0, k);
            break;
        }
    }
    if (line.size() < 2 || std::toupper(static_cast<unsigned char>(line[0])) != 'A' ||
        std::toupper(static_cast<unsigned char>(line[1])) != 'T')
        return;  // not a command: ignored
    // Recorded and counted before the fault options act, so refused and failed commands also show
    // in Received and count towards error_on.
    m.received += line + "\n";
    ++m.commands;
    if (options_.refuse_speed != 0 && m.speed == options_.refuse_speed) return;
    if (options_.error_on != 0 && m.commands == options_.error_on) {
        Result(i, kError, "ERROR");
        return;
    }
    size_t at = 2;
    // Reads the digits at the current position and moves past them. With none it gives 0, so "ATE"
    // means "ATE0".
    auto number = [&]() {
        uint32_t v = 0;
        while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])) != 0)
            v = v * 10 + static_cast<uint32_t>(line[at++] - '0');
        return v;
    };
    bool ok = true;
    std::string info;
    while (at < line.size() && ok) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(line[at++])));
        switch (c) {
            case ' ':
                break;
            case 'E':
                m.echo = number() != 0;
                break;
            case 'V':
                m.verbose = number() != 0;
                break;
            case 'Q':
                m.quiet = number() != 0;
                break;
            case 'Z':
                number();
                Reset(m);
                break;
            case 'L':
            case 'M':
            case 'X':
                // The value is unused, but its digits must be consumed or the loop would take them
                // for unknown commands.
                number();
                break;
            case 'I':
                number();
                info = "\r\nVorlin modemsim 1.0\r\n";
                break;
            case '&': {
                const char what =
                    at < line.size()
                        ? static_cast<char>(std::toupper(static_cast<unsigned char>(line[at++])))
                        : '\0';
                const uint32_t v = number();
                if (what == 'F') {
                    Reset(m);
                } else if (what == 'D') {
                    m.dtr_mode = static_cast<int>(v);
                } else if (what != 'C' && what != 'K' && what != 'W') {
                    ok = false;
                }
                break;
            }
            case 'S': {
                const uint32_t reg = number();
                // regs holds 32 entries, so S32 and up give ERROR, as does a register with neither
                // '=' nor '?' after it.
                if (reg >= 32 || at >= line.size()) {
                    ok = false;
                } else if (line[at] == '=') {
                    ++at;
                    m.regs[reg] = number();
                } else if (line[at] == '?') {
                    ++at;
                    info += "\r\n" + std::to_string(m.regs[reg]) + "\r\n";
                } else {
                    ok = false;
                }
                break;
            }
            case 'D':
                Dial(i, line.substr(at), now);
                return;  // the rest of the line is the number
            case 'A':
                if (m.state == State::Ringing && m.peer >= 0) {
                    Connect(m.peer, i);
                } else {
                    Result(i, kNoCarrier, "NO CARRIER");
                }
                return;
            case 'H':
                number();
                HangUp(i, true);
                break;
            case 'O':
                number();
                if (m.escaped) {
                    m.state = State::Online;
                    m.escaped = false;
                    Result(i, kConnect, "CONNECT " + std::to_string(options_.bps));
                    return;
                }
                ok = false;
                break;
            default:
                ok = false;
                break;
        }
    }
    if (!ok) {
        Result(i, kError, "ERROR");
        return;
    }
    // This text bypasses Result, so it needs the same quiet and silent checks here.
    if (!info.empty() && !m.quiet && options_.silent.count(i) == 0) m.out += info;
    Result(i, kOk, "OK");
}

std::string Exchange::FromTerminal(int i, const std::string& bytes, int64_t now) {
    Modem& m = m_[i];
    if (m.state == State::Online) {
        // "+++" with a guard time of silence before and after takes the modem back to its
        // commands; everything goes on to the far end meanwhile.
        const int64_t guard = int64_t{m.regs[12]} * 20;
        for (char c : bytes) {
            // Only the first plus needs silence before it, 1000 ms with S12 at 50. Another byte
            // sets the count back to 0, and a fourth plus makes it 4, which Tick does not accept
            // as an escape.
            if (c == static_cast<char>(m.regs[2]) &&
                (m.pluses > 0 || now - m.last_data >= guard || m.last_data == 0)) {
                ++m.pluses;
                m.plus_time = now;
            } else {
                m.pluses = 0;
            }
            m.last_data = now;
        }
        return bytes;
    }
    for (char c : bytes) {
        if (m.echo && options_.silent.count(i) == 0) m.out += c;
        if (c == '\r') {
            Command(i, now);
        } else if (c == '\b' || c == 0x7F) {
            if (!m.line.empty()) m.line.pop_back();
        } else if (c != '\n' && m.line.size() < 255) {
            // Linefeeds are skipped so that "\r\n" endings leave nothing at the start of the next
            // command. Past 255 characters the excess is dropped.
            m.line += c;
        }
    }
    return {};
}

// A drop is a change from held to not held between two calls; dtr starts false, so the first call
// never sees one.
void Exchange::Tick(int64_t now, const bool dtr[2], const uint32_t speed[2]) {
    for (int i = 0; i < 2; ++i) {
        Modem& m = m_[i];
        const bool dropped = m.dtr && !dtr[i];
        m.dtr = dtr[i];
        m.speed = speed[i];
        // A dropped DTR ends the call (and with &D3 resets the modem).
        if (dropped && m.dtr_mode >= 2 && (m.state != State::Command || m.escaped)) {
            HangUp(i, true);
            if (m.dtr_mode == 3) Reset(m);
        }
        // The far modem stays Online through an escape, and peer is kept so that O can resume the
        // call.
        if (m.state == State::Online && m.pluses == 3 &&
            now - m.plus_time >= int64_t{m.regs[12]} * 20) {
            m.pluses = 0;
            m.state = State::Command;
            m.escaped = true;
            Result(i, kOk, "OK");
        }
        if (m.state == State::Dialling && now >= m.deadline) {
            const int peer = m.peer;
            HangUp(i, false);
            if (peer >= 0 && m_[peer].state == State::Ringing) {
                m_[peer].state = State::Command;
                m_[peer].peer = -1;
            }
            Result(i, kNoCarrier, "NO CARRIER");
        }
        if (m.state == State::Ringing && now >= m.deadline) {
            Result(i, kRing, "RING");
            ++m.rings;
            // Counted from now rather than from the old deadline, so a late Tick gives one ring
            // and not a burst.
            m.deadline = now + options_.ring_ms;
            // S0 answers when somebody holds DTR; a line of --auto answers whoever is there.
            const bool automatic = options_.auto_answer.count(i) != 0;
            // S0 takes precedence: S0=3 answers at the third ring even on an automatic line, while
            // S0=0 answers at the first ring there and not at all elsewhere.
            const uint32_t answer_after = m.regs[0] != 0 ? m.regs[0] : (automatic ? 1 : 0);
            if (answer_after != 0 && m.rings >= answer_after && (m.dtr || automatic) &&
                options_.silent.count(i) == 0)
                Connect(m.peer, i);
        }
    }
}

}  // namespace modemsim
