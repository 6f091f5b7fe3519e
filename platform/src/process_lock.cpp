#include "platform/process_lock.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace plat {
namespace {

// A name in the abstract socket namespace: bound by one socket at a time, released when that
// socket closes, which the kernel does for a process that dies.
constexpr char kPrefix[] = "vorlin-lock:";

}  // namespace

std::unique_ptr<ProcessLock> ProcessLock::TryAcquire(const std::string& name, Failure* failure) {
    Failure ignored;
    Failure& why = failure != nullptr ? *failure : ignored;
    why = Failure::Unusable;
    if (name.empty() || name.size() > kMaxName) return nullptr;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    static_assert(1 + sizeof kPrefix - 1 + kMaxName <= sizeof address.sun_path);
    // The first byte stays 0: that marks the abstract namespace, where a name is its bytes
    // as the length gives them, without a terminating NUL.
    const std::string full = kPrefix + name;
    std::copy(full.begin(), full.end(), address.sun_path + 1);
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + full.size());
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        if (errno == EADDRINUSE) why = Failure::Held;
        ::close(fd);
        return nullptr;
    }
    why = Failure::None;
    return std::unique_ptr<ProcessLock>(new ProcessLock(fd));
}

ProcessLock::~ProcessLock() {
    ::close(fd_);
}

}  // namespace plat
