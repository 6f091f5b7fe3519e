// Random workbooks through the Excel reader, each inside a real "from" run.
//
// Input that begins neither with a BOF record nor like a compound file is put behind a BOF,
// of the BIFF level that the input's length picks, so that most runs reach the record
// dispatch; other input is taken as it stands, refusals included. The length's next bit asks for the binary sheet
// structure instead of tabbed text. Beyond "no crash, no hang, no sanitizer report", a run
// ends normally, with a warning, refusing the format or the password, and what it writes is
// well formed: a tabbed-text stream that pvxdump's checker passes, or a binary sheet
// structure whose records follow one another to its end-of-file record.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "pvx/runtime.h"
#include "reader/excel_reader.h"
#include "run_internal.h"
#include "scratch_dir.h"
#include "stream_check.h"
#include "stream_parser.h"

namespace {

void Require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}

constexpr plat::StringResource kStrings[] = {{20, "Fuzz Excel"}, {21, "4"}, {60, "XLS"}};

const std::string& ScratchDir() {
    return fuzzscratch::Dir("vorlin-excel-fuzz");
}

int U16(const std::string& b, size_t at) {
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8;
}

// The records of a binary sheet structure, one after another, up to its end-of-file record.
bool WellFormedStructure(const std::string& b) {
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

std::string Bof(size_t pick) {
    static const char* const kBofs[] = {
        "\x09\x00\x04\x00\x07\x00\x10\x00",
        "\x09\x02\x06\x00\x00\x00\x10\x00\x00\x00",
        "\x09\x04\x06\x00\x00\x00\x10\x00\x00\x00",
        "\x09\x08\x08\x00\x00\x05\x05\x00\x00\x00\x00\x00",
    };
    static const size_t kSizes[] = {8, 10, 10, 12};
    return std::string(kBofs[pick & 3], kSizes[pick & 3]);
}

}  // namespace

const pvx::FilterDescriptor& pvx::ThisFilter() {
    static const FilterDescriptor descriptor{"PVXFUZZ", 21, Direction::From, false,
                                             pvx::excel::ConvertExcelDocument, nullptr, kStrings};
    return descriptor;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string book(reinterpret_cast<const char*>(data), size);
    const bool compound = book.rfind("\xD0\xCF\x11\xE0", 0) == 0;
    if (!compound && (book.empty() || book[0] != '\x09')) book = Bof(size) + book;
    const bool binary = (size & 4) != 0;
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
    int result = pvx::detail::RunInProcess(pvx::Direction::From, request);
    Require(result == 0 || result == 5 || result == 12 || result == 9 || result == 15,
            "the run ends normally, with a warning, or refusing the format or the password");
    if (result == 0 || result == 12) {
        std::ifstream file(out, std::ios::binary);
        std::string stream((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
        if (binary) {
            Require(WellFormedStructure(stream), "the binary sheet structure is well formed");
        } else {
            pvxdump::Parsed parsed = pvxdump::ParseStream(stream);
            pvxdump::CheckRecords(parsed);
            Require(parsed.problems.empty(), "the stream is well formed");
        }
    } else {
        Require(::access(out.c_str(), F_OK) != 0, "a refused run leaves no intermediate file");
    }
    return 0;
}
