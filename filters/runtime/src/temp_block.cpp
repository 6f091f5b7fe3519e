// Reads and writes of the streamed intermediate (handle 999): they run on the converter
// thread and hand the data over to the host in turns.
#include <algorithm>
#include <cstring>

#include "block_stream_state.h"
#include "files_internal.h"

namespace pvx::detail {

// "From" runs: every write goes to the host as one or more blocks, none larger than the
// host's block, each handed over as soon as it is full or the write ends.
int32_t TempBlockWrite(const void* buffer, int32_t count) {
    TempBlockStream& s = BlockState();
    if (!s.started || s.direction != Direction::From || s.out_block == nullptr) return -1;
    // An empty write hands nothing over: an empty block would tell the host the data ended.
    if (count <= 0) return count < 0 ? -1 : 0;
    const auto* p = static_cast<const uint8_t*>(buffer);
    int32_t left = count;
    while (left > 0) {
        // The host may offer a block of another size at every call.
        int32_t take = std::min(left, s.out_size);
        std::memcpy(s.out_block, p, static_cast<size_t>(take));
        s.count = take;
        p += take;
        left -= take;
        HandToHost();
    }
    return count;
}

// "To" runs: bytes of the host's current block; when it is used up the host is asked for the
// next. A block of length 0 ends the input for good.
int32_t TempBlockRead(void* buffer, int32_t count) {
    TempBlockStream& s = BlockState();
    if (!s.started || s.direction != Direction::To) return -1;
    if (count <= 0) return 0;
    for (;;) {
        if (s.input_ended) return 0;
        if (s.in_length == 0) {
            s.input_ended = true;
            return 0;
        }
        if (s.in_pos < s.in_length) break;
        HandToHost();
    }
    int32_t n = std::min(count, s.in_length - s.in_pos);
    std::memcpy(buffer, s.in_block + s.in_pos, static_cast<size_t>(n));
    s.in_pos += n;
    return n;
}

}  // namespace pvx::detail
