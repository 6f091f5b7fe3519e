// Records of the intermediate format written through a byte sink instead of the output
// stream: the object routines hand their records to the caller's put routine, which may be
// the output stream, a byte queue or a counter.
#pragma once

#include <cstdint>
#include <string_view>

#include "pvx/byte_callbacks.h"

namespace pvx::detail {

class SinkWriter {
  public:
    explicit SinkWriter(const ByteSink& put) : put_(put) {}

    void Begin(int code);  // ESC GS and the three letters
    void End();            // RS
    void Us();
    void Dec(int32_t value);           // the low 16 bits in unsigned decimal, and US
    void HexByte(int value);           // two upper-case hex digits of the low 8 bits
    void Text(std::string_view text);  // the bytes but frame bytes, and US
    void Byte(int byte) { put_(byte); }

  private:
    const ByteSink& put_;
};

}  // namespace pvx::detail
