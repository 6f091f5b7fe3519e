// Random bytes against the intermediate format's code: the record readers inside a real run
// (through a stream over the bytes), the text-parameter writer and reader, and the dump tool.
//
// Properties checked beyond "no crash, no hang, no sanitizer report":
// - any bytes written as a text parameter give a record that the dump finds well formed and
//   that reads back as the same bytes;
// - readers answer within their ranges.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "dump.h"
#include "listing.h"
#include "memory_streams.h"
#include "pvx/runtime.h"
#include "run_internal.h"

namespace {

using fuzzstreams::OpenStreams;
using fuzzstreams::Require;

void TextParameterRoundTrip(std::string_view data) {
    OpenStreams("");
    pvx::CodeBegin(pvx::codes::IncludeFile);
    pvx::ParamText(data.data(), data.size());
    pvx::CodeEnd();
    std::string written = fuzzstreams::output;
    Require(pvxdump::Examine(written).problems.empty(), "a text parameter keeps the frame");

    OpenStreams(written);
    Require(pvx::CodeRead() == pvx::codes::IncludeFile, "the record reads back");
    std::vector<char> buffer(data.size() + 1);
    int length = pvx::ReadParamText(buffer.data(), static_cast<int>(buffer.size()));
    Require(length == static_cast<int>(data.size()), "the whole text reads back");
    Require(std::string_view(buffer.data(), data.size()) == data, "the same text reads back");
    pvx::CodeSkip();
    Require(pvx::InByte() == -1, "nothing is left");
    pvx::StreamClose();
}

// The input read as a program: each byte picks a reader, which reads on from there.
void DriveReaders(std::string_view data) {
    static constexpr int kCodes[] = {pvx::codes::BoldOn, pvx::codes::ControlCharacter,
                                     pvx::codes::SourceFilterId, pvx::codes::HardReturn};
    OpenStreams(data);
    pvx::ReadSourceFilterCode();
    Require(pvx::SourceFilterNumber() >= 0, "a filter number is never negative");
    char buffer[40];
    // Every step takes its op byte, and no reader gives back more than it took.
    for (size_t step = 0; step <= data.size(); ++step) {
        int op = pvx::InByte();
        if (op == -1) break;
        int code = kCodes[(op >> 4) & 3];
        int64_t r = 0;
        switch (op & 15) {
            case 0:
                r = pvx::ParamHexRead();
                break;
            case 1:
                r = pvx::ParamHexRead2();
                Require(r >= -1 && r <= 0xFF, "two hex digits");
                break;
            case 2:
                r = pvx::ParamDecRead();
                break;
            case 3:
                r = pvx::ParamDecReadOpt();
                break;
            case 4:
                r = pvx::ParamDecLongRead();
                Require(r <= 0xFFFFFFFFLL, "32 bits");
                break;
            case 5:
                r = pvx::ReadCharParamText();
                break;
            case 6:
                pvx::CodeSkip();
                break;
            case 7:
                pvx::SkipToCodeEnd();
                break;
            case 8:
                r = pvx::CodeIs(code);
                break;
            case 9:
                r = pvx::CodeIsAhead(code);
                break;
            case 10:
                r = pvx::CodeTakeIf(code);
                break;
            case 11:
                r = pvx::CodeRead();
                break;
            case 12:
                pvx::ReadSourceFilterCode();
                break;
            case 13: {
                int size = 1 + (op >> 4) % static_cast<int>(sizeof buffer);
                r = pvx::ReadParamText(buffer, size);
                Require(r < size, "text fits its buffer");
                break;
            }
            case 14:
                r = pvx::CodeUnpack((op << 8) | op)[3];
                break;
            default:
                pvx::UnreadByte(op ^ 0x55);
                pvx::InByte();
                break;
        }
        Require(r >= -1, "results are -1 or a value");
    }
    pvx::StreamClose();
}

std::string_view g_case;

int FuzzRoutine(int, char**) {
    TextParameterRoundTrip(g_case);
    DriveReaders(g_case);
    return 0;
}

constexpr plat::StringResource kStrings[] = {{20, "Fuzz format"}, {21, "1"}, {60, "FUZ"}};

}  // namespace

const pvx::FilterDescriptor& pvx::ThisFilter() {
    static const FilterDescriptor descriptor{"PVXFUZZ",   97,      Direction::To, false,
                                             FuzzRoutine, nullptr, kStrings};
    return descriptor;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);

    pvxdump::Parsed parsed = pvxdump::Examine(bytes);
    std::string listing = pvxdump::FormatListing(parsed);
    std::string report = pvxdump::ProblemReport(parsed.problems, 100);
    Require(!listing.empty() || bytes.empty(), "every stream lists");

    g_case = bytes;
    const char* options[] = {"/DT", nullptr};
    pvx::detail::RunRequest request{"/nonexistent/vorlin-fuzz/in.int",
                                    "/nonexistent/vorlin-fuzz/out.doc",
                                    "",
                                    options,
                                    nullptr,
                                    nullptr,
                                    nullptr,
                                    nullptr};
    int result = pvx::detail::RunInProcess(pvx::Direction::To, request);
    Require(result == 0, "the run ends normally");
    return 0;
}
