// Converting an object for a target that cannot hold objects: its picture through a graphics
// filter, its document through the sibling filter of its format.
#include <array>
#include <string>
#include <vector>

#include "document_files.h"
#include "ole_internal.h"
#include "picture_internal.h"
#include "pvx/catalogue.h"
#include "pvx/exit_code.h"
#include "pvx/files.h"
#include "pvx/filter.h"
#include "pvx/ole.h"
#include "pvx/options.h"
#include "pvx/records.h"
#include "pvx/siblings.h"
#include "sink_writer.h"

namespace pvx {
namespace {

// Writes an object's data to a temporary file, detects what kind of file that is, and sends it
// either to the graphics path or to a sibling document filter. OleObjectConvertCore drives this
// and owns both temporary files; OleEmitGraphic emits the picture records, and CopyNestedDocument
// merges a converted document's stream into the current one. The four public wrappers choose only
// which data is tried first and whether a placement supplies the sizes. What becomes of the files
// at the end depends on the same graphics flags that OleEmitGraphic tests, so the two places have
// to agree.
constexpr int32_t kCopyBlock = 1024;
constexpr uint8_t kOleKeepFiles = 0x08;  // "/OD" in the O byte

// A file read a block at a time.
class BlockReader {
  public:
    explicit BlockReader(FileHandle handle) : handle_(handle), block_(kCopyBlock) {}
    int Next() {
        if (at_ == got_) {
            got_ = FileRead(handle_, block_.data(), kCopyBlock);
            at_ = 0;
            if (got_ <= 0 || got_ > kCopyBlock) {
                // Both positions are back at 0 after an end or an error, so another call tries a
                // fresh read instead of indexing stale bytes. CopyNestedCode relies on this when
                // it meets the end inside a record and leaves its caller to find it again.
                got_ = 0;
                return -1;
            }
        }
        return block_[static_cast<size_t>(at_++)];
    }

  private:
    FileHandle handle_;
    std::vector<uint8_t> block_;
    int32_t got_ = 0;
    int32_t at_ = 0;
};

// A record of the nested document's stream whose ESC has been read. The stream's leading
// records (its SourceFilterId and DocumentSummary) belong to the nested document alone and
// are left out, nested records counted; every other record goes on. 0, or 5 when the ESC
// begins no record (the copy stops).
int CopyNestedCode(BlockReader& in, const ByteSink& put) {
    if (in.Next() != kGs) return kExitWarningDamaged;
    int letters[3];
    for (int& c : letters) {
        c = in.Next();
        if (c < 0) return 0;
    }
    int code = CodePack(letters[0], letters[1], letters[2]);
    if (code == codes::SourceFilterId || code == codes::DocumentSummary) {
        // The level starts at 1 for the GS already taken. With one record nested inside, it goes
        // 1, 2, 1, 0, and the loop ends on the outer record's own RS.
        for (int level = 1, c; level > 0 && (c = in.Next()) >= 0;) {
            if (c == kGs) ++level;
            if (c == kRs) --level;
        }
        return 0;
    }
    // Only the opening is put back here; the rest of the record passes through CopyNestedDocument
    // as plain bytes, and an ESC inside it comes back to this function.
    put(kEsc);
    put(kGs);
    for (int c : letters)
        put(c);
    return 0;
}

// A file that cannot be opened adds nothing to the output.
void CopyNestedDocument(const std::string& name, const ByteSink& put) {
    FileHandle handle = FileOpenMode(name.c_str(), 1);
    if (handle == kNoFile) return;
    BlockReader in(handle);
    for (int c; (c = in.Next()) >= 0;) {
        if (c != kEsc) {
            put(c);
        } else if (CopyNestedCode(in, put) != 0) {
            break;
        }
    }
    FileClose(handle);
}

// The sizes the picture header carries: the placement's fourth, fifth, second and third
// values, or the presentation's width and height.
std::array<int32_t, 4> HeaderSizes(const OleObject& tree, const OlePlacement* placement) {
    if (placement != nullptr) {
        const auto& v = placement->values;
        return {v[3], v[4], v[1], v[2]};
    }
    auto w = static_cast<int32_t>(OlePresentationWidth(&tree));
    auto h = static_cast<int32_t>(OlePresentationHeight(&tree));
    return {w, h, w, h};
}

}  // namespace

// The sizes come from HeaderSizes, and for a later runtime both pairs then go through
// FillSizesFromReport with the sizes last reported. OleEmitGraphic therefore has to run the
// sibling filter before calling this for a converted picture.
int OleEmitPictureHeader(const OleObject& tree, const OlePlacement* placement, int filter,
                         const ByteSink& put) {
    std::array<int32_t, 4> sizes = HeaderSizes(tree, placement);
    if (ThisFilter().later_runtime) {
        ReportedSizes r = ReportedSizesGet();
        detail::FillSizesFromReport(sizes[0], sizes[1], r.first, r.second);
        detail::FillSizesFromReport(sizes[2], sizes[3], r.first, r.second);
    }
    detail::SinkWriter out(put);
    out.Begin(codes::PictureHeader);
    out.Dec(filter == kMetafileFilter ? kPictureMetafile : filter);
    for (int32_t value : {1, 0, 0})
        out.Dec(value);
    for (int32_t value : sizes)
        out.Dec(value);
    out.End();
    return 0;
}

// The graphics flags are tested in order of precedence: kGfxGx emits nothing, 0x100 the header
// alone, 0x80 or 0x200 a record naming the data file, with a header in front only for 0x80. With
// none of them set, the picture is converted by the sibling filter and embedded as hex. Returns -1
// when that filter is missing or fails.
int OleEmitGraphic(const OleObject& tree, const OlePlacement* placement, const ByteSink& put,
                   const std::string& data_file, const std::string& output_file, int filter,
                   int id) {
    using detail::GraphicsFlag;
    if (GraphicsFlag(kGfxGx)) return 0;
    if (GraphicsFlag(0x100)) return OleEmitPictureHeader(tree, placement, filter, put);
    detail::SinkWriter out(put);
    if (GraphicsFlag(0x80) || GraphicsFlag(0x200)) {
        if (GraphicsFlag(0x80)) OleEmitPictureHeader(tree, placement, filter, put);
        out.Begin(codes::PictureFile);
        out.Text(data_file);
        out.End();
        // The record just written refers to this file by name, so it has to outlast the run.
        RecordTempFile(data_file.c_str());
        detail::KeepPastRun(data_file);
        return 0;
    }
    if (SiblingFilterExists(filter, 0) != 0) return -1;
    RunOptions& o = Options();
    if (placement != nullptr) {
        // The same two values that the header carries as its second pair of sizes, handed over
        // through the options before the filter runs.
        o.gs_first = placement->values[1];
        o.gs_second = placement->values[2];
    } else {
        o.gs_first = static_cast<int32_t>(OlePresentationWidth(&tree));
        o.gs_second = static_cast<int32_t>(OlePresentationHeight(&tree));
    }
    // Cleared before the run, so that sizes reported for an earlier picture cannot end up in this
    // one's header.
    if (ThisFilter().later_runtime) ClearReportedSizes();
    std::string format = detail::IdText(id);
    if (RunSiblingFilterResult(filter, 0, data_file.c_str(), output_file.c_str(), format.c_str()) !=
        0) {
        return -1;
    }
    // Written only after the filter has succeeded: a failed run leaves no header without data, and
    // the sizes it reported are available by now.
    OleEmitPictureHeader(tree, placement, kPictureConverted, put);
    out.Begin(codes::PictureData);
    detail::CopyFileToSink(output_file.c_str(), [&out](int byte) { out.HexByte(byte); });
    out.Us();
    out.End();
    return 0;
}

// Returns -1 when a temporary file cannot be had or neither form of the data can be written.
// Otherwise the result is 0, whatever the filters return.
int OleObjectConvertCore(const OleObject& tree, const OlePlacement* placement, const ByteSink& put,
                         bool presentation_first) {
    const std::string& reference = Options().intermediate_name;
    std::string data;
    if (TempName(reference.c_str(), data) != 0) return -1;
    detail::TempFile output;
    if (!output.Create()) return -1;
    output.Close();

    auto presentation = [&] { return OlePresentationToFile(&tree, data.c_str(), placement); };
    auto native = [&] { return OleNativeToFile(&tree, data.c_str(), placement); };
    // Both forms write to the same file name, and || tries the second only when the first fails.
    // An embedded object without native data thus falls back to its picture, or the other way
    // round.
    bool written = presentation_first ? presentation() == 0 || native() == 0
                                      : native() == 0 || presentation() == 0;
    if (!written) {
        output.Delete();
        return -1;
    }

    int variant = 0;
    int kind = DetectFileKind(data.c_str(), &variant);
    if (IsGraphicsFilter(kind)) {
        // For a graphic the detected variant goes along as the id, which becomes the format text
        // given to the filter.
        OleEmitGraphic(tree, placement, put, data, output.name(), kind, variant);
    } else if (kind > 0 && SiblingFilterExists(kind, 0) == 0) {
        std::string format = detail::IdText(variant);
        if (RunSiblingFilterResult(kind, 0, data.c_str(), output.name().c_str(), format.c_str()) ==
            0) {
            CopyNestedDocument(output.name(), put);
        }
    }

    // With either flag the data file may be named in the output, so it is left in place even when
    // temporary files are not being kept; the converted output is deleted all the same.
    bool named_by_record = detail::GraphicsFlag(0x80) || detail::GraphicsFlag(0x200);
    if ((Options().o_byte & kOleKeepFiles) != 0 || detail::KeepPictureTemps()) {
        detail::KeepPastRun(data);
        output.Keep();
    } else {
        if (!named_by_record) FileDelete(data.c_str());
        output.Delete();
    }
    return 0;
}

// Without a placement, the header sizes are the presentation's own width and height.
int OleObjectConvertNative(const OleObject& tree, const ByteSink& put) {
    return OleObjectConvertCore(tree, nullptr, put, false);
}

int OleObjectConvertPresentation(const OleObject& tree, const ByteSink& put) {
    return OleObjectConvertCore(tree, nullptr, put, true);
}

int OleObjectConvertNativeAt(const OleObject& tree, const OlePlacement& placement,
                             const ByteSink& put) {
    return OleObjectConvertCore(tree, &placement, put, false);
}

// The placement supplies both the header sizes and the sizes given to the graphics filter, in
// place of the presentation's own.
int OleObjectConvertPresentationAt(const OleObject& tree, const OlePlacement& placement,
                                   const ByteSink& put) {
    return OleObjectConvertCore(tree, &placement, put, true);
}

}  // namespace pvx
