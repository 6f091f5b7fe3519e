#include "platform/message_box.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace plat {

int MessageBoxA(void* owner, const char* text, const char* caption, unsigned type) {
    (void)owner;
    (void)type;
    const char* log = std::getenv("VORLIN_UI_LOG");
    if (log == nullptr || log[0] == '\0') return kIdOk;
    std::string line =
        std::string(caption == nullptr ? "" : caption) + " | " + (text == nullptr ? "" : text);
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    line += '\n';
    int fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return kIdOk;
    // One write of the whole line, so that notices of several threads never interleave.
    ssize_t written = ::write(fd, line.data(), line.size());
    (void)written;
    ::close(fd);
    return kIdOk;
}

}  // namespace plat
