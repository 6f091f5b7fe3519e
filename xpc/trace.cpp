// Trace lines, log lines and hex dumps of the driver.
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "driver.h"
#include "vlcore/memory.h"
#include "vlcore/network.h"
#include "vlcore/task.h"

namespace xpc {
namespace {

// The selected port's text as the core registered it, or empty.
const char* PortText() {
    static thread_local char text[32];
    text[0] = '\0';
    if (Proc().port != nullptr && CorePortName(Proc().port->core_port, text) != 0)
        std::snprintf(text, sizeof text, "COM%u", Proc().port->port_number);
    return text;
}

// The daemon's console, once per machine and only with XPC_CONSOLE: the task title from the
// string table, and console events (interrupt, hang-up, quit from the terminal) answered as
// handled, so that closing or interrupting the console does not end the daemon.
void Open_Console() {
    Sds* sds = Proc().sds;
    if (sds == nullptr || (sds->flags & kConsole) == 0 || (sds->flags & kConsoleOpened) != 0 ||
        !IsDeviceOwner())
        return;
    sds->flags |= kConsoleOpened;
    char title[128] = {};
    if (CoreLoadString(nullptr, 0x14E6, title, sizeof title) == 0) return;
    CoreSetTaskTitle(title);
    struct sigaction sa {};
    sa.sa_handler = SIG_IGN;
    for (int sig : {SIGINT, SIGHUP, SIGQUIT})
        sigaction(sig, &sa, nullptr);
    if (isatty(STDERR_FILENO) != 0) {
        char native[128] = {};
        CoreTextToNative(title, CORE_WHOLE, native, sizeof native);
        std::fprintf(stderr, "\033]0;%s\007", native);
    }
}

void ToLog(const char* text) {
    Open_Console();
    char line[300];
    std::snprintf(line, sizeof line, "%s: %s", PortText(), text);
    CoreLogText(0x1314, 0, 0, line);
}

void Emit(const char* text) {
    if (Proc().trace_sink != nullptr) {
        Proc().trace_sink(text);
        return;
    }
    if (Proc().sds != nullptr && (Settings().use_log_file != 0 || Settings().no_xprintf != 0)) {
        ToLog(text);
        return;
    }
    Open_Console();
    timeval tv{};
    gettimeofday(&tv, nullptr);
    tm parts{};
    const time_t secs = tv.tv_sec;
    localtime_r(&secs, &parts);
    std::fprintf(stderr, "%02u:%02u:%02u.%03lu %s: %s\n", parts.tm_hour, parts.tm_min, parts.tm_sec,
                 static_cast<unsigned long>(tv.tv_usec / 1000), PortText(), text);
}

}  // namespace

void Trace(const char* format, ...) {
    char text[277];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    Emit(text);
}

void LogLine(const char* format, ...) {
    char text[276];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    ToLog(text);
}

// A text of the core's string table, or the given one when the table has none.
std::string CoreText(uint16_t id, const char* otherwise) {
    char text[256] = {};
    return CoreLoadString(nullptr, id, text, sizeof text) != 0 ? std::string(text) : otherwise;
}

void HexDump(const void* address, uint32_t length) {
    const auto* p = static_cast<const uint8_t*>(address);
    if (p == nullptr) return;
    static const std::string kLine =
        CoreText(0x1424, "%04x %04x %04x %04x %04x %04x %04x %04x  %06x  %s");
    static const std::string kFolded = CoreText(0x1425, "        ... %d zero bytes left out");
    uint32_t at = 0;
    while (at < length) {
        // A run of all-zero lines that does not reach the end is folded into one line.
        uint32_t zeros = 0;
        while (at + zeros + 16 <= length) {
            bool all = true;
            for (uint32_t i = 0; i < 16; ++i)
                all = all && p[at + zeros + i] == 0;
            if (!all) break;
            zeros += 16;
        }
        bool rest_zero = true;  // the run reaches the end when all that follows is zero too
        for (uint32_t i = at + zeros; i < length && rest_zero; ++i)
            rest_zero = p[i] == 0;
        if (zeros >= 16 && !rest_zero) {
            char folded[96];
            std::snprintf(folded, sizeof folded, kFolded.c_str(), static_cast<int>(zeros));
            Emit(folded);
            at += zeros;
            continue;
        }
        uint8_t b[16] = {};
        const uint32_t n = length - at < 16 ? length - at : 16;
        std::memcpy(b, p + at, n);
        char chars[17];
        for (uint32_t i = 0; i < 16; ++i) {
            const uint8_t c = b[i] & 0x7F;
            chars[i] = i < n ? (c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.') : ' ';
        }
        chars[16] = '\0';
        char line[120];
        std::snprintf(line, sizeof line, kLine.c_str(), b[0] << 8 | b[1], b[2] << 8 | b[3],
                      b[4] << 8 | b[5], b[6] << 8 | b[7], b[8] << 8 | b[9], b[10] << 8 | b[11],
                      b[12] << 8 | b[13], b[14] << 8 | b[15], at, chars);
        Emit(line);
        at += n;
    }
}

}  // namespace xpc
