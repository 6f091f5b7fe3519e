// Records named by code value, for the tests of the tab, alignment, look-ahead and exception
// list routines.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "pvx/runtime.h"
#include "stream_fixture.h"
#include "test_filter.h"

namespace layoutfixture {

// ESC GS, the code's letters, each parameter with its US, RS.
inline std::string Rec(int code, const std::vector<std::string>& params = {}) {
    std::string r = "\x1B\x1D";
    r += pvx::CodeUnpack(code);
    for (const std::string& p : params)
        r += p + '\x1F';
    r += '\x1E';
    return r;
}

inline std::string Hex(int value) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", value & 0xFF);
    return digits;
}

inline std::vector<std::string> HexBytes(const std::vector<uint8_t>& bytes) {
    std::vector<std::string> out;
    for (uint8_t b : bytes)
        out.push_back(Hex(b));
    return out;
}

// The parameter lists one after the other.
inline std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> lists) {
    std::vector<std::string> out;
    for (const auto& list : lists)
        out.insert(out.end(), list.begin(), list.end());
    return out;
}

// As streamfixture::WithStreams, in a run whose intermediate file is in dir, so that byte
// queues that outgrow their memory block can spill beside it; size is the stream buffer.
inline streamfixture::Streamed WithStreamsIn(const testfilter::TempDir& dir,
                                             const std::string& input,
                                             const std::function<void()>& body,
                                             int32_t size = 4096) {
    const std::string in_name = dir.File("in.int");
    const std::string out_name = dir.File("out.txt");
    testfilter::WriteFile(in_name, input);
    testfilter::RunSpec spec;
    spec.first = in_name;
    spec.second = out_name;
    spec.options = {"/DT"};
    streamfixture::Streamed result;
    testfilter::RunFilter(spec, [&](int, char**) {
        pvx::FileHandle in = pvx::FileOpenMode(in_name.c_str(), 1);
        pvx::FileHandle out = pvx::FileOpenMode(out_name.c_str(), 2);
        ASSERT_EQ(pvx::StreamOpen(in, out, size), 0);
        body();
        for (int b; (b = pvx::InByte()) != -1;)
            result.rest += static_cast<char>(b);
        pvx::StreamClose();
        pvx::FileClose(in);
        pvx::FileClose(out);
    });
    result.written = testfilter::ReadFile(out_name);
    return result;
}

}  // namespace layoutfixture
