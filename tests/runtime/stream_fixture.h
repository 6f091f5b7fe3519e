// Byte streams over given input for tests of the record and character routines.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "record_text.h"
#include "test_filter.h"

namespace streamfixture {

struct Streamed {
    std::string written;  // what the body wrote
    std::string rest;     // the input the body left unread
};

// Runs body inside a run, with the byte streams reading input and writing a scratch file.
inline Streamed WithStreams(const std::string& input, const std::function<void()>& body) {
    testfilter::TempDir dir;
    testfilter::WriteFile(dir.File("in.int"), input);
    Streamed result;
    testfilter::RunInside([&](int, char**) {
        pvx::FileHandle in = pvx::FileOpenMode(dir.File("in.int").c_str(), 1);
        pvx::FileHandle out = pvx::FileOpenMode(dir.File("out.int").c_str(), 2);
        ASSERT_EQ(pvx::StreamOpen(in, out, 4096), 0);
        body();
        for (int b; (b = pvx::InByte()) != -1;)
            result.rest += static_cast<char>(b);
        pvx::StreamClose();
        pvx::FileClose(in);
        pvx::FileClose(out);
    });
    result.written = testfilter::ReadFile(dir.File("out.int"));
    return result;
}

using recordtext::Record;

}  // namespace streamfixture
