// "[sty]": the style sheet a document names, read for its "[tag]" sections.
//
// The name comes from the document, so it is never opened as it stands: only its last
// component is looked for, beside the document and in the folder STYLES beside the
// document's folder, the two places a style sheet is kept, under the runtime's rule for files
// a document names. A sheet that is not found is ignored.
#include <string>
#include <vector>

#include "pvx/files.h"
#include "pvx/options.h"
#include "pvx/stream.h"
#include "reader/input.h"
#include "reader/lines.h"
#include "reader/sections.h"
#include "reader/styles.h"

namespace pvx::tarnly {

namespace {

constexpr size_t kNameLine = 512;
constexpr int32_t kBlock = 300;
constexpr int kStyleSheetKind = 3;

// The sheet's bytes, read a block at a time, with its own store of bytes given back, so that
// nothing read from the sheet can reach the document's input.
struct SheetSource {
    FileHandle handle = kNoFile;
    uint8_t block[kBlock] = {};
    int32_t count = 0;
    int32_t at = 0;
    bool last = false;
    std::vector<uint8_t> given_back;
};

SheetSource* g_sheet = nullptr;

int SheetGet() {
    SheetSource& s = *g_sheet;
    if (!s.given_back.empty()) {
        int c = s.given_back.back();
        s.given_back.pop_back();
        return c;
    }
    if (s.at >= s.count) {
        if (s.last) return -1;
        s.count = FileRead(s.handle, s.block, kBlock);
        s.at = 0;
        if (s.count <= 0) {
            s.count = 0;
            s.last = true;
            return -1;
        }
        if (s.count < kBlock) s.last = true;
    }
    return s.block[s.at++];
}

void SheetUnget(int byte) {
    g_sheet->given_back.push_back(static_cast<uint8_t>(byte));
}

// The last component of a name the document gives, after "\" or "/".
std::string LastComponent(const std::string& name) {
    size_t cut = name.find_last_of("\\/");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

// The sheet as the input for as long as it lives; the document's input again after it, also
// when the run ends early while the sheet is read.
class SheetInput {
  public:
    SheetInput(TarnlyReader& r, SheetSource& sheet) : r_(r), document_input_(r.input) {
        r.input = InputState{};
        g_sheet = &sheet;
        InputFromCallbackPair(SheetGet, SheetUnget);
    }
    ~SheetInput() {
        InputFromFile();
        g_sheet = nullptr;
        r_.input = document_input_;
    }
    SheetInput(const SheetInput&) = delete;
    SheetInput& operator=(const SheetInput&) = delete;

  private:
    TarnlyReader& r_;
    const InputState document_input_;
};

void ReadSheet(TarnlyReader& r, SheetSource& sheet) {
    SheetInput input(r, sheet);
    for (;;) {
        int id = NextSection(r);
        if (id == kEndOfInput || id == kSectionEnd || r.run_error != 0) break;
        if (id != kSectionStyle) continue;
        SkipHeaderLine(r);
        if (r.run_error == 0) ReadStyle(r);
    }
    // The sheet's end, wherever it comes, is its normal end.
    if (r.run_error == 9) r.run_error = 0;
}

}  // namespace

void LoadStyleSheet(TarnlyReader& r) {
    std::string line;
    if (!ReadLine(r, line, kNameLine) || line.empty()) return;
    const std::string name = LastComponent(line);
    std::string path = FindFileBesideDocument("", name);
    if (path.empty()) path = FindFileBesideDocument("../STYLES", name);
    if (path.empty()) return;
    SheetSource sheet;
    sheet.handle = FileOpenMode(path.c_str(), 1);
    if (sheet.handle == kNoFile) return;
    ReadSheet(r, sheet);
    FileClose(sheet.handle);
    AddDependentFile(path.c_str(), kStyleSheetKind);
    if (r.style_count > 0) r.sheet_styles = r.style_count;
}

}  // namespace pvx::tarnly
