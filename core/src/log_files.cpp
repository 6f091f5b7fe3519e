/*
 * Writes the log, the status lines, the statistics and the billing records into the log directory.
 * Log lines and billing records are only ever appended, while the status and statistics files are
 * read, edited and written back whole under a file lock, because several processes share them. The
 * exported calls turn string numbers and arguments into text and pass it to LogLine or
 * SetStatusLine. One mutex guards the title, the status flag and the writing of log lines within
 * the process. A status line stays in its file until TermStatusLine takes it out or another
 * process finds its owner dead.
 */
#include "log_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include "bytes.h"
#include "clock.h"
#include "environment.h"
#include "format.h"
#include "string_table.h"
#include "text_util.h"
#include "timedate_value.h"
#include "vlcore/status.h"
#include "vlcore/task.h"

namespace vlcore {
namespace {

std::mutex g_mutex;
std::string g_title;
// Set once this process has written a status line, so that TermStatusLine leaves the file alone in
// a process that never had one.
bool g_has_status = false;

std::string LogFile(const char* name) {
    return Env().log_dir + "/" + name;
}

// The flags must bring the access mode. A missing file is created for its owner only, a symbolic
// link in its place makes the open fail, and programs started by the process do not inherit the
// descriptor.
int OpenLogFile(const std::string& path, int flags) {
    return ::open(path.c_str(), flags | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // A write may take only part of the bytes, so the loop goes on from where it stopped. An
        // interrupted call is repeated, and a result of 0 counts as failure, which keeps the loop
        // from running forever.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    ::lseek(fd, 0, SEEK_SET);
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

// Rewrites a small shared text file under its lock.
template <typename Edit>
void EditFile(const std::string& path, Edit edit) {
    int fd = OpenLogFile(path, O_RDWR);
    if (fd < 0) return;
    // Waits for the lock and holds it from the read to the end of the write, so no other edit
    // falls in between. Each call opens the file anew, so the lock also keeps threads of one
    // process apart.
    if (::flock(fd, LOCK_EX) == 0) {
        // The new text is complete before the file is cut to nothing. The file is rewritten in
        // place, not replaced, so that those waiting for the lock wait on the same file.
        std::string text = edit(ReadAll(fd));
        if (::ftruncate(fd, 0) == 0) {
            ::lseek(fd, 0, SEEK_SET);
            WriteAll(fd, text);
        }
        ::flock(fd, LOCK_UN);
    }
    ::close(fd);
}

// The stamp ends in a space and takes 10 + 1 + 8 + 1 = 20 characters with a four-digit year.
std::string Stamp() {
    LocalParts p = ToLocal(NowTicks());
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d ", p.year, p.month, p.day,
                  p.hour, p.minute, p.second);
    return text;
}

bool Alive(long pid) {
    // Signal 0 only asks whether the process exists. An error other than ESRCH, such as a lack of
    // permission, still means that it does. Zero and negative numbers are kept out because kill
    // takes them for process groups.
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH);
}

// A null line only removes this process's entry. Callers hold the mutex.
void WriteStatus(const std::string* line) {
    const long self = static_cast<long>(::getpid());
    EditFile(LogFile("status.txt"), [&](const std::string& old) {
        std::istringstream in(old);
        std::string l, out;
        while (std::getline(in, l)) {
            // The number at the start of a line names its process: "4711 Router: idle" gives 4711.
            // A line without one gives 0, counts as dead and is dropped.
            long pid = std::strtol(l.c_str(), nullptr, 10);
            if (pid == self || !Alive(pid)) continue;  // ours is written anew; the dead go
            out += l + "\n";
        }
        if (line != nullptr) out += std::to_string(self) + " " + *line + "\n";
        return out;
    });
}

}  // namespace

// Splits the text at line ends and gives each line the same stamp: "a\r\nb" becomes two stamped
// lines without the carriage return.
void LogLine(const std::string& text) {
    std::string lines;
    const std::string stamp = Stamp();
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines += stamp + line + "\n";
    }
    // An empty text yields no lines above, yet still leaves a stamp in the log.
    if (lines.empty()) lines = stamp + "\n";
    std::lock_guard<std::mutex> lock(g_mutex);
    // Appending puts each write at the file's current end, even when other processes have written
    // since the open.
    int fd = OpenLogFile(LogFile("vorlin.log"), O_WRONLY | O_APPEND);
    if (fd >= 0) {
        WriteAll(fd, lines);
        ::close(fd);
    }
    if (Env().console) WriteAll(2, lines);
}

void SetTaskTitle(const std::string& title) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_title = title;
}

void SetStatusLine(const std::string& text) {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::string line = g_title.empty() ? text : g_title + ": " + text;
    // The status file has one line per process, so a line break inside the text would be read back
    // as another process's entry.
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    g_has_status = true;
    WriteStatus(&line);
}

void TermStatusLine() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_has_status) return;
    g_has_status = false;
    WriteStatus(nullptr);
}

}  // namespace vlcore

using namespace vlcore;

namespace {

std::string Message(uint32_t string_id, uint32_t status32, va_list args) {
    const auto status = static_cast<CoreStatus>(status32);
    // A number over 16 bits is no string number; cutting it down would pick an unrelated string.
    // It gives an empty text, as an unknown number does.
    const char* text = string_id > 0xFFFF ? nullptr : StringText(static_cast<uint16_t>(string_id));
    std::string message = FormatArgs(text == nullptr ? "" : text, args);
    if (CORE_STATUS_CODE(status) != 0) {
        char error[256];
        CoreErrorText(status, error, sizeof error);
        // The error follows a colon after the message, or stands alone when the message is empty.
        message += message.empty() ? error : std::string(": ") + error;
    }
    return message;
}

}  // namespace

VLCORE_API void CoreLogMessage(uint32_t string_id, uint32_t status, ...) {
    va_list args;
    va_start(args, status);
    std::string message = Message(string_id, status, args);
    va_end(args);
    LogLine(message);
}

VLCORE_API void CoreLogDbMessage(uint32_t string_id, uint32_t status, ...) {
    va_list args;
    va_start(args, status);
    std::string message = Message(string_id, status, args);
    va_end(args);
    LogLine(message);
}

VLCORE_API void CoreLogStatLine(uint16_t string_id, uint16_t reserved1, uint16_t reserved2,
                                int32_t value) {
    (void)reserved1;
    (void)reserved2;
    const char* text = StringText(string_id);
    // The string must hold a format for one integer; without a string the bare number is logged.
    LogLine(Format(text == nullptr ? "%d" : text, value));
}

VLCORE_API void CoreDebugPrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatArgs(format, args);
    va_end(args);
    // LogLine ends its lines itself, so "x\n\n" would otherwise leave an extra stamp with nothing
    // behind it.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    LogLine(text);
}

VLCORE_API void CoreLogText(uint16_t reserved1, uint16_t reserved2, uint16_t reserved3,
                            const char* text) {
    (void)reserved1;
    (void)reserved2;
    (void)reserved3;
    LogLine(text == nullptr ? "" : std::string(text, BoundedLength(text, 0xFFFF)));
}

VLCORE_API void CoreSetTaskTitle(const char* title) {
    SetTaskTitle(title == nullptr ? "" : std::string(title, BoundedLength(title, 256)));
}

VLCORE_API void CoreSetStatusText(uint32_t string_id, ...) {
    va_list args;
    va_start(args, string_id);
    const char* text = string_id > 0xFFFF ? nullptr : StringText(static_cast<uint16_t>(string_id));
    std::string line = FormatArgs(text == nullptr ? "" : text, args);
    va_end(args);
    SetStatusLine(line);
}

// Sets one statistic, named facility.name: type 0 reads a 32-bit number, type 1 a text of at most
// 256 bytes.
VLCORE_API CoreStatus CoreStatUpdate(const char* facility, const char* name, uint16_t flags,
                                     uint16_t type, const void* value) {
    (void)flags;
    if (facility == nullptr || name == nullptr || value == nullptr) return CORE_ERR_BAD_ARGUMENT;
    std::string key = std::string(facility, BoundedLength(facility, 64)) + "." +
                      std::string(name, BoundedLength(name, 128));
    std::string text;
    if (type == 0) {
        text = std::to_string(Get32(value));
    } else if (type == 1) {
        const auto* s = static_cast<const char*>(value);
        text.assign(s, BoundedLength(s, 256));
    } else {
        return CORE_ERR_BAD_ARGUMENT;
    }
    // The file is split at line ends and searched by "key = ", so neither character may stay in
    // the key: "a=b" is kept as "a_b".
    for (char& c : key)
        if (c == '\n' || c == '=') c = '_';
    for (char& c : text)
        if (c == '\n') c = ' ';
    EditFile(LogFile("stats.txt"), [&](const std::string& old) {
        std::istringstream in(old);
        std::string l, out;
        bool replaced = false;
        // With the separator in the prefix, "Mail.Sent" does not match a line for
        // "Mail.SentTotal".
        const std::string prefix = key + " = ";
        while (std::getline(in, l)) {
            if (l.compare(0, prefix.size(), prefix) == 0) {
                // The first line of the key takes the new value in its old place, and later lines
                // of the same key are dropped.
                if (replaced) continue;
                l = prefix + text;
                replaced = true;
            }
            out += l + "\n";
        }
        if (!replaced) out += prefix + text + "\n";
        return out;
    });
    return CORE_NOERROR;
}

VLCORE_API CoreStatus CoreBillingWrite(uint16_t billing_class, uint16_t record_type, uint16_t size,
                                       const void* record, uint16_t flags) {
    (void)billing_class;
    (void)record_type;
    (void)flags;
    if (record == nullptr && size != 0) return CORE_ERR_BAD_ARGUMENT;
    std::string bytes;
    // The length counts the record without these 4 bytes, so a 10-byte record takes 14 in the file
    // and a reader can step from one to the next.
    Append32(bytes, size);
    bytes.append(static_cast<const char*>(record), size);
    int fd = OpenLogFile(LogFile("billing.bin"), O_WRONLY | O_APPEND);
    if (fd < 0) return CORE_ERR_FILE;
    bool ok = WriteAll(fd, bytes);
    ::close(fd);
    return ok ? CORE_NOERROR : CORE_ERR_FILE;
}
