// The "to" side: picture bytes of the stream back out into files and through graphics
// filters, and the names of the files written beside the output.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "document_files.h"
#include "picture_internal.h"
#include "pvx/options.h"
#include "pvx/pictures.h"
#include "pvx/records.h"
#include "pvx/siblings.h"

namespace pvx {
namespace {

// Lives as long as the loaded filter, like the temporary-name counter.
uint32_t g_picture_counter = 0;

constexpr uint32_t kPictureNameValues = 1000000;
constexpr size_t kFileNameKept = 255;  // 254 characters and the NUL
constexpr size_t kOutputNameMax = 200;

std::string DirectoryOf(const char* path) {
    std::string s = path != nullptr ? path : "";
    size_t cut = s.find_last_of("\\/:");
    return cut == std::string::npos ? std::string() : s.substr(0, cut + 1);
}

// A base name that may become a file's name beside the output as it is: no hidden or
// relative names, no control bytes, no separators, not too long.
bool FitForFileName(const std::string& base) {
    if (base.empty() || base.size() > kOutputNameMax || base[0] == '.') return false;
    for (unsigned char c : base) {
        if (c < 32 || c == 127 || c == '/' || c == '\\' || c == ':') return false;
    }
    return true;
}

// The bytes of the current hex parameter into a fresh temporary, then through the "to"
// graphics filter number into output. The filter's result, or -1.
int ConvertParameter(const PictureInfo& info, int number, detail::TempFile& input,
                     const std::string& output) {
    if (!input.Create()) return -1;
    if (!detail::CopyHexParameterToFile(input)) {
        input.Delete();
        return -1;
    }
    input.Close();
    std::string format = detail::IdText(info.id);
    return RunSiblingFilterResult(number, 1, input.name().c_str(), output.c_str(), format.c_str());
}

}  // namespace

int PictureTempName(const char* reference, const char* extension, std::string& out) {
    std::string directory = DirectoryOf(reference);
    for (uint32_t tries = 0; tries < kPictureNameValues; ++tries) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%06u", g_picture_counter++ % kPictureNameValues);
        std::string name =
            directory + "GR" + digits + "." + (extension != nullptr ? extension : "");
        if (FileMissing(name.c_str()) != 0) {
            out = std::move(name);
            return 0;
        }
    }
    return -1;
}

int PictureOutputName(const char* file_name, const char* reference, std::string& out) {
    std::string base = detail::BaseName(file_name != nullptr ? file_name : "");
    if (FitForFileName(base)) {
        std::string name = DirectoryOf(reference) + base;
        if (FileMissing(name.c_str()) != 0) {
            out = std::move(name);
            return 0;
        }
    }
    return PictureTempName(reference, "GRX", out);
}

int ExportPictureViaSibling(PictureInfo& info, const ByteSink& writer) {
    int number = PictureKindToFilter(info.kind);
    if (Options().graphics_flags == 0 || SiblingFilterExists(number, 1) != 0) return -1;
    detail::TempFile input;
    detail::TempFile output;
    if (!output.Create()) return -1;
    output.Close();
    int result = ConvertParameter(info, number, input, output.name());
    if (result == 0) {
        info.kind = kPictureConverted;
        detail::CopyFileToSink(output.name().c_str(), writer);
    }
    input.Dispose();
    output.Dispose();
    return result;
}

int ExportObjectViaSibling(PictureInfo& info, int filter, const char* reference,
                           const char* extension, std::string& name) {
    if (Options().graphics_flags == 0 || SiblingFilterExists(filter, 1) != 0) return -1;
    std::string output;
    if (PictureTempName(reference, extension, output) != 0) return -1;
    FileHandle made = detail::CreateKeptFile(output.c_str());
    if (made == kNoFile) return -1;
    FileClose(made);
    detail::TempFile input;
    int result = ConvertParameter(info, filter, input, output);
    input.Dispose();
    if (result != 0) {
        FileDelete(output.c_str());
        return result;
    }
    info.kind = kPictureConverted;
    name = output;
    return 0;
}

int ExportPictureToFile(PictureInfo& info, const char* reference, std::string& name) {
    char file_name[kFileNameKept];
    if (ReadParamText(file_name, sizeof file_name) < 0) file_name[0] = '\0';
    info.width = ParamDecRead();
    info.height = ParamDecRead();
    if (PictureOutputName(file_name, reference, name) != 0) return -1;
    FileHandle out = detail::CreateKeptFile(name.c_str());
    if (out == kNoFile) return -1;
    std::vector<uint8_t> block;
    block.reserve(detail::kPictureBlock);
    bool good = true;
    for (int byte; good && (byte = ParamHexRead2()) >= 0;) {
        block.push_back(static_cast<uint8_t>(byte));
        if (block.size() == detail::kPictureBlock) {
            good = detail::WriteAll(out, block);
            block.clear();
        }
    }
    good = good && detail::WriteAll(out, block);
    FileClose(out);
    if (!good) {
        FileDelete(name.c_str());
        return -1;
    }
    return 0;
}

}  // namespace pvx
