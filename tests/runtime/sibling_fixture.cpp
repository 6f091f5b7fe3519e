/*
 * Composes small picture files byte by byte as strings, and lets tests drive the runtime over
 * strings instead of files. OpenStreams puts the input into g_input, empties g_output and hooks
 * GetByte, PutByte and TakeBack into the runtime; from then on reads come from one string and
 * writes land in the other. Captured and UnreadInput look at those same streams, so OpenStreams
 * has to come first. The globals hold one pair of streams at a time.
 */
#include "sibling_fixture.h"

#include <string_view>

namespace siblingtest {
namespace {

std::string g_output;
std::string g_input;
size_t g_input_at = 0;

void PutByte(int byte) {
    g_output.push_back(static_cast<char>(byte));
}

// Undoes the last PutByte. Going through unsigned char makes a stored 0xFF come back as 255, which
// stays distinct from the -1 that means an empty output.
int TakeBack() {
    if (g_output.empty()) return -1;
    int byte = static_cast<unsigned char>(g_output.back());
    g_output.pop_back();
    return byte;
}

int GetByte() {
    return g_input_at < g_input.size() ? static_cast<unsigned char>(g_input[g_input_at++]) : -1;
}

std::string Be32(uint32_t v) {
    std::string s;
    for (int i = 3; i >= 0; --i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

}  // namespace

std::string Le16(uint32_t v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

std::string Le32(uint32_t v) {
    return Le16(v & 0xFFFF) + Le16(v >> 16);
}

std::string Hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string s;
    for (unsigned char c : bytes) {
        s.push_back(kDigits[c >> 4]);
        s.push_back(kDigits[c & 15]);
    }
    return s;
}

std::string PlainMetafile(bool with_extent, int16_t extent_y, int16_t extent_x) {
    std::string records;
    if (with_extent) {
        records += Le32(5) + Le16(0x020C) + Le16(static_cast<uint16_t>(extent_y)) +
                   Le16(static_cast<uint16_t>(extent_x));
    }
    records += Le32(3) + Le16(0);  // the end record
    // The header counts the file in 16-bit words, its own 18 bytes included: (18 + 16) / 2 = 17
    // with the extent record, (18 + 6) / 2 = 12 without it.
    uint32_t words = static_cast<uint32_t>((18 + records.size()) / 2);
    return Le16(1) + Le16(9) + Le16(0x0300) + Le32(words) + Le16(0) + Le32(5) + Le16(0) + records;
}

std::string PlaceableMetafile(int16_t width, int16_t height, uint16_t inch) {
    std::string header = Le32(0x9AC6CDD7u) + Le16(0) + Le16(0) + Le16(0) +
                         Le16(static_cast<uint16_t>(width)) + Le16(static_cast<uint16_t>(height)) +
                         Le16(inch) + Le32(0);
    // The checksum is the XOR of the ten little-endian words in the 20 header bytes before it, so
    // it must be computed once all of those are in place.
    uint16_t check = 0;
    for (size_t i = 0; i < header.size(); i += 2) {
        check ^= static_cast<uint16_t>(static_cast<unsigned char>(header[i]) |
                                       static_cast<unsigned char>(header[i + 1]) << 8);
    }
    return header + Le16(check) + PlainMetafile(false);
}

std::string PngHeader(uint32_t width, uint32_t height) {
    return std::string("\x89PNG\r\n\x1A\n", 8) + Be32(13) + "IHDR" + Be32(width) + Be32(height) +
           std::string("\x08\x02\x00\x00\x00", 5) + Be32(0) + Be32(0) + "IEND" + Be32(0);
}

std::string BitmapFile(int32_t width, int32_t height) {
    std::string info = Le32(40) + Le32(static_cast<uint32_t>(width)) +
                       Le32(static_cast<uint32_t>(height)) + Le16(1) + Le16(24) + Le32(0) +
                       Le32(0) + Le32(0) + Le32(0) + Le32(0) + Le32(0);
    // Rows are padded to a multiple of four bytes: a width of 2 needs 6 bytes and takes 8, so a 2
    // x 2 bitmap has 16 bytes of bits.
    std::string bits(static_cast<size_t>(((width * 3 + 3) / 4) * 4 * height), '\0');
    return "BM" + Le32(static_cast<uint32_t>(14 + info.size() + bits.size())) + Le32(0) +
           Le32(14 + 40) + info + bits;
}

std::string Scratch::Write(const std::string& name, const std::string& bytes) const {
    testfilter::WriteFile(Path(name), bytes);
    return Path(name);
}

int RunFromIn(const Scratch& scratch, const std::vector<std::string>& options,
              const testfilter::Body& body) {
    testfilter::RunSpec spec;
    spec.direction = pvx::Direction::From;
    spec.first = scratch.Path("doc.src");
    spec.second = scratch.Path("out.int");
    spec.options = options;
    return testfilter::RunFilter(spec, [body](int argc, char** argv) {
        // Parsed before the body runs, so the body finds the options in force and can still change
        // them.
        pvx::ParseOptions(argc - 2, argv + 2);
        return body(argc, argv);
    });
}

void OpenStreams(const std::string& input) {
    g_input = input;
    g_input_at = 0;
    g_output.clear();
    pvx::InputFromCallback(GetByte);
    pvx::StreamOpen(pvx::kNoFile, pvx::kNoFile, 256);
    pvx::OutputToCallback(PutByte, TakeBack);
}

std::string Captured() {
    return g_output;
}

std::string UnreadInput() {
    std::string rest;
    for (int b; (b = pvx::InByte()) != -1;)
        rest.push_back(static_cast<char>(b));
    return rest;
}

}  // namespace siblingtest
