// Pictures in files: a PictureFile record names one, a PictureFileData record carries one's
// bytes, which go into a file beside the output. Either becomes an IMPORT field.
#include <string>

#include "pvx/catalogue.h"
#include "pvx/options.h"
#include "pvx/pictures.h"
#include "pvx/records.h"
#include "writer/handlers.h"
#include "writer/paragraph_props.h"
#include "writer/pictures.h"
#include "writer/record_text.h"
#include "writer/rtf_output.h"
#include "writer/writer_state.h"

namespace pvx {
namespace {

constexpr int kNameCharacters = 256;
constexpr int kNameBytes = 300;

bool IsHexDigit(int c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// One byte of the path. A backslash is doubled for the field instruction and again for
// RTF; braces are escaped so that a name cannot close the field's groups; control bytes
// are left out and bytes from 128 on are written as "\'" escapes.
void WritePathByte(int c) {
    if (c == '\\') {
        OutRtfString("\\\\\\\\");
    } else if (c == '{' || c == '}') {
        OutRtfByte('\\');
        OutRtfText(c);
    } else if (c >= 128) {
        WriteHexEscape(c);
    } else if (c >= 32) {
        OutRtfText(c);
    }
}

}  // namespace

void WriteImportField(const char* path) {
    OutRtfString("{\\field{\\*\\fldinst IMPORT ");
    for (const char* at = path; *at != '\0'; ++at) {
        // A name read from a record keeps its characters from 128 on as "\'" escapes, which
        // stand as they are.
        if (at[0] == '\\' && at[1] == '\'' && IsHexDigit(at[2]) && IsHexDigit(at[3])) {
            for (int i = 0; i < 4; ++i)
                OutRtfText(static_cast<unsigned char>(at[i]));
            at += 3;
            continue;
        }
        WritePathByte(static_cast<unsigned char>(*at));
    }
    OutRtfString(" \\\\* mergeformat}{\\fldrslt }}");
}

int PictureFileImport(int, int) {
    char name[kNameBytes];
    ReadRecordText(name, kNameCharacters, kNameBytes, 0);
    std::string path;
    OutputFilePath(Writer().target_path.c_str(), name, path);
    CodeSkip();
    if (path.empty()) return 0;
    WritePendingParagraph();
    WriteImportField(path.c_str());
    return 0;
}

// The file goes beside the output, so a run that writes no file has no place for it.
int PictureDataImport(int, int) {
    RtfWriterState& w = Writer();
    PictureInfo& info = w.pictures.export_info;
    info.width = -1;
    info.height = -1;
    std::string name;
    if (!w.target_path.empty() && ExportPictureToFile(info, w.target_path.c_str(), name) == 0) {
        WritePendingParagraph();
        WriteImportField(name.c_str());
    }
    return CodeSkip();
}

}  // namespace pvx
