// What a port driver reports about its calls: port events and the phone-call records it
// hands over at the end of each call, written to the log as one line.
#include <cstdio>
#include <cstring>
#include <string>

#include "vlcore/network.h"
#include "vlcore/status.h"
#include "vlcore/task.h"
#include "vlcore/timedate.h"

namespace {

template <class T>
T At(const uint8_t* p, uint32_t at) {
    T v{};
    std::memcpy(&v, p + at, sizeof v);
    return v;
}

// A text field of the record, cut at its NUL or its size, with control characters shown as
// "?": a remote's name must not break the log line or make one of its own.
std::string Text(const uint8_t* p, uint32_t at, uint32_t size) {
    const char* t = reinterpret_cast<const char*>(p + at);
    std::string out(t, strnlen(t, size));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return out;
}

std::string Time(const uint8_t* p, uint32_t at) {
    TIMEDATE t{};
    std::memcpy(&t, p + at, sizeof t);
    char text[64] = {};
    uint16_t length = 0;
    if (CoreTimeToText(nullptr, nullptr, &t, text, sizeof text, &length) != CORE_NOERROR)
        return "-";
    return text;
}

}  // namespace

CoreStatus CorePortEvent(uint32_t port, uint16_t event) {
    (void)event;
    return CorePortBlock(port) != nullptr ? CORE_NOERROR : CORE_ERR_NO_SUCH_PORT;
}

CoreStatus CoreLogPhoneCall(uint32_t record) {
    CorePool* pool = nullptr;
    if (CoreNetbfrPool(&pool) != CORE_NOERROR) return CORE_ERR_NO_SUCH_BLOCK;
    const auto* r = static_cast<const uint8_t*>(CorePoolBlockPtr(pool, record));
    if (r == nullptr || CorePoolBlockSize(pool, record) < CORE_PHONE_CALL_SIZE)
        return CORE_ERR_BAD_HANDLE;
    char port[32] = {};
    CorePortName(At<uint32_t>(r, 12), port);
    const std::string number = Text(r, 580, 128);
    const std::string called = Text(r, 68, 256);
    const std::string remote = Text(r, 324, 256);
    char line[1024];
    std::snprintf(line, sizeof line,
                  "Phone call: port %s, %s, number \"%s\", remote \"%s\", cause 0x%X, from %s to "
                  "%s, sessions %u out %u in, bytes %lu sent %lu received, speed %lu (carrier "
                  "%lu), errors %u port %u CRC %u retransmitted",
                  port[0] != '\0' ? port : "?", At<uint32_t>(r, 16) != 0 ? "answered" : "called",
                  number.c_str(), remote.empty() ? called.c_str() : remote.c_str(),
                  At<uint16_t>(r, 24), Time(r, 26).c_str(), Time(r, 34).c_str(),
                  At<uint16_t>(r, 42), At<uint16_t>(r, 44),
                  static_cast<unsigned long>(At<uint32_t>(r, 46)),
                  static_cast<unsigned long>(At<uint32_t>(r, 50)),
                  static_cast<unsigned long>(At<uint32_t>(r, 54)),
                  static_cast<unsigned long>(At<uint32_t>(r, 58)), At<uint16_t>(r, 62),
                  At<uint16_t>(r, 64), At<uint16_t>(r, 66));
    CoreLogText(0, 0, 0, line);
    CorePoolFree(pool, record);
    return CORE_NOERROR;
}
