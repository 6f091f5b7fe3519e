/*
 * Fills a buffer from getrandom and, if that fails, reads the rest from /dev/urandom. The result
 * is true only when all the bytes were filled; after false, part of the buffer may have been
 * written.
 */
#include "platform/random.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>

namespace plat {

bool RandomBytes(void* buffer, size_t size) {
    auto* p = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::getrandom(p + done, size - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (done == size) return true;
    // A system without getrandom still has the device.
    int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // Goes on behind what getrandom delivered; a read may return fewer bytes than asked.
    while (done < size) {
        ssize_t n = ::read(fd, p + done, size - done);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            break;
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return done == size;
}

}  // namespace plat
