// Random workbooks through the Excel reader, each inside a real "from" run.
//
// Input that begins neither with a BOF record nor like a compound file is put behind a BOF,
// of the BIFF level that the input's length picks, so that most runs reach the record
// dispatch; other input is taken as it stands, refusals included. The length's next bit asks
// for the binary sheet structure instead of tabbed text. Beyond "no crash, no hang, no
// sanitizer report", a run ends normally, with a warning, refusing the format or the
// password, and what it writes is well formed: a tabbed-text stream that pvxdump's checker
// passes, or a binary sheet structure whose records follow one another to its end-of-file
// record, each cell's formula stream ending with its end entry.
#include <cstdint>
#include <string>

#include "excel_run.h"

namespace {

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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string book(reinterpret_cast<const char*>(data), size);
    const bool compound = book.rfind("\xD0\xCF\x11\xE0", 0) == 0;
    if (!compound && (book.empty() || book[0] != '\x09')) book = Bof(size) + book;
    const bool binary = (size & 4) != 0;
    const excelfuzz::RunResult run = excelfuzz::RunWorkbook(book, binary);
    if (binary && !run.stream.empty())
        excelfuzz::Require(excelfuzz::WellFormedFormulas(run.stream),
                           "each cell's formula stream ends with its end entry");
    return 0;
}
