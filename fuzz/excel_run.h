// What the Excel fuzz targets share: BIFF records, a workbook run inside a real "from" run
// of the Excel reader, and the checks on what the run writes.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "pvx/runtime.h"
#include "reader/excel_reader.h"
#include "run_internal.h"
#include "scratch_dir.h"
#include "stream_check.h"
#include "stream_parser.h"

namespace excelfuzz {

inline void Require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}

inline const std::string& ScratchDir() {
    return fuzzscratch::Dir("vorlin-excel-fuzz");
}

inline std::string Le16(int value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8 & 0xFF)};
}

inline std::string Record(int type, const std::string& body) {
    return Le16(type) + Le16(static_cast<int>(body.size())) + body;
}

inline int U16(const std::string& b, size_t at) {
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8;
}

// The records of a binary sheet structure, one after another, up to its end-of-file record.
inline bool WellFormedStructure(const std::string& b) {
    size_t at = 0;
    while (at + 2 <= b.size()) {
        const int type = U16(b, at);
        size_t size = 0;
        switch (type) {
            case 0:
                size = 8;
                break;
            case 1:
                if (at + 18 > b.size()) return false;
                size = 18 + 6 * static_cast<size_t>(U16(b, at + 16));
                break;
            case 3:
                size = 10;
                break;
            case 4:
            case 5:
            case 6:
                if (at + 4 > b.size()) return false;
                size = static_cast<size_t>(U16(b, at + 2));
                if (size < 6) return false;
                break;
            case 7:
                size = 2;
                break;
            case 8:
                return at + 2 == b.size();
            default:
                return false;
        }
        at += size;
    }
    return false;
}

// The formula stream of every cell record of a binary sheet structure: at most 1024 bytes, a
// run of entries whose last, and only the last, is the end entry.
inline bool WellFormedFormulas(const std::string& b) {
    size_t at = 0;
    while (at + 2 <= b.size()) {
        const int type = U16(b, at);
        if (type == 8) return true;
        if (at + 4 > b.size()) return false;
        size_t size = 0;
        switch (type) {
            case 0:
                size = 8;
                break;
            case 1:
                size = 18 + 6 * static_cast<size_t>(U16(b, at + 16));
                break;
            case 3:
                size = 10;
                break;
            case 7:
                size = 2;
                break;
            default:
                size = static_cast<size_t>(U16(b, at + 2));
                break;
        }
        if (size == 0 || at + size > b.size()) return false;
        if (type == 6) {
            const std::string r = b.substr(at, size);
            const size_t end = r.find('\0', 21);
            if (end == std::string::npos) return false;
            const size_t t = end - 21;
            if (74 + t + 2 > r.size()) return false;
            const size_t f = static_cast<size_t>(U16(r, 72 + t));
            if (76 + t + f > r.size()) return false;
            const size_t length = static_cast<size_t>(U16(r, 74 + t + f));
            if (length > 1024 || 76 + t + f + length != r.size()) return false;
            if (length > 0) {
                size_t e = 76 + t + f;
                for (;;) {
                    if (e + 4 > r.size()) return false;
                    const int code = U16(r, e);
                    const size_t payload = static_cast<size_t>(U16(r, e + 2));
                    e += 4 + payload;
                    if (code == 0 && payload == 0) break;
                    if (e > r.size()) return false;
                }
                if (e != r.size()) return false;
            }
        }
        at += size;
    }
    return false;
}

struct RunResult {
    int result = -1;
    std::string stream;  // what the run wrote, when it ended normally or with a warning
};

// The workbook through the reader, as tabbed text or (binary) the binary sheet structure.
// Beyond "no crash, no hang, no sanitizer report", the run ends normally, with a warning,
// refusing the format or the password, and a refused run leaves no intermediate file.
inline RunResult RunWorkbook(const std::string& book, bool binary) {
    const std::string in = ScratchDir() + "/in.xls";
    const std::string out = ScratchDir() + "/out.int";
    {
        std::ofstream file(in, std::ios::binary | std::ios::trunc);
        file.write(book.data(), static_cast<std::streamsize>(book.size()));
    }
    ::unlink(out.c_str());
    static const char* const kText[] = {nullptr};
    static const char* const kBinary[] = {"/V4v", nullptr};
    pvx::detail::RunRequest request{in.c_str(), out.c_str(), "0",     binary ? kBinary : kText,
                                    nullptr,    nullptr,     nullptr, nullptr};
    RunResult run;
    run.result = pvx::detail::RunInProcess(pvx::Direction::From, request);
    Require(run.result == 0 || run.result == 5 || run.result == 12 || run.result == 9 ||
                run.result == 15,
            "the run ends normally, with a warning, or refusing the format or the password");
    if (run.result == 0 || run.result == 12) {
        std::ifstream file(out, std::ios::binary);
        run.stream.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (binary) {
            Require(WellFormedStructure(run.stream), "the binary sheet structure is well formed");
        } else {
            pvxdump::Parsed parsed = pvxdump::ParseStream(run.stream);
            pvxdump::CheckRecords(parsed);
            Require(parsed.problems.empty(), "the stream is well formed");
        }
    } else {
        Require(::access(out.c_str(), F_OK) != 0, "a refused run leaves no intermediate file");
    }
    return run;
}

}  // namespace excelfuzz

// The descriptor of the filter the runs stand for.
namespace {
constexpr plat::StringResource kFuzzStrings[] = {{20, "Fuzz Excel"}, {21, "4"}, {60, "XLS"}};
}  // namespace

const pvx::FilterDescriptor& pvx::ThisFilter() {
    static const FilterDescriptor descriptor{
        "PVXFUZZ", 21,          Direction::From, false, pvx::excel::ConvertExcelDocument,
        nullptr,   kFuzzStrings};
    return descriptor;
}
