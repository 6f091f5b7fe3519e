// A compound file's stream as the run's input: the Excel reader's way in.
#include "pvx/cache.h"
#include "pvx/stream.h"
#include "read_state.h"

namespace cfb {
namespace {

constexpr int kAttachCacheSlots = 10;

int AttachedByte() {
    // The input callback takes no argument, so the stream slot comes from the run's state.
    return CfbReadByte(detail::State().attached_stream);
}

}  // namespace

int CfbReadAttach(const char* path, const char* stream_name) {
    // Must precede the open, which already puts the directory's sector chain in a table cache.
    pvx::CacheInit(kAttachCacheSlots, nullptr);
    int file = CfbReadOpen(path, nullptr);
    if (file < 0) {
        pvx::CacheCloseAll();
        return -1;
    }
    int stream = CfbReadOpenStream(file, stream_name);
    if (stream < 0) {
        // Also releases the directory stream, so it comes before the cache holding that stream's
        // chain goes.
        CfbReadClose(file);
        pvx::CacheCloseAll();
        return -1;
    }
    detail::ReadState& state = detail::State();
    state.attached_file = file;
    state.attached_stream = stream;
    pvx::InputFromCallback(AttachedByte);
    return stream;
}

int CfbReadCloseAll() {
    // Input is switched back first, so no read reaches AttachedByte once its stream is closed.
    pvx::InputFromFile();
    detail::ReadState& state = detail::State();
    int file = state.attached_file;
    CfbReadCloseStream(state.attached_stream);
    CfbReadClose(file);
    state.attached_file = -1;
    state.attached_stream = -1;
    return pvx::CacheCloseAll();
}

}  // namespace cfb
