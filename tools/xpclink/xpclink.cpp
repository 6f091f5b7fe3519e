// xpclink: moves a file over an X.PC link, with this process as the driver's device owner and
// poller.
//
//   xpclink --port COM1 (--originate|--answer) (--send FILE|--receive FILE) [--enh-off]
//           [--timeout SECONDS] [--idle SECONDS]
//
// The port's parameters come from vorlin.ini: "XPC_PORTS=COM1" and "XPC_PORT_COM1=" the port
// parameters 1 to 11 as comma-separated decimal texts. The link comes up through device
// function 2 (the originator is the calling end); user channel 1 is set up by a call with call
// data from the originator, a listen, the call data read and an accept; the file goes over,
// and the sender clears the channel once every frame is acknowledged. The last line printed
// is "bytes=N seconds=S retransmissions=R crc=C" (the receiver times its first to its last
// data byte). With --idle, the link stays up and idle for that long once the channel is
// connected, and "idle cpu=P%" tells the processor time this process took meanwhile. Exit
// status 0 when the file went over, 1 on a failure, 2 on bad usage.
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "daemon/daemon.h"
#include "driver.h"
#include "include/vlxpc.h"
#include "line/line.h"
#include "link/link.h"
#include "vlcore/task.h"

namespace {

using namespace xpc;

constexpr uint16_t kUser = 1;
const char kCallData[] = "XPCLINK 1";

bool g_enh_off = false;

int32_t Settings_(const char* name) {
    if (g_enh_off && std::strcmp(name, "XPC_ENH_FORMAT_OFF") == 0) return 1;
    return CoreIniNumber(name);
}

double Seconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

struct Host {
    uint32_t port = 0;
    double deadline = 0;

    // Runs a device function on the user channel (the port is entered around it).
    uint16_t Fn(uint16_t function, uint16_t user, uint16_t length = 0, void* data = nullptr,
                uint16_t param1 = 0, DeviceRequest* out = nullptr) {
        uint16_t status = Enter_Port(port, true);
        if (status == 0) {
            DeviceRequest& r = Proc().port->request;
            r.user = user;
            r.length = length;
            r.param1 = param1;
            r.count = 0;
            Proc().request_data = static_cast<uint8_t*>(data);
            status = Do_DevFct(function);
            if (out != nullptr) *out = r;
            Proc().request_data = nullptr;
        }
        Leave_Port();
        return status;
    }

    uint16_t UserState() {
        DeviceRequest r{};
        Fn(15, kUser, 0, nullptr, 0, &r);
        return r.result[0];
    }

    // Polls once and sleeps to the next tick.
    bool Poll() {
        XPC_Poll(port);
        ::usleep(10000);
        return Seconds() < deadline;
    }

    uint16_t ChannelState(bool* exists) {
        *exists = false;
        uint16_t state = 0;
        if (Enter_Port(port, true) == 0) {
            for (uint16_t i = 1; i < 1024; ++i) {
                Channel* c = ChannelOf(i);
                if (c != nullptr && (c->state != 0 || c->xmt.first != 0)) {
                    *exists = true;
                    state = c->state;
                    break;
                }
            }
        }
        Leave_Port();
        return state;
    }
};

bool SetOptions(Host& h) {
    uint8_t options[8] = {};
    bool enh = false;
    if (Enter_Port(h.port, true) == 0) enh = Enhanced();
    Leave_Port();
    const uint16_t max = enh ? 2048 : 255;
    std::memcpy(options + 2, &max, 2);
    options[4] = 0x01;  // window 15
    return h.Fn(28, kUser, sizeof options, options) == 0;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: xpclink --port COMn (--originate|--answer) (--send FILE|--receive FILE) "
                 "[--enh-off] [--timeout SECONDS] [--idle SECONDS]\n");
    return 2;
}

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    for (;;) {
        const size_t comma = text.find(',', at);
        out.push_back(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::string port_name, send_file, receive_file;
    int originate = -1;
    double timeout = 900;
    double idle = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has = i + 1 < argc;
        if (arg == "--port" && has)
            port_name = argv[++i];
        else if (arg == "--originate")
            originate = 1;
        else if (arg == "--answer")
            originate = 0;
        else if (arg == "--send" && has)
            send_file = argv[++i];
        else if (arg == "--receive" && has)
            receive_file = argv[++i];
        else if (arg == "--enh-off")
            g_enh_off = true;
        else if (arg == "--timeout" && has)
            timeout = std::atof(argv[++i]);
        else if (arg == "--idle" && has)
            idle = std::atof(argv[++i]);
        else
            return Usage();
    }
    if (port_name.empty() || originate < 0 || send_file.empty() == receive_file.empty())
        return Usage();

    // The port must be configured.
    char ports[256] = {};
    CoreIniText("XPC_PORTS", ports, sizeof ports - 1);
    bool listed = false;
    for (const std::string& p : Split(ports))
        listed = listed || p == port_name;
    char key[64];
    std::snprintf(key, sizeof key, "XPC_PORT_%s", port_name.c_str());
    char value[512] = {};
    if (!listed || CoreIniText(key, value, sizeof value - 1) == 0) {
        std::fprintf(stderr, "xpclink: %s is not configured (XPC_PORTS, %s in vorlin.ini)\n",
                     port_name.c_str(), key);
        return 1;
    }
    std::vector<std::string> texts = Split(value);
    texts.insert(texts.begin(), port_name);
    if (texts.size() > 64) texts.resize(64);
    std::vector<const char*> params;
    for (const std::string& t : texts)
        params.push_back(t.c_str());

    FILE* in = nullptr;
    FILE* out = nullptr;
    if (!send_file.empty() && (in = std::fopen(send_file.c_str(), "rb")) == nullptr) {
        std::fprintf(stderr, "xpclink: cannot read %s\n", send_file.c_str());
        return 1;
    }
    if (!receive_file.empty() && (out = std::fopen(receive_file.c_str(), "wb")) == nullptr) {
        std::fprintf(stderr, "xpclink: cannot write %s\n", receive_file.c_str());
        if (in != nullptr) std::fclose(in);
        return 1;
    }

    Proc().ini_number = Settings_;
    Host h;
    h.deadline = Seconds() + timeout;
    uint16_t status = XPC_Init(0, 0, port_name.c_str(), 0, 0, "vlxpc.so",
                               static_cast<uint16_t>(params.size()), params.data(), &h.port);
    if (status != 0) {
        std::fprintf(stderr, "xpclink: XPC_Init gives 0x%X\n", status);
        return 1;
    }
    // This process owns the device and polls the port itself.
    XPC_RegisterDaemon(static_cast<uint32_t>(::getpid()), kDaemonPollsItself);
    status = XPC_ProcessInit(h.port, 1);
    int result = 1;
    const char* failure = nullptr;
    uint64_t bytes = 0;
    double first = 0, last = 0;
    if (status == 0 && Enter_Port(h.port, true) == 0) {
        // User channel 1 is this host's own: the sessions the poll runs keep off it.
        Proc().port->channel_map[kUser] = 1;
        Proc().port->calling_end = originate != 0 ? 1 : 0;
        status = Comm_Open();
        if (status == 0) {
            Proc().port->request.user = 0;
            Do_DevFct(5);
            status = Do_DevFct(2);
        }
    }
    Leave_Port();
    if (status != 0) failure = "the line cannot be opened";
    // The link comes up.
    while (failure == nullptr) {
        DeviceRequest r{};
        h.Fn(15, 0, 0, nullptr, 0, &r);
        if (r.pkt_ready != 0) break;
        if (!h.Poll()) failure = "no link";
    }
    // User channel 1.
    if (failure == nullptr && originate != 0) {
        char data[64];
        std::memcpy(data, kCallData, sizeof kCallData);
        if (h.Fn(20, kUser, sizeof kCallData, data) != 0) failure = "the call is refused";
        while (failure == nullptr && h.UserState() != 2) {
            if (h.UserState() == 8 || !h.Poll()) failure = "the call is not accepted";
        }
        if (failure == nullptr) {
            char accept[64];
            h.Fn(24, kUser, sizeof accept, accept);
            if (!SetOptions(h)) failure = "the options are refused";
        }
    } else if (failure == nullptr) {
        if (h.Fn(22, kUser) != 0) failure = "the listen is refused";
        while (failure == nullptr && h.UserState() != 6) {
            if (!h.Poll()) failure = "no call";
        }
        if (failure == nullptr) {
            char data[64] = {};
            DeviceRequest r{};
            h.Fn(24, kUser, sizeof data, data, 0, &r);
            if (r.count != sizeof kCallData || std::memcmp(data, kCallData, sizeof kCallData) != 0)
                failure = "the call data is not ours";
            else if (!SetOptions(h) || h.Fn(23, kUser) != 0)
                failure = "the accept is refused";
        }
    }
    while (failure == nullptr && h.UserState() != 3) {
        if (!h.Poll()) failure = "the channel does not connect";
    }
    // An idle link, measured.
    if (failure == nullptr && idle > 0) {
        auto cpu = [] {
            rusage u{};
            getrusage(RUSAGE_SELF, &u);
            return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                   static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
        };
        const double start = Seconds(), start_cpu = cpu();
        while (Seconds() - start < idle && h.Poll()) {
        }
        std::printf("idle cpu=%.2f%%\n", 100.0 * (cpu() - start_cpu) / (Seconds() - start));
        std::fflush(stdout);
    }
    // The file.
    std::vector<uint8_t> buf(8192);
    if (failure == nullptr && in != nullptr) {
        size_t have = 0, at = 0;
        bool eof = false;
        first = Seconds();
        while (failure == nullptr) {
            if (at == have && !eof) {
                have = std::fread(buf.data(), 1, buf.size(), in);
                at = 0;
                eof = have == 0;
            }
            if (at < have) {
                DeviceRequest r{};
                h.Fn(17, kUser, static_cast<uint16_t>(have - at), buf.data() + at, 0, &r);
                at += r.count;
                bytes += r.count;
            }
            if (eof) {
                DeviceRequest r{};
                h.Fn(15, kUser, 0, nullptr, 0, &r);
                if (r.count == 0) break;  // every frame acknowledged
            }
            if (h.UserState() != 3)
                failure = "the channel was reset";
            else if (!h.Poll())
                failure = "timed out sending";
        }
        last = Seconds();
        if (failure == nullptr) {
            h.Fn(21, kUser);
            bool exists = true;
            while (h.Poll()) {
                h.ChannelState(&exists);
                if (!exists) break;
            }
            if (exists) failure = "the clear is not confirmed";
        }
    } else if (failure == nullptr) {
        bool cleared = false;
        while (failure == nullptr && !cleared) {
            DeviceRequest r{};
            const uint16_t s =
                h.Fn(16, kUser, static_cast<uint16_t>(buf.size()), buf.data(), 0, &r);
            if (s == 0 && r.count > 0) {
                if (bytes == 0) first = Seconds();
                last = Seconds();
                bytes += r.count;
                if (std::fwrite(buf.data(), 1, r.count, out) != r.count)
                    failure = "cannot write the file";
                continue;
            }
            const uint16_t state = h.UserState();
            if (state == 8 || state == 0)
                cleared = true;
            else if (!h.Poll())
                failure = "timed out receiving";
        }
        // Answer the clear and see the confirmation acknowledged.
        const double grace = Seconds() + 5;
        bool exists = true;
        while (failure == nullptr && Seconds() < grace && h.Poll()) {
            h.ChannelState(&exists);
            if (!exists) break;
        }
    }
    // Let the last acknowledgements go out.
    for (int i = 0; i < 50; ++i)
        h.Poll();
    uint8_t record[54] = {};
    uint16_t number = 0;
    if (Enter_Port(h.port, true) == 0) number = Proc().port->port_number;
    Leave_Port();
    XPC_GetStatus(number, record);
    uint16_t retrans = 0, crc = 0;
    std::memcpy(&crc, record + 26, 2);
    std::memcpy(&retrans, record + 28, 2);
    XPC_ProcessInit(h.port, 0);
    XPC_Terminate(h.port);
    DetachProcess();
    if (in != nullptr) std::fclose(in);
    if (out != nullptr && std::fclose(out) != 0 && failure == nullptr)
        failure = "cannot write the file";
    if (failure != nullptr) {
        std::fprintf(stderr, "xpclink: %s\n", failure);
    } else {
        result = 0;
    }
    std::printf("bytes=%llu seconds=%.3f retransmissions=%u crc=%u\n",
                static_cast<unsigned long long>(bytes), last - first, retrans, crc);
    return result;
}
