// A loopback UDP port for a test's own segment, free now and held by a lock named after it:
// a port closed again can be the next one the system gives a test running beside this one,
// so every test that takes a port this way keeps the lock while it uses the port.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/process_lock.h"

namespace testfiles {

// The port, its lock in *held; 0 when no socket can be bound.
inline uint16_t FreePort(std::unique_ptr<plat::ProcessLock>* held) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        const bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0;
        if (fd >= 0) ::close(fd);
        if (!ok) return 0;
        *held = plat::ProcessLock::TryAcquire("test-segment:" + std::to_string(ntohs(a.sin_port)));
        if (*held != nullptr) return ntohs(a.sin_port);
    }
    return 0;
}

}  // namespace testfiles
