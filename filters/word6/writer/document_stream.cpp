#include "writer/document_stream.h"

#include "cfb_write.h"
#include "pvx/byte_order.h"
#include "pvx/exit_code.h"
#include "writer/writer_main.h"
#include "writer/writer_state.h"

namespace word6::writer {
namespace {

constexpr int32_t kSector = 512;

}  // namespace

int32_t StreamTell() {
    return cfb::DocStreamTell(W().stream);
}

void StreamWrite(const void* bytes, int32_t count) {
    if (count <= 0) return;
    // The cache reports a failed transfer through the error callback; a short count without
    // one is a write error all the same.
    if (cfb::DocStreamWrite(W().stream, bytes, count) != count)
        Word6ExportAbort(pvx::kExitWriteError);
}

void StreamWrite(std::string_view bytes) {
    StreamWrite(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void StreamWrite16(int32_t value) {
    uint8_t b[2];
    pvx::PutInt16(value, b, 0);
    StreamWrite(b, 2);
}

void StreamWrite32(int32_t value) {
    uint8_t b[4];
    pvx::PutInt32(value, b, 0);
    StreamWrite(b, 4);
}

void PadStreamTo512() {
    int32_t rest = StreamTell() % kSector;
    if (rest == 0) return;
    uint8_t fill[kSector];
    for (uint8_t& b : fill)
        b = 0xFF;
    StreamWrite(fill, kSector - rest);
}

}  // namespace word6::writer
