// Random bytes behind a WordPerfect 6 header through the WordPerfect 6 reader, each run inside
// a real "from" run whose files the host serves from memory through its file callbacks.
//
// The header is fixed but for its document-area offset, which the first four input bytes
// give; the rest of the input is the file from offset 16 on: the index area, the packets and
// the document area as the mutations make them. Beyond "no crash, no hang, no sanitizer
// report", a run ends normally, with a warning, or refusing damaged input (2, 9 or 16), and
// every stream it writes is well formed: pvxdump's checker finds nothing.
#include <cstdint>
#include <string>

#include "wp6_reader_run.h"

const pvx::FilterDescriptor& pvx::ThisFilter() {
    return wp6fuzz::ReaderFilter();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    std::string document = "\xFFWPC";
    document.append(reinterpret_cast<const char*>(data), 4);
    document += std::string("\x01\x0A\x02\x01\x00\x00\x10\x00", 8);
    document.append(reinterpret_cast<const char*>(data) + 4, size - 4);
    wp6fuzz::ReadAndCheck(document);
    return 0;
}
