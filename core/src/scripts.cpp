// Connect scripts: loaded and checked once into a machine-wide handle (the text, its
// arguments and the run state), then run one step per call through the driver's callbacks,
// never waiting inside a call.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "vlcore/memory.h"
#include "vlcore/network.h"
#include "vlcore/status.h"

namespace {

constexpr uint32_t kMagic = 0x53435250u;  // "SCRP"
constexpr size_t kMaxFile = 16384;
constexpr size_t kMaxLines = 256;
constexpr size_t kMaxLine = 255;
// Ticks are counted at 100 to the second in TimedOut, so a break is held for at least a quarter of
// a second.
constexpr uint32_t kBreakTicks = 25;

// The block: this header, then the script text, the arguments and the port text, each
// NUL-terminated.
struct State {
    uint32_t magic;
    // An index into the result of Parse, so blank and comment lines are not counted. It keeps its
    // meaning between calls because each run parses the same text again.
    uint16_t pc;        // the line being run
    uint16_t phase;     // within the line: 0 not begun
    uint32_t deadline;  // tick
    uint16_t sent;      // bytes of a send already written
    uint16_t have;      // bytes in window
    char window[256];   // the last bytes that came in
};

// The use of number depends on the command: seconds for expect and wait-carrier, the code given to
// the escape callback for dtr, the result for exit. The text is kept as written and goes through
// Expand only when the line runs.
struct Line {
    std::string command, text;
    uint32_t number = 0;
};

// Dropping '\r' as well lets files with CRLF line ends parse like any other.
std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r'))
        ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r'))
        --b;
    return s.substr(a, b - a);
}

bool Number(const std::string& t, uint32_t* out) {
    // Six digits keep the value at 999999 or less. Times 100 that is 99,999,900 ticks, far below
    // half the 32-bit range, which the signed comparison in TimedOut depends on.
    if (t.empty() || t.size() > 6) return false;
    uint32_t v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint32_t>(c - '0');
    }
    *out = v;
    return true;
}

// Splits the script into its lines to run; false at a line it cannot run.
bool Parse(const std::string& text, std::vector<Line>* lines) {
    std::istringstream in(text);
    std::string raw;
    while (std::getline(in, raw)) {
        const std::string t = Trim(raw);
        if (t.empty() || t[0] == '#') continue;
        if (t.size() > kMaxLine || lines->size() >= kMaxLines) return false;
        Line l;
        const size_t space = t.find_first_of(" \t");
        l.command = t.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : Trim(t.substr(space));
        if (l.command == "send") {
            l.text = rest;
        } else if (l.command == "expect") {
            // The last word is the timeout and all before it the text, so "expect CONNECT 2400 30"
            // waits 30 seconds for "CONNECT 2400".
            const size_t last = rest.find_last_of(" \t");
            if (last == std::string::npos || !Number(rest.substr(last + 1), &l.number))
                return false;
            l.text = Trim(rest.substr(0, last));
            if (l.text.empty()) return false;
        } else if (l.command == "dtr") {
            if (rest != "on" && rest != "off") return false;
            l.number = rest == "on" ? 8 : 9;
        } else if (l.command == "break") {
            if (!rest.empty()) return false;
        } else if (l.command == "wait-carrier" || l.command == "exit") {
            if (!Number(rest, &l.number)) return false;
        } else {
            return false;
        }
        lines->push_back(std::move(l));
    }
    return true;
}

// The text of send and expect: escapes and the two names.
std::string Expand(const std::string& t, const char* args, const char* port) {
    std::string out;
    for (size_t i = 0; i < t.size(); ++i) {
        // An unknown escape stands for the character itself, so "\\" gives one backslash and
        // "\$ARGS" the literal name. A lone backslash at the end fails the length test and is
        // copied as it is.
        if (t[i] == '\\' && i + 1 < t.size()) {
            const char c = t[++i];
            out += c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
        } else if (t.compare(i, 5, "$ARGS") == 0) {
            out += args;
            // With the loop's own step this passes the five characters of the name. The inserted
            // text is not looked at again, so names or escapes inside it stay literal.
            i += 4;
        } else if (t.compare(i, 5, "$PORT") == 0) {
            out += port;
            i += 4;
        } else {
            out += t[i];
        }
    }
    return out;
}

// Deadline handling: set on the first look, then whether it has passed.
bool TimedOut(State* s, uint32_t seconds) {
    const uint32_t now = CoreTicks();
    if (s->phase == 0) {
        s->phase = 1;
        s->deadline = now + seconds * 100;
    }
    // The signed difference stays right when the tick counter wraps: a deadline of 0xFFFFFFF0 and
    // a now of 0x10 give 32, which has passed. A timeout of 0 seconds has passed at the first
    // look.
    return static_cast<int32_t>(now - s->deadline) >= 0;
}

// Every finished line must go through here: a phase left at 1 would make the next line use the old
// deadline, and a sent left over would skip the first bytes of the next send.
void Next(State* s) {
    ++s->pc;
    s->phase = 0;
    s->sent = 0;
}

}  // namespace

CoreStatus CoreScriptLoad(const char* path, const char* arguments, CoreHandle* script,
                          uint16_t flags, const char* port_text) {
    (void)flags;
    if (script == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *script = 0;
    if (path == nullptr) return CORE_ERR_BAD_ARGUMENT;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return CORE_ERR_NO_SUCH_FILE;
    std::string text;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
        // Stops reading once the text is over the limit; the size test below then refuses it, so a
        // huge file is never held whole.
        if (text.size() > kMaxFile) break;
    }
    ::close(fd);
    std::vector<Line> lines;
    // A NUL inside the text would shift where CoreScriptRun finds the arguments and the port text.
    // Parsing here refuses a bad script before anything is allocated.
    if (text.size() > kMaxFile || text.find('\0') != std::string::npos || !Parse(text, &lines))
        return CORE_ERR_SCRIPT_SYNTAX;
    const std::string args = arguments != nullptr ? std::string(arguments).substr(0, 255) : "";
    const std::string port = port_text != nullptr ? std::string(port_text).substr(0, 31) : "";
    // The three added bytes are the terminators, by which the parts are found again.
    const size_t size = sizeof(State) + text.size() + 1 + args.size() + 1 + port.size() + 1;
    CoreHandle h = 0;
    const CoreStatus s = CoreHandleAllocShared(0x9404, static_cast<uint32_t>(size), &h);
    if (s != CORE_NOERROR) return s;
    auto* b = static_cast<char*>(CoreHandleLock(h));
    State st{};
    st.magic = kMagic;
    std::memcpy(b, &st, sizeof st);
    char* at = b + sizeof(State);
    std::memcpy(at, text.c_str(), text.size() + 1);
    at += text.size() + 1;
    std::memcpy(at, args.c_str(), args.size() + 1);
    at += args.size() + 1;
    std::memcpy(at, port.c_str(), port.size() + 1);
    CoreHandleUnlock(h);
    *script = h;
    return CORE_NOERROR;
}

CoreStatus CoreScriptFree(CoreHandle script) {
    auto* s = static_cast<State*>(CoreHandleLock(script));
    if (s == nullptr || CoreHandleSize(script) < sizeof(State) || s->magic != kMagic)
        return CORE_ERR_BAD_HANDLE;
    CoreHandleUnlock(script);
    return CoreHandleFree(script);
}

CoreStatus CoreScriptRun(CoreHandle script, uint16_t abort, uint16_t option,
                         const CoreScriptCallbacks* cb) {
    (void)option;
    const uint32_t size = CoreHandleSize(script);
    auto* b = static_cast<char*>(CoreHandleLock(script));
    // A header and three terminators make the smallest block CoreScriptLoad can build, with text,
    // arguments and port all empty.
    if (b == nullptr || size < sizeof(State) + 3) return CORE_ERR_BAD_HANDLE;
    CoreHandleUnlock(script);
    auto* s = reinterpret_cast<State*>(b);
    if (s->magic != kMagic || cb == nullptr || cb->read == nullptr || cb->write == nullptr ||
        cb->escape == nullptr)
        return CORE_ERR_BAD_ARGUMENT;
    // An abort leaves the state as it is; the block still has to be given to CoreScriptFree.
    if (abort != 0) return CORE_ERR_SCRIPT;
    const char* text = b + sizeof(State);
    const char* args = text + strnlen(text, size - sizeof(State)) + 1;
    const char* port = args + std::strlen(args) + 1;
    std::vector<Line> lines;
    // The lines own memory of this process and cannot live in the shared block, so they are built
    // anew on each call. The result is not tested because the same text passed at load.
    Parse(text, &lines);
    // One call runs as many lines as it can and returns 0 at the first that has to wait. The next
    // call takes up that line from pc, phase and sent. A return of 1 means finished; other values
    // are errors.
    while (s->pc < lines.size()) {
        const Line& l = lines[s->pc];
        if (l.command == "send") {
            const std::string out = Expand(l.text, args, port);
            // A partial write is carried on later: if 4 of 10 bytes are taken and then none, sent
            // stays 4 and the next call offers the remaining 6.
            while (s->sent < out.size()) {
                const uint16_t put =
                    cb->write(cb->context, reinterpret_cast<const uint8_t*>(out.data()) + s->sent,
                              static_cast<uint16_t>(out.size() - s->sent));
                if (put == 0) return 0;  // the line is full: on with it next time
                s->sent = static_cast<uint16_t>(s->sent + put);
            }
            Next(s);
        } else if (l.command == "expect") {
            const std::string want = Expand(l.text, args, port);
            // Only the first look empties the window; later calls add to it, so a text that
            // arrives in pieces over several calls is still found.
            if (s->phase == 0) s->have = 0;
            uint8_t in[128];
            // Reads until the driver has nothing left, so all input that has arrived is searched
            // before the timeout is judged.
            for (uint16_t got; (got = cb->read(cb->context, in, sizeof in)) != 0;) {
                for (uint16_t i = 0; i < got && i < sizeof in; ++i) {
                    // A full window drops its oldest byte, so the search covers the last 256 bytes
                    // received.
                    if (s->have == sizeof s->window) {
                        std::memmove(s->window, s->window + 1, sizeof s->window - 1);
                        --s->have;
                    }
                    s->window[s->have++] = static_cast<char>(in[i]);
                }
            }
            // The match is tested before the deadline, so text that is there on the call where
            // time runs out still counts.
            if (std::string(s->window, s->have).find(want) != std::string::npos) {
                s->have = 0;
                Next(s);
            } else if (TimedOut(s, l.number)) {
                return CORE_ERR_SCRIPT_TIMEOUT;
            } else {
                return 0;
            }
        } else if (l.command == "dtr") {
            cb->escape(cb->context, static_cast<uint16_t>(l.number));
            Next(s);
        } else if (l.command == "break") {
            if (s->phase == 0) {
                cb->escape(cb->context, 29);
                // Called only to move phase to 1; the deadline it sets is replaced on the next
                // line, as a break is timed in ticks and not in whole seconds.
                TimedOut(s, 0);
                s->deadline = CoreTicks() + kBreakTicks;
                return 0;
            }
            // The break stays on over as many calls as the wait takes; the second escape code is
            // sent only once the deadline has passed.
            if (static_cast<int32_t>(CoreTicks() - s->deadline) < 0) return 0;
            cb->escape(cb->context, 30);
            Next(s);
        } else if (l.command == "wait-carrier") {
            // Asked again on each call; any answer but 1 leaves the line waiting until its
            // timeout.
            if (cb->escape(cb->context, 13) == 1) {
                Next(s);
            } else if (TimedOut(s, l.number)) {
                return CORE_ERR_SCRIPT_TIMEOUT;
            } else {
                return 0;
            }
        } else {  // exit
            // pc does not move, so a further call gives the same result: "exit 0" finishes like
            // the end of the script, and any other number is an error.
            return l.number == 0 ? 1 : CORE_ERR_SCRIPT;
        }
    }
    return 1;
}
