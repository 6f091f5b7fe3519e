// PVX96F: a "from" filter built only for tests, which embeds what it is given the way the
// document filters do, through the real sibling machinery of the runtime.
//
// By the source's first bytes:
//   "ARGS": the filter acts as a sibling probe: it writes each entry of its argument vector
//           as an IncludeFile record, reports 111 and 222 to its parent block, and reports
//           progress to its host;
//   an OLE 1.0 object: read and converted through its presentation;
//   anything else: a picture of unknown kind, embedded with EmitPicture (the recognition
//           library names its graphics filter, which reports the size back).
#include <cstring>
#include <string>
#include <vector>

#include "pvx/runtime.h"

namespace {

constexpr size_t kMaxSource = 16 << 20;

bool IsOleObject(const std::vector<uint8_t>& data) {
    return data.size() >= 4 && (data[0] == 0x01 && (data[1] == 0x05 || data[1] == 0x02)) &&
           data[2] == 0 && data[3] == 0;
}

int EmbedSource(int argc, char** argv) {
    using namespace pvx;
    ParseOptions(argc - 2, argv + 2);
    FileHandle in = FileOpenMode(argv[1], 1);
    if (in == kNoFile) AbortConverter(kExitCannotOpen);
    FileHandle out = FileOpenMode(Options().intermediate_name.c_str(), 2);
    if (out == kNoFile) AbortConverter(kExitCannotCreate);
    if (int open = StreamOpen(in, out, 4096); open != 0) AbortConverter(open);
    std::vector<uint8_t> data;
    for (int b; data.size() < kMaxSource && (b = InByte()) != -1;)
        data.push_back(static_cast<uint8_t>(b));

    CodeBegin(codes::SourceFilterId);
    ParamDecWord(ThisFilter().filter_number);
    CodeEnd();
    size_t at = 0;
    ByteSource source = [&]() { return at < data.size() ? data[at++] : -1; };
    if (data.size() >= 4 && std::memcmp(data.data(), "ARGS", 4) == 0) {
        for (int i = 0; i < argc; ++i) {
            CodeBegin(codes::IncludeFile);
            ParamText(argv[i]);
            CodeEnd();
        }
        ReportToParent(111, 222);
        ProgressInit(100, 0, 1);
        ProgressDone();
    } else if (IsOleObject(data)) {
        if (OleObjectPtr tree = OleObjectReadBinary(source, data.size())) {
            OleObjectConvertPresentation(*tree, OutByteSink);
        }
    } else {
        PictureInfo info;
        EmitPicture(info, source, 1);
    }
    StreamClose();
    FileClose(in);
    FileClose(out);
    return 0;
}

constexpr plat::StringResource kStrings[] = {
    {20, "Embedding test"}, {21, "0"}, {60, "EMB"}, {98, "0"}, {99, "Sibling test"},
};

}  // namespace

const pvx::FilterDescriptor& pvx::ThisFilter() {
    static const FilterDescriptor descriptor{"PVX96F",    96,      Direction::From, false,
                                             EmbedSource, nullptr, kStrings};
    return descriptor;
}
