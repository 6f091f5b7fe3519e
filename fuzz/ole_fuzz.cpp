// Random bytes as OLE 1.0 objects (binary, and as the hex text of an EmbeddedObject record)
// and as picture data for the picture file headers, inside a real run.
//
// Properties checked beyond "no crash, no hang, no sanitizer report":
// - an object that reads writes back as many bytes as its size says, and those bytes read
//   back as an object that writes the same bytes;
// - written as an EmbeddedObject record, an object reads back with the same placement;
// - each picture file header has the size its format gives it.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "memory_streams.h"
#include "pvx/runtime.h"
#include "run_internal.h"
#include "scratch_dir.h"

namespace {

using fuzzstreams::OpenStreams;
using fuzzstreams::Require;

pvx::ByteSource Over(std::string_view bytes, size_t& at) {
    return
        [bytes, &at] { return at < bytes.size() ? static_cast<unsigned char>(bytes[at++]) : -1; };
}

std::string Binary(const pvx::OleObject& tree) {
    std::string out;
    pvx::OleObjectWriteBinary(tree, [&](int b) { out.push_back(static_cast<char>(b)); });
    return out;
}

void ObjectRoundTrip(std::string_view data, uint64_t available) {
    size_t at = 0;
    pvx::OleObjectPtr tree = pvx::OleObjectReadBinary(Over(data, at), available);
    Require(at <= data.size(), "the reader stays inside its input");
    if (!tree) return;
    std::string written = Binary(*tree);
    Require(written.size() == pvx::OleObjectSize(*tree), "the size is what is written");
    Require(Binary(*tree) == written, "writing leaves the data in place");
    size_t again_at = 0;
    pvx::OleObjectPtr again = pvx::OleObjectReadBinary(Over(written, again_at), written.size());
    Require(again != nullptr && again_at == written.size(), "written bytes read back whole");
    Require(Binary(*again) == written, "and write the same bytes");

    pvx::OlePlacement placement;
    for (size_t i = 0; i < placement.values.size() && i < data.size(); ++i)
        placement.values[i] = static_cast<int8_t>(data[i]) * 1000;
    std::string record;
    pvx::OleObjectWriteCode(*tree, placement,
                            [&](int b) { record.push_back(static_cast<char>(b)); });
    OpenStreams(record);
    Require(pvx::CodeRead() == pvx::codes::EmbeddedObject, "the record begins");
    pvx::OlePlacement back;
    pvx::OleObjectPtr from_hex = pvx::OleObjectReadHex(back);
    Require(from_hex != nullptr && Binary(*from_hex) == written, "the record reads back");
    for (size_t i = 0; i < back.values.size(); ++i)
        Require(back.values[i] == (placement.values[i] & 0xFFFF), "the placement reads back");
    pvx::StreamClose();
}

void HexRecord(std::string_view data) {
    OpenStreams(data);
    pvx::OlePlacement placement;
    pvx::OleObjectPtr tree = pvx::OleObjectReadHex(placement);
    if (tree) Require(Binary(*tree).size() == pvx::OleObjectSize(*tree), "hex object size");
    pvx::CodeSkip();
    pvx::StreamClose();
}

void PictureHeaders(std::string_view data) {
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    pvx::PictureInfo info;
    info.kind = 1;
    if (data.size() >= 4) {
        info.goal_width = static_cast<int16_t>(bytes[0] | bytes[1] << 8);
        info.goal_height = static_cast<int16_t>(bytes[2] | bytes[3] << 8);
    }
    struct Expect {
        int filter;
        size_t size;
    } expects[] = {{610, 22}, {602, 512}, {606, 16}, {615, 16}, {513, 0}};
    for (const Expect& e : expects) {
        size_t size = pvx::PictureFileHeader(e.filter, bytes, info).size();
        Require(size == 0 || size == e.size, "a header has its format's size");
    }
    // The metafile walk over data that begins like a metafile.
    std::string metafile = std::string("\x01\x00\x09\x00", 4) + std::string(data);
    std::span<const uint8_t> wmf(reinterpret_cast<const uint8_t*>(metafile.data()),
                                 metafile.size());
    Require(pvx::PictureFileHeader(610, wmf, info).size() == 22, "a metafile gets its header");
}

std::string_view g_case;

int FuzzRoutine(int argc, char** argv) {
    pvx::ParseOptions(argc - 2, argv + 2);
    ObjectRoundTrip(g_case, g_case.size());
    ObjectRoundTrip(g_case, pvx::kOleUnbounded);
    HexRecord(g_case);
    PictureHeaders(g_case);
    return pvx::RecordedExitCode() == 5 ? 0 : pvx::RecordedExitCode();
}

constexpr plat::StringResource kStrings[] = {{20, "Fuzz format"}, {21, "1"}, {60, "FUZ"}};

// Queues spill beside the intermediate file: a scratch directory of this process.
const std::string& ScratchIntermediate() {
    static const std::string path = fuzzscratch::Dir("vorlin-ole-fuzz") + "/in.int";
    return path;
}

}  // namespace

const pvx::FilterDescriptor& pvx::ThisFilter() {
    static const FilterDescriptor descriptor{"PVXFUZZ",   97,      Direction::To, false,
                                             FuzzRoutine, nullptr, kStrings};
    return descriptor;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_case = std::string_view(reinterpret_cast<const char*>(data), size);
    const char* options[] = {"/DT", nullptr};
    std::string target = ScratchIntermediate() + ".out";
    pvx::detail::RunRequest request{ScratchIntermediate().c_str(),
                                    target.c_str(),
                                    "",
                                    options,
                                    nullptr,
                                    nullptr,
                                    nullptr,
                                    nullptr};
    int result = pvx::detail::RunInProcess(pvx::Direction::To, request);
    Require(result == 0 || result == 5, "the run ends normally");
    return 0;
}
