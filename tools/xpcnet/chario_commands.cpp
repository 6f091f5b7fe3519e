// Network control requests and character-mode sessions from the client's side: "ncc" queues a
// control block (function 21), "chario" moves raw bytes on the character-mode session that
// "ncc 1" opened.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "commands.h"
#include "requests.h"
#include "vlcore/network.h"

namespace xpcnet {
namespace {

constexpr uint16_t kControl = 21, kSend = 6, kReceive = 7;
// The control block: command, call id, session id, the data's capacity and length, the data.
constexpr size_t kCommand = 2, kCallId = 4, kSessionId = 8, kCapacity = 16, kDataLength = 18,
                 kData = 20;
constexpr size_t kDataMost = 1024;
constexpr uint16_t kChunk = 2048;
constexpr double kReceiveTimeout = 30;

// Queues one control request; its status, and the session id the block gives back.
uint16_t Control(Client& c, uint16_t command, const std::string& data, uint32_t* session) {
    std::vector<uint8_t> block(kData + (data.size() > 16 ? data.size() : 16), 0);
    const auto capacity = static_cast<uint16_t>(block.size() - kData);
    const auto length = static_cast<uint16_t>(data.size());
    std::memcpy(block.data() + kCommand, &command, 2);
    std::memcpy(block.data() + kCallId, &c.call_id, 4);
    std::memcpy(block.data() + kCapacity, &capacity, 2);
    std::memcpy(block.data() + kDataLength, &length, 2);
    std::memcpy(block.data() + kData, data.data(), data.size());
    Pending p;
    Fields f;
    f.session = command == 1 ? 0 : c.char_session;
    f.length = static_cast<uint16_t>(block.size());
    uint16_t status = 0;
    if (!p.Start(c, kControl, f, block, static_cast<uint16_t>(block.size()), &status))
        return status;
    Outcome o;
    p.Finish(1e9, &o, nullptr);
    *session = 0;
    if (o.payload.size() >= kSessionId + 4) std::memcpy(session, o.payload.data() + kSessionId, 4);
    return o.status;
}

bool OpenCharSession(Client& c, uint16_t* status) {
    if (c.char_session != 0) return true;
    uint32_t session = 0;
    *status = Control(c, 1, "", &session);
    if (*status != 0) return false;
    c.char_session = session;
    return true;
}

}  // namespace

// ncc CMD [DATA]: a network control request with the command and the data text; the call id
// is the one the last dial or ready of this client gave.
int Ncc(Client& c, const std::vector<std::string>& args) {
    if (args.empty() || args.size() > 2) return 2;
    char* end = nullptr;
    const unsigned long command = std::strtoul(args[0].c_str(), &end, 10);
    if (args[0].empty() || *end != '\0' || command > 0xFFFF) return 2;
    const std::string data = args.size() == 2 ? args[1] : std::string();
    if (data.size() > kDataMost) return 2;
    uint32_t session = 0;
    const uint16_t status = Control(c, static_cast<uint16_t>(command), data, &session);
    if (command == 1 && status == 0) c.char_session = session;
    std::printf("status=0x%X session=0x%X\n", status, command == 1 ? session : c.char_session);
    return status == 0 ? 0 : 1;
}

// chario --send FILE | --receive N [--to FILE] [--for SECS]: the file's bytes out on the
// character-mode session, or N bytes in (within the seconds, 30 by default).
int CharIO(Client& c, const std::vector<std::string>& args) {
    std::string send, to;
    long want = -1;
    double seconds = kReceiveTimeout;
    for (size_t i = 0; i < args.size(); ++i) {
        const bool has = i + 1 < args.size();
        if (args[i] == "--send" && has) {
            send = args[++i];
        } else if (args[i] == "--receive" && has) {
            char* end = nullptr;
            want = std::strtol(args[++i].c_str(), &end, 10);
            if (*end != '\0' || want <= 0 || want > 100000000) return 2;
        } else if (args[i] == "--to" && has) {
            to = args[++i];
        } else if (args[i] == "--for" && has && ParseSeconds(args[i + 1], &seconds)) {
            ++i;
        } else {
            return 2;
        }
    }
    if (send.empty() == (want < 0)) return 2;
    uint16_t status = 0;
    if (!OpenCharSession(c, &status)) {
        std::printf("status=0x%X bytes=0\n", status);
        return 1;
    }
    std::vector<uint8_t> data;
    if (!send.empty()) {
        std::ifstream in(send, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "xpcnet: chario: cannot read %s\n", send.c_str());
            return 1;
        }
        data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        size_t at = 0;
        while (status == 0 && at < data.size()) {
            const size_t n = data.size() - at < kChunk ? data.size() - at : kChunk;
            Pending p;
            Fields f;
            f.session = c.char_session;
            f.length = static_cast<uint16_t>(n);
            if (!p.Start(c, kSend, f,
                         std::vector<uint8_t>(data.begin() + at, data.begin() + at + n),
                         static_cast<uint16_t>(n), &status))
                break;
            Outcome o;
            p.Finish(1e9, &o, nullptr);
            status = o.status;
            if (status == 0) at += n;
        }
        std::printf("status=0x%X bytes=%zu\n", status, at);
        return status == 0 ? 0 : 1;
    }
    const double end = Seconds() + seconds;
    std::vector<uint8_t> got;
    bool timed_out = false;
    while (status == 0 && got.size() < static_cast<size_t>(want)) {
        const size_t left = static_cast<size_t>(want) - got.size();
        const auto room = static_cast<uint16_t>(left < kChunk ? left : kChunk);
        Pending p;
        Fields f;
        f.session = c.char_session;
        f.length = room;
        if (!p.Start(c, kReceive, f, {}, room, &status)) break;
        Outcome o;
        if (!p.Finish(end - Seconds(), &o, c.stop)) {
            // Nothing more came in time: the session's close ends the receive.
            timed_out = true;
            CoreNetEnter();
            c.driver.CloseSession(c.port, c.char_session);
            CoreNetLeave();
            c.char_session = 0;
            p.Finish(2, &o);
            break;
        }
        status = o.status;
        const size_t n = o.length <= o.payload.size() ? o.length : o.payload.size();
        got.insert(got.end(), o.payload.begin(), o.payload.begin() + static_cast<long>(n));
    }
    if (!to.empty()) {
        std::ofstream out(to, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(got.data()), static_cast<long>(got.size()));
    }
    std::printf("status=0x%X bytes=%zu%s\n", status, got.size(), timed_out ? " timed-out" : "");
    return status == 0 && !timed_out ? 0 : 1;
}

}  // namespace xpcnet
