// What the sibling, picture and object tests share: picture samples, a run whose
// document lies in a scratch directory, and the run's streams over strings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "test_filter.h"

namespace siblingtest {

// Little-endian fields, as text of bytes.
std::string Le16(uint32_t v);
std::string Le32(uint32_t v);
std::string Hex(const std::string& bytes);  // upper-case digit pairs

// A Windows metafile: its header, optionally a SetWindowExt record (y, x), the end record.
std::string PlainMetafile(bool with_extent = true, int16_t extent_y = 1000,
                          int16_t extent_x = 2000);
// The same behind a placeable header whose box is width x height units at inch units per
// inch.
std::string PlaceableMetafile(int16_t width, int16_t height, uint16_t inch);
std::string PngHeader(uint32_t width, uint32_t height);
std::string BitmapFile(int32_t width, int32_t height);

// The bytes of a file in the test's directory, and one written there.
struct Scratch {
    testfilter::TempDir dir;
    std::string Path(const std::string& name) const { return dir.File(name); }
    std::string Write(const std::string& name, const std::string& bytes) const;
};

// A "from" run whose document is dir/doc.src and whose intermediate file is dir/out.int,
// with the options given (and the body run inside it).
int RunFromIn(const Scratch& scratch, const std::vector<std::string>& options,
              const testfilter::Body& body);
template <typename F>
requires std::is_void_v<std::invoke_result_t<F&, int, char**>>
int RunFromIn(const Scratch& scratch, const std::vector<std::string>& options, F body) {
    return RunFromIn(scratch, options, testfilter::Body([body](int argc, char** argv) mutable {
                         body(argc, argv);
                         return 0;
                     }));
}

// Inside a run: the input stream taken from a string, the output collected into another.
void OpenStreams(const std::string& input = "");
std::string Captured();
// What the input still holds (read to its end).
std::string UnreadInput();

}  // namespace siblingtest
