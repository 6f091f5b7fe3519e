// vlconsole: the server console's side of the core's message queues.
//
//   vlconsole create QUEUE [MAX]           makes the queue
//   vlconsole post QUEUE TEXT [--class N]  puts the text
//   vlconsole post-raw QUEUE HEX [--class N]  puts the bytes given in hexadecimal
//   vlconsole take QUEUE                   prints and removes the messages, one a line
//   vlconsole dump QUEUE                   lists the messages, leaving them
//   vlconsole quit QUEUE                   asks the queue's task to quit
//   vlconsole hold QUEUE [SECONDS]         keeps the queue's lock (as a holder that may die)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vlcore/vlcore.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: vlconsole create QUEUE [MAX] | post QUEUE TEXT [--class N] |\n"
                 "       post-raw QUEUE HEX [--class N] | take QUEUE | dump QUEUE |\n"
                 "       quit QUEUE | hold QUEUE [SECONDS]\n");
    return 64;
}

int Fail(const char* what, CoreStatus status) {
    char text[256];
    CoreErrorText(status, text, sizeof text);
    std::fprintf(stderr, "vlconsole: %s: %s (status %u)\n", what, text, CORE_STATUS_CODE(status));
    return 1;
}

// The length of the UTF-8 character at b (0 when none starts there).
size_t Utf8Length(const unsigned char* b, size_t left) {
    size_t n = b[0] < 0x80           ? 1
               : (b[0] >> 5) == 0x6  ? 2
               : (b[0] >> 4) == 0xE  ? 3
               : (b[0] >> 3) == 0x1E ? 4
                                     : 0;
    if (n == 0 || n > left) return 0;
    for (size_t i = 1; i < n; ++i)
        if ((b[i] & 0xC0) != 0x80) return 0;
    return n;
}

// A message as one line: text as it is (UTF-8 included), other bytes as \xHH; a final NUL
// dropped.
std::string Line(const void* data, uint16_t length) {
    const auto* b = static_cast<const unsigned char*>(data);
    if (length > 0 && b[length - 1] == 0) --length;
    std::string out;
    for (uint16_t i = 0; i < length; ++i) {
        size_t n = Utf8Length(b + i, length - i);
        if (n > 1) {
            out.append(reinterpret_cast<const char*>(b + i), n);
            i = static_cast<uint16_t>(i + n - 1);
        } else if (n == 1 && b[i] >= 0x20 && b[i] != 0x7F && b[i] != '\\') {
            out.push_back(static_cast<char>(b[i]));
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", b[i]);
            out += hex;
        }
    }
    return out;
}

bool Hex(const std::string& text, std::string* bytes) {
    std::string digits;
    for (char c : text)
        if (c != ' ' && c != ':') digits.push_back(c);
    if (digits.size() % 2 != 0) return false;
    for (size_t i = 0; i < digits.size(); i += 2) {
        char* end = nullptr;
        std::string pair = digits.substr(i, 2);
        long v = std::strtol(pair.c_str(), &end, 16);
        if (*end != '\0') return false;
        bytes->push_back(static_cast<char>(v));
    }
    return true;
}

struct Open {
    CoreHandle queue = 0;
    CoreStatus status = 0;
    explicit Open(const char* name) { status = CoreQueueOpen(name, 0, &queue); }
    ~Open() {
        if (queue != 0) CoreQueueClose(queue, 0);
    }
};

int Put(const char* name, const std::string& bytes, uint16_t put_class) {
    if (bytes.size() > 0xFFFF) return Fail("message too long", CORE_ERR_TOO_LARGE);
    Open q(name);
    if (q.status != 0) return Fail(name, q.status);
    CoreStatus s =
        CoreQueuePut(q.queue, put_class, bytes.data(), static_cast<uint16_t>(bytes.size()), 0);
    return s == 0 ? 0 : Fail(name, s);
}

CoreStatus DumpOne(const void* message, uint16_t length, uint16_t put_class, void*) {
    std::printf("class %u length %u: %s\n", put_class, length, Line(message, length).c_str());
    return 0;
}

int Command(int argc, char** argv) {
    const std::string cmd = argv[1];
    const char* queue = argv[2];
    uint16_t put_class = 0;
    std::vector<std::string> rest;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--class") == 0 && i + 1 < argc)
            put_class = static_cast<uint16_t>(std::strtoul(argv[++i], nullptr, 0));
        else
            rest.emplace_back(argv[i]);
    }
    if (cmd == "create") {
        uint16_t max =
            rest.empty() ? 0 : static_cast<uint16_t>(std::strtoul(rest[0].c_str(), nullptr, 0));
        CoreStatus s = CoreQueueCreate(queue, max, 0);
        return s == 0 || s == CORE_ERR_QUEUE_EXISTS ? 0 : Fail(queue, s);
    }
    if (cmd == "post") {
        if (rest.size() != 1) return Usage();
        return Put(queue, rest[0], put_class);
    }
    if (cmd == "post-raw") {
        std::string bytes;
        if (rest.size() != 1 || !Hex(rest[0], &bytes)) return Usage();
        return Put(queue, bytes, put_class);
    }
    Open q(queue);
    if (q.status != 0) return Fail(queue, q.status);
    if (cmd == "take") {
        std::vector<char> buffer(65535);
        for (;;) {
            uint16_t length = 0;
            CoreStatus s = CoreQueueGet(q.queue, buffer.data(), 65535, 0, 0, &length);
            if (s == CORE_ERR_QUEUE_EMPTY) return 0;
            if (s != 0) return Fail(queue, s);
            std::printf("%s\n", Line(buffer.data(), length).c_str());
        }
    }
    if (cmd == "dump") {
        CoreStatus s = CoreQueueScan(q.queue, nullptr, 0, 0, DumpOne, nullptr, nullptr);
        return s == 0 || s == CORE_ERR_QUEUE_EMPTY ? 0 : Fail(queue, s);
    }
    if (cmd == "quit") {
        CoreStatus s = CoreQueueSetQuit(q.queue);
        return s == 0 ? 0 : Fail(queue, s);
    }
    if (cmd == "hold") {
        long seconds = rest.empty() ? 3600 : std::strtol(rest[0].c_str(), nullptr, 10);
        if (seconds < 0) seconds = 0;
        auto held = [](void*) {
            std::printf("holding\n");
            std::fflush(stdout);
        };
        CoreStatus s = CoreQueueHold(q.queue, static_cast<uint32_t>(seconds) * 1000, held, nullptr);
        return s == 0 ? 0 : Fail(queue, s);
    }
    return Usage();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    CoreStatus s = CoreInit(argc, argv);
    if (s != 0) return Fail("cannot start the core library", s);
    int result = Command(argc, argv);
    CoreTerm();
    return result;
}
