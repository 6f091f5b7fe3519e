// Random documents through the path of an RTF mail body: the RTF reader inside a real "from"
// run, its stream turned into a CD file as vlirtf.so turns it, the file imported into a body
// builder of the core, the body written into a note and read back paragraph by paragraph.
//
// Input that does not begin like RTF is put behind "{\rtf1 " so that most runs reach the
// reader proper. Beyond "no crash, no hang, no sanitizer report": whenever the reader gives a
// document (results 0, 5 and 12, the ones vlirtf takes), the CD file is one the core imports,
// the body is written and its paragraphs read back, and every paragraph's text is valid UTF-8.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "pvx/runtime.h"
#include "reader/rtf_reader.h"
#include "run_internal.h"
#include "scratch_dir.h"
#include "stream_cd.h"
#include "vlcore/vlcore.h"

namespace {

void Require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}

constexpr plat::StringResource kStrings[] = {{20, "Fuzz RTF mail"}, {21, "0"}, {60, "RTF"}};

const std::string& ScratchDir() {
    return fuzzscratch::Dir("vorlin-vlirtf-fuzz");
}

bool ValidUtf8(const char* text, uint32_t length) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    for (uint32_t i = 0; i < length;) {
        const unsigned char c = p[i];
        uint32_t more = 0;
        if (c < 0x80)
            more = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            more = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            more = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            more = 3;
        else
            return false;
        if (length - i <= more) return false;
        for (uint32_t k = 1; k <= more; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        i += more + 1;
    }
    return true;
}

CoreStatus CheckParagraph(void* context, const char* text, uint32_t length) {
    ++*static_cast<uint32_t*>(context);
    Require(ValidUtf8(text, length), "a paragraph of the body is UTF-8");
    return CORE_NOERROR;
}

std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

}  // namespace

const pvx::FilterDescriptor& pvx::ThisFilter() {
    static const FilterDescriptor descriptor{
        "PVXFUZZ", 19, Direction::From, false, pvx::RtfToIntermediate, nullptr, kStrings};
    return descriptor;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string document(reinterpret_cast<const char*>(data), size);
    if (document.rfind("{\\rtf", 0) != 0) document = "{\\rtf1 " + document;
    const std::string in = ScratchDir() + "/in.rtf";
    const std::string out = ScratchDir() + "/out.int";
    const std::string cd_path = ScratchDir() + "/body.cd";
    {
        std::ofstream file(in, std::ios::binary | std::ios::trunc);
        file.write(document.data(), static_cast<std::streamsize>(document.size()));
    }
    ::unlink(out.c_str());
    static const char* const kNoOptions[] = {nullptr};
    pvx::detail::RunRequest request{in.c_str(), out.c_str(), "0",     kNoOptions,
                                    nullptr,    nullptr,     nullptr, nullptr};
    const int result = pvx::detail::RunInProcess(pvx::Direction::From, request);
    Require(result == 0 || result == 5 || result == 12 || result == 9,
            "the run ends normally, with a warning or refusing the format");
    if (result == 9) return 0;

    const std::string cd = vlirtf::CdOfStream(ReadAll(out));
    {
        std::ofstream file(cd_path, std::ios::binary | std::ios::trunc);
        file.write(cd.data(), static_cast<std::streamsize>(cd.size()));
    }
    CoreNote note = 0;
    Require(CoreNoteCreate(0, &note) == CORE_NOERROR, "a note to hold the body");
    CoreHandle builder = 0;
    Require(CoreRichTextCreate(note, "Body", &builder) == CORE_NOERROR, "a body builder");
    CoreParaStyle style;
    CoreTextStyleInit(&style);
    uint32_t style_id = 0;
    Require(CoreRichTextDefineStyle(builder, "NoteText", &style, &style_id) == CORE_NOERROR,
            "the body's style");
    Require(CoreImportCd(builder, cd_path.c_str(), 0) == CORE_NOERROR,
            "the CD file of every document imports");
    Require(CoreRichTextClose(builder, nullptr, nullptr, nullptr, nullptr) == CORE_NOERROR,
            "the body is written");
    uint16_t type = 0;
    CoreHandle value = 0;
    uint32_t length = 0;
    Require(CoreNoteReadItem(note, "Body", 4, 0, &type, &value, &length) == CORE_NOERROR,
            "the note holds the body");
    const void* bytes = CoreHandleLock(value);
    Require(bytes != nullptr && length >= 2, "the body has its type word");
    uint32_t paragraphs = 0;
    Require(CoreRichTextParagraphs(static_cast<const uint8_t*>(bytes) + 2, length - 2,
                                   CheckParagraph, &paragraphs) == CORE_NOERROR,
            "the body's paragraphs read back");
    CoreHandleUnlock(value);
    CoreNoteClose(note);
    return 0;
}
