// Where this machine sits on the IPX network, and the start and end of socket use.
#include <arpa/inet.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string_view>

#include "ipx_internal.h"

namespace plat::ipx {
namespace {

constexpr const char* kDefaultSegment = "127.255.255.255:213";

// Kept per thread, so a failure in one thread does not overwrite the error another is about to
// read. Success does not clear it.
thread_local int t_last_error = 0;

// Guards both the start count and the settings, which are meaningful while the count is above
// zero.
std::mutex g_start_mutex;
int g_start_count = 0;
Settings g_settings;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Exactly digits hex digits into digits / 2 bytes.
bool ParseHexBytes(std::string_view text, uint8_t* out, size_t digits) {
    if (text.size() != digits) return false;
    for (size_t i = 0; i < digits; i += 2) {
        int hi = HexDigit(text[i]);
        int lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        // The first digit of a pair is the high half: 'A' and '7' give 10 << 4 | 7 = 0xA7.
        out[i / 2] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return true;
}

bool ParseSegment(std::string_view text, Settings* s) {
    size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) return false;
    std::string host(text.substr(0, colon));
    in_addr address{};
    if (::inet_pton(AF_INET, host.c_str(), &address) != 1) return false;
    unsigned long port = 0;
    for (char c : text.substr(colon + 1)) {
        if (c < '0' || c > '9') return false;
        port = port * 10 + static_cast<unsigned long>(c - '0');
        // Checked after each digit, so a long run of digits is refused before port can overflow:
        // "65536" fails on its last digit.
        if (port > 65535) return false;
    }
    if (port == 0) return false;
    // inet_pton stores network byte order, so bytes[0] is the first number of the dotted address
    // on any machine.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&address.s_addr);
    for (size_t i = 0; i < 4; ++i)
        s->segment_address[i] = bytes[i];
    s->segment_port = static_cast<uint16_t>(port);
    return true;
}

bool ParseNet(std::string_view text, Net* net) {
    // A bare "0x" is too short to lose its prefix and then fails on the 'x', which is no hex
    // digit.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    if (text.empty() || text.size() > 8) return false;
    // Short numbers are filled with zeros on the left: "0x1F" becomes "0000001F", stored as 00 00
    // 00 1F.
    std::string padded(8 - text.size(), '0');
    padded += text;
    return ParseHexBytes(padded, net->data(), 8);
}

bool ParseNode(std::string_view text, Node* node) {
    if (!ParseHexBytes(text, node->data(), 12)) return false;
    const Node zero{};
    // All zeros and the broadcast node are refused, as neither names a single machine.
    return *node != zero && *node != kBroadcastNode;
}

std::string FirstLine(const char* path) {
    // A file that cannot be opened yields an empty line, which MachineNode takes as the sign to
    // try its next source.
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t'))
        line.pop_back();
    return line;
}

}  // namespace

Node MachineNode() {
    std::string id = FirstLine("/etc/machine-id");
    if (id.empty()) id = FirstLine("/var/lib/dbus/machine-id");
    if (id.empty()) {
        char host[256] = {};
        // The last byte of host is held back and stays zero, so the name is terminated even if it
        // was cut.
        if (::gethostname(host, sizeof host - 1) == 0) id = host;
    }
    // The machine id itself is not put on the network: only a hash of it, kept to this use.
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (char c : std::string("vorlin-ipx-node:") + id) {
        // The cast keeps characters above 127 from being sign-extended over the upper bits of the
        // hash.
        hash ^= static_cast<uint8_t>(c);
        hash *= 0x100000001b3ULL;
    }
    Node node{};
    // Takes the low six bytes of the hash, lowest first.
    for (size_t i = 0; i < node.size(); ++i)
        node[i] = static_cast<uint8_t>(hash >> (8 * i));
    // Locally administered (bit 1), not a group address (bit 0).
    node[0] = static_cast<uint8_t>((node[0] & 0xFC) | 0x02);
    return node;
}

bool ReadSettings(Settings* settings, std::string* problem) {
    // Filled in a local copy, so the caller's settings stay untouched when a later variable fails
    // to parse.
    Settings s;
    const char* segment = std::getenv("VORLIN_IPX_SEGMENT");
    if (segment == nullptr || *segment == '\0') segment = kDefaultSegment;
    if (!ParseSegment(segment, &s)) {
        *problem = "VORLIN_IPX_SEGMENT is not an IPv4 address and port: " + std::string(segment);
        return false;
    }
    const char* net = std::getenv("VORLIN_IPX_NET");
    if (net != nullptr && *net != '\0' && !ParseNet(net, &s.net)) {
        *problem = "VORLIN_IPX_NET is not up to 8 hexadecimal digits: " + std::string(net);
        return false;
    }
    const char* node = std::getenv("VORLIN_IPX_NODE");
    // An unset or empty variable falls back to the node derived from the machine.
    if (node != nullptr && *node != '\0') {
        if (!ParseNode(node, &s.node)) {
            *problem = "VORLIN_IPX_NODE is not 12 hexadecimal digits of a single node: " +
                       std::string(node);
            return false;
        }
    } else {
        s.node = MachineNode();
    }
    *settings = s;
    return true;
}

int Startup() {
    std::lock_guard<std::mutex> hold(g_start_mutex);
    // The environment is read when the count leaves zero; nested calls share those settings. A
    // failed read leaves the count at zero, so Startup can be tried again.
    if (g_start_count == 0) {
        std::string problem;
        if (!ReadSettings(&g_settings, &problem)) return kWsaSysNotReady;
    }
    ++g_start_count;
    return 0;
}

void Cleanup() {
    std::lock_guard<std::mutex> hold(g_start_mutex);
    // Surplus calls are ignored, so the count cannot go negative and spoil a later Startup.
    if (g_start_count > 0) --g_start_count;
}

int LastError() {
    return t_last_error;
}

namespace detail {

int Fail(int error) {
    t_last_error = error;
    return kSocketError;
}

int FromErrno(int e) {
    switch (e) {
        case EINTR:
            return kWsaEInterrupted;
        case EACCES:
        case EPERM:
            return kWsaEAccess;
        case EINVAL:
            return kWsaEInval;
        case EMFILE:
        case ENFILE:
            return kWsaEMFile;
        case EAGAIN:
            return kWsaEWouldBlock;
        case EBADF:
        case ENOTSOCK:
            return kWsaENotSock;
        case EMSGSIZE:
            return kWsaEMsgSize;
        case EADDRINUSE:
            return kWsaEAddrInUse;
        case EADDRNOTAVAIL:
            return kWsaEAddrNotAvail;
        case ENOBUFS:
        case ENOMEM:
            return kWsaENoBufs;
        default:
            // Errors without a counterpart above are reported as a network that is down.
            return kWsaENetDown;
    }
}

bool StartedSettings(Settings* settings) {
    std::lock_guard<std::mutex> hold(g_start_mutex);
    // The settings are copied under the lock, so the caller's copy is unaffected by a later
    // Cleanup or Startup.
    if (g_start_count == 0) return false;
    *settings = g_settings;
    return true;
}

}  // namespace detail
}  // namespace plat::ipx
