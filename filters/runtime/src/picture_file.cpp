// Pictures a document names by file.
#include <optional>
#include <string>

#include "document_files.h"
#include "picture_internal.h"
#include "pvx/catalogue.h"
#include "pvx/filter.h"
#include "pvx/options.h"
#include "pvx/pictures.h"
#include "pvx/records.h"
#include "pvx/siblings.h"
#include "pvx/stream.h"

namespace pvx {
namespace {

using detail::GraphicsFlag;

// PictureFile naming a file the document names, with its size as the document gives it.
void EmitNamedReference(const std::string& name, const PictureInfo& info) {
    CodeBegin(codes::PictureFile);
    ParamPlainText(name.c_str());
    ParamDecWord(1);
    ParamDecWord(info.width);
    ParamDecWord(info.height);
    CodeEnd();
}

// PictureFileData: the name, the size and the file's bytes inline.
void EmitFileData(const std::string& name, const PictureInfo& info) {
    CodeBegin(codes::PictureFileData);
    ParamPlainText(name.c_str());
    ParamDecWord(info.width);
    ParamDecWord(info.height);
    detail::CopyFileAsHex(name.c_str());
    OutByte(kUs);
    CodeEnd();
}

// The early rules of the Tarnly Pro writer's runtime build: the conversion flag is tested
// before anything else, and a reference (also for "/GVR") names the file found beside the
// document, or the name as given. True when they decided the result.
bool LaterBuildDecides(const PictureInfo& info, const char* name, int& result) {
    result = -1;
    if (GraphicsFlag(kGfxGx) || Options().g1 || !GraphicsFlag(kGfxCdc)) return true;
    if (!GraphicsFlag(0x10) && !GraphicsFlag(0x80)) return false;
    std::optional<std::string> found = detail::FindDocumentNamedFile(name);
    EmitNamedReference(found ? *found : std::string(name), info);
    result = 0;
    return true;
}

}  // namespace

int EmitPictureFile(PictureInfo& info, const char* name, int mode) {
    if (name == nullptr) return -1;
    RunOptions& o = Options();
    ClearReportedSizes();
    o.gs_first = info.goal_width;
    o.gs_second = info.goal_height;
    AddDependentFile(name, 2);

    if (int result; ThisFilter().later_runtime) {
        if (LaterBuildDecides(info, name, result)) return result;
    } else {
        if (GraphicsFlag(kGfxGx)) return -1;
        if (GraphicsFlag(0x10)) {
            EmitNamedReference(name, info);
            return 0;
        }
        if (!GraphicsFlag(kGfxCdc)) return -1;
    }

    std::optional<std::string> found = detail::FindDocumentNamedFile(name);
    if (!found) return -1;
    if (GraphicsFlag(0x40)) {
        EmitFileData(*found, info);
        return 0;
    }

    int number = info.kind == kPictureUnknown ? DetectFileKind(found->c_str(), nullptr)
                                              : PictureKindToFilter(info.kind);
    if (!IsGraphicsFilter(number)) return -1;
    bool converted = false;
    detail::TempFile output;
    if (number != PictureKindToFilter(o.gtf)) {
        if (SiblingFilterExists(number, 0) != 0) return -1;
        if (!output.Create()) return -1;
        output.Close();
        std::string format = detail::IdText(info.id);
        if (RunSiblingFilterResult(number, 0, found->c_str(), output.name().c_str(),
                                   format.c_str()) != 0) {
            output.Delete();
            return -1;
        }
        converted = true;
        info.kind = kPictureConverted;
        detail::FillPictureSizes(info);
    }

    if (mode == 1) {
        EmitPictureHeader(info);
        CodeBegin(codes::PictureData);
        if (info.kind == kPictureMetafile) ParamDecWord(0);
    }
    detail::CopyFileAsHex(converted ? output.name().c_str() : found->c_str());
    if (mode == 1) {
        OutByte(kUs);
        CodeEnd();
    }
    if (converted) output.Dispose();
    return o.g1 && !converted ? -1 : 0;
}

}  // namespace pvx
