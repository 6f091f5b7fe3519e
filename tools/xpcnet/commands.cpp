/*
 * Turns command words into driver requests and prints what came back, mostly as key=value text.
 * FindCommand looks a name up in the table that Commands holds, and each entry carries its usage
 * text and a handler taking the client and its words. Handlers return 0 on success, 1 on a failure
 * and 2 on bad usage. The Client carries state from one command to the next: a successful dial or
 * ready stores the call id there, and a later ncc puts it in its control block, so the call has to
 * come first.
 */
#include "commands.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "requests.h"
#include "vlcore/memory.h"
#include "vlcore/network.h"

namespace xpcnet {
namespace {

// The dial request's payload (function codes 1, 11 and 13).
constexpr size_t kDialSize = 676;
constexpr size_t kDialLastHangup = 24;  // seconds after the last session before a hang-up
// The 4-byte flags and call id sit at 2 and 6, off their natural alignment, so fields are copied
// with memcpy rather than through a cast pointer.
constexpr size_t kDialFlags = 2, kDialCallId = 6, kDialNumber = 28, kDialRemote = 156,
                 kDialScript = 540, kDialSpeed = 668;
// The rooms keep each text inside its field: 28 + 128 = 156, where the remote name starts, and 540
// + 128 = 668, where the speed starts.
constexpr size_t kNumberRoom = 128, kRemoteRoom = 256, kScriptRoom = 128;
constexpr uint32_t kProductMode = 0x1;
constexpr uint16_t kMaxParams = 17;

template <class T>
T Get(const std::vector<uint8_t>& bytes, size_t at) {
    T v{};
    // A payload too short for the field yields zero instead of a read past its end.
    if (at + sizeof v <= bytes.size()) std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
}

// A text into its field, cut to leave the terminating NUL; false when it does not fit.
bool PutText(std::vector<uint8_t>& bytes, size_t at, size_t room, const std::string& text) {
    // The terminator is not copied: it is the zero already in the buffer, so the caller must pass
    // a zero-filled one. With a room of 128, 127 characters fit and 128 do not.
    if (text.size() >= room) return false;
    std::memcpy(bytes.data() + at, text.data(), text.size());
    return true;
}

// The call's hang-up time after its last session ended (--last-hangup SECS; 0 at once).
bool LastHangup(std::vector<uint8_t>& p, const std::string& word) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(word.c_str(), &end, 10);
    // An empty word would otherwise pass as 0, since strtoul stops at its terminator. Digits too
    // large for the type give ULONG_MAX, which the range test turns away.
    if (word.empty() || *end != '\0' || v > 32767) return false;
    const auto secs = static_cast<uint16_t>(v);
    std::memcpy(p.data() + kDialLastHangup, &secs, 2);
    return true;
}

int Report(const Outcome& o) {
    std::printf("status=0x%X\n", o.status);
    return o.status == 0 ? 0 : 1;
}

// dial NUMBER [--product] [--remote NAME] [--script FILE]
int Dial(Client& c, const std::vector<std::string>& args) {
    if (args.empty()) return 2;
    std::vector<uint8_t> p(kDialSize, 0);
    uint32_t flags = 0;
    std::string remote, script;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--product") {
            flags |= kProductMode;
        } else if (args[i] == "--remote" && i + 1 < args.size()) {
            remote = args[++i];
        } else if (args[i] == "--script" && i + 1 < args.size()) {
            script = args[++i];
        } else if (args[i] == "--last-hangup" && i + 1 < args.size()) {
            if (!LastHangup(p, args[++i])) return 2;
        } else {
            return 2;
        }
    }
    std::memcpy(p.data() + kDialFlags, &flags, 4);
    if (!PutText(p, kDialNumber, kNumberRoom, args[0]) ||
        !PutText(p, kDialRemote, kRemoteRoom, remote) ||
        !PutText(p, kDialScript, kScriptRoom, script)) {
        std::fprintf(stderr, "xpcnet: dial: a text is too long\n");
        return 2;
    }
    Outcome o;
    if (!RunRequest(c, 1, p, &o)) return Report(o);
    // Only a successful dial replaces the id, so a failed one leaves the earlier call's id for
    // ncc.
    if (o.status == 0) c.call_id = Get<uint32_t>(o.payload, kDialCallId);
    std::printf("status=0x%X callid=%u speed=%u seconds=%.2f\n", o.status,
                Get<uint32_t>(o.payload, kDialCallId), Get<uint32_t>(o.payload, kDialSpeed),
                o.seconds);
    return o.status == 0 ? 0 : 1;
}

// A request of its function code with an empty dial payload: ready (13), hangup (10),
// abort (20).
template <uint16_t kFunction>
int Simple(Client& c, const std::vector<std::string>& args) {
    std::vector<uint8_t> p(kDialSize, 0);
    // ready [--last-hangup SECS]
    if (kFunction == 13 && args.size() == 2 && args[0] == "--last-hangup") {
        // Only the ready instantiation gets here; hangup and abort take no words at all.
        if (!LastHangup(p, args[1])) return 2;
    } else if (!args.empty()) {
        return 2;
    }
    Outcome o;
    RunRequest(c, kFunction, p, &o);
    // A ready completes once a call is up: its id is the call's.
    if (kFunction == 13 && o.status == 0) c.call_id = Get<uint32_t>(o.payload, kDialCallId);
    return Report(o);
}

// params P1,P2,...: the port parameters 1 to n, carried by function 12 as addresses of texts
// of this process (parameter 0 is the port's name).
int Params(Client& c, const std::vector<std::string>& args) {
    if (args.size() != 1) return 2;
    std::vector<std::string> texts = xpchost::SplitList(args[0], ',');
    texts.insert(texts.begin(), c.port_name);
    // The port name counts too, so at most 63 parameters can be given.
    if (texts.size() > 64) return 2;
    std::vector<const char*> pointers;
    pointers.reserve(texts.size());
    // The pointers are taken only after the insert, which moves the strings. From here texts must
    // stay unchanged and alive until the request is done, because the payload carries addresses,
    // not characters.
    for (const std::string& t : texts)
        pointers.push_back(t.c_str());
    const auto count = static_cast<uint16_t>(pointers.size());
    // At least 17 slots are sent, unused ones null: 11 parameters make a count of 12 and leave
    // five empty slots. A count of 20 gets 20 slots.
    const size_t room = kMaxParams > count ? kMaxParams : count;
    std::vector<uint8_t> p(2 + sizeof(const char*) * room, 0);
    std::memcpy(p.data(), &count, 2);
    std::memcpy(p.data() + 2, pointers.data(), sizeof(const char*) * count);
    Outcome o;
    RunRequest(c, 12, p, &o);
    return Report(o);
}

int Status(Client& c, const std::vector<std::string>& args) {
    if (!args.empty()) return 2;
    uint16_t number = 0;
    // GetStatus takes a port number, not the handle the client holds, so the number is read from
    // the port's block; without a block it stays 0.
    if (const uint8_t* core = CorePortBlock(c.port); core != nullptr)
        std::memcpy(&number, core + CORE_PORT_NUMBER, 2);
    uint8_t r[54] = {};
    const uint16_t status = c.driver.GetStatus(number, r);
    auto u32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, r + at, 4);
        return v;
    };
    auto u16 = [&](size_t at) {
        uint16_t v;
        std::memcpy(&v, r + at, 2);
        return v;
    };
    std::printf(
        "status=0x%X port=%s messages=%u/%u bytes=%u/%u speed=%u carrier=%u sessions=%u "
        "errors=%u/%u/%u\n",
        status, c.port_name.c_str(), u32(0), u32(4), u32(8), u32(12), u32(40), u32(44), u16(48),
        u16(24), u16(26), u16(28));
    return status == 0 ? 0 : 1;
}

int Probe(Client& c, const std::vector<std::string>& args) {
    if (!args.empty()) return 2;
    uint32_t h = 0;
    if (CoreHandleAlloc(0, 1, &h) != 0) return 1;
    // Probe gets the handle through a const pointer, so the text is looked up afterwards under the
    // same handle. It is printed whatever the status.
    const uint16_t status = c.driver.Probe(c.port, 0, &h);
    if (const auto* text = static_cast<const char*>(CoreHandleLock(h)); text != nullptr) {
        std::fputs(text, stdout);
        // The length is tested first, as the index of the last character would wrap around on an
        // empty text.
        if (std::strlen(text) != 0 && text[std::strlen(text) - 1] != '\n') std::fputs("\n", stdout);
        CoreHandleUnlock(h);
    }
    CoreHandleFree(h);
    return status == 0 ? 0 : 1;
}

// wait SECS: the client stays set up on its ports that long (less when asked to stop).
int Wait(Client& c, const std::vector<std::string>& args) {
    double s = 0;
    if (args.size() != 1 || !ParseSeconds(args[0], &s)) return 2;
    const double end = Seconds() + s;
    while (Seconds() < end && (c.stop == nullptr || *c.stop == 0)) {
        const double left = end - Seconds();
        // Short slices let a stop request end the wait within about 50 ms; 0.12 seconds is slept
        // as 0.05, 0.05 and roughly 0.02.
        const double slice = left < 0.05 ? left : 0.05;
        timespec ts{0, static_cast<long>(slice * 1e9)};
        nanosleep(&ts, nullptr);
    }
    return 0;
}

}  // namespace

const std::vector<Command>& Commands() {
    // Built on the first call and kept for the life of the program, so the pointers FindCommand
    // returns stay valid and are not the caller's to free.
    static const std::vector<Command> table = {
        {"dial", "dial NUMBER [--product] [--remote NAME] [--script FILE] [--last-hangup SECS]",
         Dial},
        {"ready", "ready [--last-hangup SECS]", Simple<13>},
        {"hangup", "hangup", Simple<10>},
        {"abort", "abort", Simple<20>},
        {"params", "params P1,P2,...", Params},
        {"status", "status", Status},
        {"probe", "probe", Probe},
        {"wait", "wait SECONDS", Wait},
        {"listen", "listen SVC [--echo] [--for SECS]", Listen},
        {"call", "call SVC --remote NAME --send FILE [--for SECS]", Call},
        {"ncc", "ncc CMD [DATA]", Ncc},
        {"chario", "chario --send FILE | --receive N [--to FILE] [--for SECS]", CharIO},
    };
    return table;
}

const Command* FindCommand(const std::string& name) {
    for (const Command& c : Commands())
        if (name == c.name) return &c;
    // Names must match exactly; an unknown one gives null, which the caller has to check.
    return nullptr;
}

}  // namespace xpcnet
