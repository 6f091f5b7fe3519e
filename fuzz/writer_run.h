// What the writer fuzz targets share: their property check, whole-file reads and writes, the
// options their first byte picks, and a filter run inside this process with a descriptor the
// target points at the writer or the reader between runs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pvx/runtime.h"
#include "run_internal.h"

namespace writerfuzz {

inline void Require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Results a run may end with when nothing went wrong: done, or done with a warning.
inline bool EndedWell(int result) {
    return result == 0 || result == 5 || result == 12;
}

// The first byte's options: none, unknown records marked in the text ("/PC"), or listed in
// the exception list ("/PE").
inline std::vector<std::string> OptionsOfByte(uint8_t byte, const std::string& list) {
    switch (byte % 3) {
        case 1:
            return {"/PC"};
        case 2:
            return {"/PE=" + list};
        default:
            return {};
    }
}

// One run of the filter the descriptor names, in the given direction, from first to second.
inline int Run(pvx::Direction direction, const std::string& first, const std::string& second,
               const char* edition, const std::vector<std::string>& options) {
    std::vector<const char*> argv;
    for (const std::string& o : options)
        argv.push_back(o.c_str());
    argv.push_back(nullptr);
    pvx::detail::RunRequest request{first.c_str(), second.c_str(), edition, argv.data(),
                                    nullptr,       nullptr,        nullptr, nullptr};
    return pvx::detail::RunInProcess(direction, request);
}

}  // namespace writerfuzz
