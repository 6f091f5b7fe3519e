// A stand-in graphics filter, built once per format number and direction (G<n>F32W.so,
// G<n>T32W.so) on the filter runtime.
//
// The "from" direction takes a picture file and writes the picture its target embeds (for a
// Windows metafile the metafile itself, without its placeable header; anything else as it
// is), and reports the picture's size, height first and width second, into the parent block
// named by "/GEX". The "to" direction writes the picture back as a file of its format. Data
// of another format is refused with 9, as the picture routines expect.
#include <string>
#include <vector>

#include "formats.h"
#include "pvx/runtime.h"

#ifndef STANDIN_FILTER_NUMBER
#error "STANDIN_FILTER_NUMBER names the graphics format"
#endif

namespace {

constexpr int32_t kMaxPicture = 64 << 20;
constexpr int32_t kBlock = 32768;

std::string Name() {
    return std::string("G") + std::to_string(STANDIN_FILTER_NUMBER) +
           (STANDIN_FROM ? "F32W" : "T32W");
}

// The whole file, or nothing when it cannot be read or is too large to be a picture.
bool ReadWhole(const char* path, std::vector<uint8_t>& data) {
    pvx::FileHandle in = pvx::FileOpenMode(path, 1);
    if (in == pvx::kNoFile) return false;
    std::vector<uint8_t> block(kBlock);
    bool good = true;
    for (int32_t got; good && (got = pvx::FileRead(in, block.data(), kBlock)) != 0;) {
        good = got > 0 && got <= kBlock &&
               data.size() + static_cast<size_t>(got) <= static_cast<size_t>(kMaxPicture);
        if (good) data.insert(data.end(), block.begin(), block.begin() + got);
    }
    pvx::FileClose(in);
    return good;
}

bool WriteWhole(const char* path, std::span<const uint8_t> bytes) {
    pvx::FileHandle out = pvx::FileOpenMode(path, 2);
    if (out == pvx::kNoFile) return false;
    bool good = true;
    for (size_t at = 0; good && at < bytes.size(); at += kBlock) {
        auto count = static_cast<int32_t>(std::min<size_t>(kBlock, bytes.size() - at));
        good = pvx::FileWrite(out, bytes.data() + at, count) == count;
    }
    pvx::FileClose(out);
    return good;
}

int Convert(int argc, char** argv) {
    using namespace pvx;
    ParseOptions(argc - 2, argv + 2);
    // "From": the picture is argv[1] and the output the intermediate name; "to" the reverse.
    std::string input = STANDIN_FROM ? argv[1] : Options().intermediate_name;
    std::string output = STANDIN_FROM ? Options().intermediate_name : argv[1];
    std::vector<uint8_t> data;
    if (!ReadWhole(input.c_str(), data)) return kExitCannotOpen;
    if (standin::GraphicsFormat(data) != STANDIN_FILTER_NUMBER) return kExitWrongFormat;
    if (STANDIN_FROM) {
        auto size = standin::MeasurePicture(STANDIN_FILTER_NUMBER, data);
        if (size) ReportToParent(size->height, size->width);
    }
    if (!WriteWhole(output.c_str(), standin::PictureBody(STANDIN_FILTER_NUMBER, data))) {
        return STANDIN_FROM ? kExitCannotCreate : kExitCannotOpen;
    }
    return kExitSuccess;
}

constexpr plat::StringResource kStrings[] = {
    {20, "Stand-in graphics format"}, {21, "0"}, {60, "PIC"}, {98, "0"},
    {99, "Stand-in graphics filter"},
};

}  // namespace

const pvx::FilterDescriptor& pvx::ThisFilter() {
    static const std::string name = Name();
    static const FilterDescriptor descriptor{name.c_str(),
                                             STANDIN_FILTER_NUMBER,
                                             STANDIN_FROM ? Direction::From : Direction::To,
                                             false,
                                             Convert,
                                             nullptr,
                                             kStrings};
    return descriptor;
}
