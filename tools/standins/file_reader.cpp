/*
 * Reads byte ranges from one of two sources, chosen once in the constructor: the host's callbacks
 * or a POSIX descriptor. ReadAt and the destructor follow host_ and do nothing while open_ is
 * false.
 */
#include "file_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>

namespace standin {

FileReader::FileReader(const char* path, const PvxCallback* callbacks) {
    if (path == nullptr) return;
    // The host serves the file when its table has open, read and seek.
    if (callbacks != nullptr && callbacks[0] != nullptr && callbacks[1] != nullptr &&
        callbacks[2] != nullptr && callbacks[3] != nullptr && callbacks[4] != nullptr) {
        host_ = true;
        read_ = reinterpret_cast<PvxIfsReadFn>(callbacks[1]);
        close_ = reinterpret_cast<PvxIfsCloseFn>(callbacks[3]);
        seek_ = reinterpret_cast<PvxIfsSeekFn>(callbacks[4]);
        host_handle_ = reinterpret_cast<PvxIfsOpenFn>(callbacks[0])(path, 1, 0);
        // Both 0 and -1 count as a failed open, and such a handle is not closed.
        open_ = host_handle_ != 0 && host_handle_ != -1;
        return;
    }
    fd_ = ::open(path, O_RDONLY | O_CLOEXEC);
    open_ = fd_ >= 0;
}

FileReader::~FileReader() {
    if (!open_) return;
    if (host_)
        close_(host_handle_);
    else
        ::close(fd_);
}

std::vector<uint8_t> FileReader::ReadAt(uint32_t offset, uint32_t count) {
    std::vector<uint8_t> bytes;
    // The seek callback takes a signed 32-bit offset, hence the first limit; the second holds one
    // request to 16 MiB.
    if (!open_ || offset > INT32_MAX || count > (1u << 24)) return bytes;
    bytes.resize(count);
    size_t got = 0;
    if (host_) {
        if (seek_(host_handle_, static_cast<int32_t>(offset), 0) != static_cast<int32_t>(offset)) {
            bytes.clear();
            return bytes;
        }
        while (got < count) {
            int32_t n = read_(host_handle_, bytes.data() + got, static_cast<int32_t>(count - got));
            // A count above what was asked for would carry got past the buffer's end.
            if (n <= 0 || static_cast<size_t>(n) > count - got) break;
            got += static_cast<size_t>(n);
        }
    } else {
        while (got < count) {
            // pread takes its own offset, so this branch needs no seek.
            ssize_t n =
                ::pread(fd_, bytes.data() + got, count - got, static_cast<off_t>(offset + got));
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
    }
    // Cuts off the zeros that resize put beyond the bytes really read.
    bytes.resize(got);
    return bytes;
}

}  // namespace standin
