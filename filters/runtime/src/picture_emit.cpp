// Pictures whose bytes a format side hands over: raw, through a graphics filter, or into a
// file the stream refers to.
#include <vector>

#include "picture_internal.h"
#include "pvx/catalogue.h"
#include "pvx/options.h"
#include "pvx/pictures.h"
#include "pvx/records.h"
#include "pvx/run.h"
#include "pvx/siblings.h"
#include "pvx/stream.h"

namespace pvx {
namespace {

using detail::GraphicsFlag;
using detail::TempFile;

// The records of a picture whose bytes go out as they came.
void WriteRaw(const PictureInfo& info, const ByteSource& source, int mode) {
    if (info.kind == kPictureMacintosh) {
        if (mode == 1) {
            CodeBegin(codes::MacintoshImage);
            for (int value : {0, 0, 0, info.height / 20, info.width / 20, 0})
                ParamDecWord(value);
        }
        for (int byte; (byte = source()) >= 0;)
            ParamHexByteUs(byte);
        if (mode == 1) CodeEnd();
        return;
    }
    if (mode == 1) {
        EmitPictureHeader(info);
        CodeBegin(codes::PictureData);
        if (info.kind == kPictureMetafile) ParamDecWord(0);
    }
    for (int byte; (byte = source()) >= 0;)
        PutHexByte(byte);
    if (mode == 1) {
        OutByte(kUs);
        CodeEnd();
    }
}

// The source into the file, a block at a time; with "/GVRH" or "/GER" the first block is
// preceded by the picture file header of its format. The header's filter number, or 0.
// Bytes taken from the source cannot be given back, so a file that will not take them ends
// the run with the write error rather than losing part of the picture.
int CopySource(const PictureInfo& info, const ByteSource& source, TempFile& file) {
    bool with_header = GraphicsFlag(0x400);
    int header_filter = 0;
    std::vector<uint8_t> block;
    block.reserve(detail::kPictureBlock);
    bool first = true;
    for (bool more = true; more;) {
        block.clear();
        while (block.size() < detail::kPictureBlock) {
            int byte = source();
            if (byte < 0) {
                more = false;
                break;
            }
            block.push_back(static_cast<uint8_t>(byte));
        }
        if (first && with_header) {
            auto outcome = detail::WritePictureFileHeaderChecked(
                file.handle(), block.data(), static_cast<int32_t>(block.size()), info);
            if (!outcome.written) AbortConverter(kExitWriteError);
            header_filter = outcome.filter;
        }
        first = false;
        if (!file.Write(block)) AbortConverter(file.WriteErrorCode());
    }
    if (with_header) PictureFileFixup(file.handle(), header_filter);
    return header_filter;
}

// Runs the graphics filter for number over the picture; on "not my format" the file's kind is
// asked once more and that filter, when there is one, runs instead. The filter's result, or
// -1 when none could run.
int RunGraphicsFilter(PictureInfo& info, int number, const TempFile& in, const TempFile& out) {
    std::string format = detail::IdText(info.id);
    int result =
        RunSiblingFilterResult(number, 0, in.name().c_str(), out.name().c_str(), format.c_str());
    if (result == kExitWrongFormat) {
        info.kind = kUnknownGraphicsFilter;
        int again = DetectFileKind(in.name().c_str(), nullptr);
        if (IsGraphicsFilter(again) && again != number && SiblingFilterExists(again, 0) == 0) {
            result = RunSiblingFilterResult(again, 0, in.name().c_str(), out.name().c_str(),
                                            format.c_str());
        }
    }
    return result;
}

}  // namespace

int EmitPictureHeader(const PictureInfo& info) {
    CodeBegin(codes::PictureHeader);
    ParamDecWord(info.kind == kPictureUnknown ? kUnknownGraphicsFilter : info.kind);
    for (int32_t value : {info.value1, info.value2, info.value3, info.width, info.height,
                          info.goal_width, info.goal_height}) {
        ParamDecWord(value);
    }
    return CodeEnd();
}

int ConvertPictureViaSibling(PictureInfo& info, const ByteSource& source, int mode) {
    if (!GraphicsFlag(kGfxCdc)) return -1;
    bool to_file = GraphicsFlag(0x80) || GraphicsFlag(0x200);
    if (!to_file && info.kind != kPictureUnknown &&
        SiblingFilterExists(PictureKindToFilter(info.kind), 0) != 0) {
        return -1;
    }
    TempFile data;
    TempFile converted;
    if (!data.Create() || !converted.Create()) {
        data.Delete();
        converted.Delete();
        return -1;
    }
    converted.Close();
    ClearReportedSizes();
    RunOptions& o = Options();
    o.gs_first = info.goal_width;
    o.gs_second = info.goal_height;

    int header_filter = CopySource(info, source, data);
    data.Close();

    if (GraphicsFlag(0x80) || GraphicsFlag(0x200)) {
        if (info.kind == kPictureUnknown) {
            info.kind = GraphicsFlag(0x80) && GraphicsFlag(0x400) && header_filter > 0
                            ? header_filter
                            : kUnknownGraphicsFilter;
        }
        if (GraphicsFlag(0x80)) EmitPictureHeader(info);
        detail::EmitPictureFileReference(data.name());
        RecordTempFile(data.name().c_str());
        data.Keep();  // the record names it
        converted.Delete();
        return 0;
    }

    int result = -1;
    int number = PictureKindToFilter(info.kind);
    if (info.kind == kPictureUnknown) {
        number = DetectFileKind(data.name().c_str(), nullptr);
        if (!IsGraphicsFilter(number) || SiblingFilterExists(number, 0) != 0) {
            info.kind = kUnknownGraphicsFilter;
            number = 0;
        }
    }
    bool ran = false;
    if (number != 0) {
        result = RunGraphicsFilter(info, number, data, converted);
        ran = result != -1;
    }
    if (result == 0) info.kind = kPictureConverted;
    if (ran) detail::FillPictureSizes(info);

    if (mode == 1) {
        EmitPictureHeader(info);
        CodeBegin(codes::PictureData);
        if (info.kind == kPictureMetafile) ParamDecWord(0);
    }
    detail::CopyFileAsHex((result == 0 ? converted : data).name().c_str());
    if (mode == 1) {
        OutByte(kUs);
        CodeEnd();
    }
    data.Dispose();
    converted.Dispose();
    return result == -1 ? kExitWrongFormat : result;
}

int EmitPicture(PictureInfo& info, const ByteSource& source, int mode) {
    const RunOptions& o = Options();
    if (GraphicsFlag(kGfxGx)) return -1;
    if (GraphicsFlag(0x100)) {
        EmitPictureHeader(info);
        return -1;
    }
    int result = -1;
    if (!o.g1 && info.kind != o.gtf && GraphicsFlag(kGfxCdc)) {
        result = ConvertPictureViaSibling(info, source, mode);
    }
    if (result == -1) WriteRaw(info, source, mode);
    return result;
}

}  // namespace pvx
