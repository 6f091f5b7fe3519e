// The run's byte streams over a piece of memory, for fuzz targets that call the record
// readers and writers directly: input from the bytes given (the stream's own push-back store
// in front of them), output collected in `output`, a take-back from its end.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pvx/runtime.h"

namespace fuzzstreams {

// A property that must hold for every input; a failure is a finding.
inline void Require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}

inline std::string_view input;
inline size_t at = 0;
inline std::string output;

inline int GetByte() {
    return at < input.size() ? static_cast<unsigned char>(input[at++]) : -1;
}

inline void PutByte(int byte) {
    output.push_back(static_cast<char>(byte));
}

inline int TakeBackByte() {
    if (output.empty()) return -1;
    int byte = static_cast<unsigned char>(output.back());
    output.pop_back();
    return byte;
}

inline void OpenStreams(std::string_view bytes) {
    input = bytes;
    at = 0;
    output.clear();
    pvx::InputFromCallback(GetByte);
    Require(pvx::StreamOpen(pvx::kNoFile, pvx::kNoFile, 256) == 0, "stream opens");
    pvx::OutputToCallback(PutByte, TakeBackByte);
}

}  // namespace fuzzstreams
