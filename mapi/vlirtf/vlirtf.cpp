// vlirtf.so: converts an RTF file into a CD file, given the 532-byte parameter block of the
// mail library (source path at 6, target path at 270). The RTF goes through our RTF reader
// PVX19F, run in process as the product's import code runs a filter; its intermediate
// stream's paragraphs, line breaks, tabs and character attributes become CD records.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cd_writer.h"
#include "platform/modules.h"
#include "pvx/abi.h"
#include "stream_parser.h"
#include "vlcore/vlcore.h"
#include "vlmail/mail.h"

namespace {

constexpr uint32_t kNotRtf = CORE_ERR_FILE;
constexpr uint32_t kMaxRtf = 64u * 1024u * 1024u;

struct Attribute {
    const char* on;
    const char* off;
    uint32_t bit;
};
constexpr Attribute kAttributes[] = {
    {"BBT", "EBT", CORE_CD_BOLD},      {"ITO", "ITF", CORE_CD_ITALIC},
    {"BUL", "EUL", CORE_CD_UNDERLINE}, {"BDU", "EDU", CORE_CD_UNDERLINE},
    {"BSO", "ESO", CORE_CD_STRIKE},    {"SPS", "EPS", CORE_CD_SUPERSCRIPT},
    {"SBS", "EBS", CORE_CD_SUBSCRIPT},
};

// A path field of the block: NUL-terminated within its 256 bytes, else empty.
std::string PathField(const uint8_t* block, size_t at) {
    const void* nul = std::memchr(block + at, 0, 256);
    if (nul == nullptr) return "";
    return std::string(reinterpret_cast<const char*>(block + at));
}

bool ReadFile(const std::string& path, uint32_t limit, std::string* out) {
    CoreFile file = 0;
    if (CoreFileOpen(path.c_str(), CORE_FILE_READ, &file) != CORE_NOERROR) return false;
    out->clear();
    char buffer[0x4000];
    bool ok = true;
    for (;;) {
        uint16_t n = 0;
        if (CoreFileRead(file, buffer, sizeof buffer, &n) != CORE_NOERROR) {
            ok = false;
            break;
        }
        if (n == 0) break;
        if (out->size() + n > limit) {
            ok = false;
            break;
        }
        out->append(buffer, n);
    }
    CoreFileClose(file);
    return ok;
}

// The filter's text runs are in the Windows Latin set; the core's set is UTF-8.
class Latin {
  public:
    Latin() { CoreCharsetLoad("q_cp1252.cls", &table_, 0); }
    ~Latin() {
        if (table_ != 0) CoreHandleFree(table_);
    }
    Latin(const Latin&) = delete;
    Latin& operator=(const Latin&) = delete;
    std::string ToCore(const std::string& text) const {
        std::string out;
        const void* t = table_ != 0 ? CoreHandleLock(table_) : nullptr;
        for (size_t at = 0; at < text.size(); at += 4096) {
            const std::string part = text.substr(at, 4096);
            std::string buffer(part.size() * 4 + 4, '\0');
            uint16_t n = t != nullptr
                             ? CoreCharsetTranslate(part.data(), static_cast<uint16_t>(part.size()),
                                                    buffer.data(),
                                                    static_cast<uint16_t>(buffer.size()), t, 1)
                             : 0;
            out.append(t != nullptr ? buffer.substr(0, n) : part);
        }
        if (t != nullptr) CoreHandleUnlock(table_);
        return out;
    }

  private:
    CoreHandle table_ = 0;
};

// A character of a code page (a CodePageCharacter record: the code page in decimal, the
// character in hex) in the core's set; empty when it does not translate.
std::string CodePageCharacter(const pvxdump::Entry& e, const Latin& latin) {
    if (e.params.size() < 2) return "";
    char* end = nullptr;
    const std::string& page_text = e.params[0].bytes;
    const std::string& char_text = e.params[1].bytes;
    long page = std::strtol(page_text.c_str(), &end, 10);
    if (end == page_text.c_str() || *end != '\0') return "";
    long code = std::strtol(char_text.c_str(), &end, 16);
    if (end == char_text.c_str() || *end != '\0' || code <= 0 || code > 0xFF) return "";
    const std::string byte(1, static_cast<char>(code));
    if (page == 819 || page == 1252 || page == 28591) return latin.ToCore(byte);
    if (page <= 0 || page > 99999) return "";
    const std::string file = "q_cp" + std::to_string(page) + ".cls";
    CoreHandle table = 0;
    if (CoreCharsetLoad(file.c_str(), &table, 0) != CORE_NOERROR) return "";
    std::string out;
    if (const void* t = CoreHandleLock(table)) {
        char buffer[8];
        uint16_t n = CoreCharsetTranslate(byte.data(), 1, buffer, sizeof buffer, t, 1);
        out.assign(buffer, n);
        CoreHandleUnlock(table);
    }
    CoreHandleFree(table);
    return out;
}

std::string Convert(const std::string& stream) {
    pvxdump::Parsed parsed = pvxdump::ParseStream(stream);
    vlirtf::CdWriter cd;
    Latin latin;
    uint32_t attributes = 0;
    // The reader follows a code-page character by its extended-set form; one is enough.
    bool after_code_page = false;
    for (const pvxdump::Entry& e : parsed.entries) {
        if (e.depth != 0) continue;  // headers, footers, notes: not body text
        const bool was_after = after_code_page;
        after_code_page = false;
        if (!e.is_record) {
            cd.Text(latin.ToCore(e.text), attributes);
            continue;
        }
        const std::string& code = e.letters;
        if (code == "XCS") {
            cd.Text(CodePageCharacter(e, latin), attributes);
            after_code_page = true;
        } else if (code == "UCS" && was_after) {
            continue;
        } else if (code == "HNL" || code == "HNP") {
            cd.Paragraph();
        } else if (code == "NLN") {
            cd.LineBreak();
        } else if (code == "TAB" || code == "DTB") {
            cd.Text("\t", attributes);
        } else if (code == "SNL" || code == "ELP" || code == "NBR") {
            cd.Text(" ", attributes);
        } else {
            for (const Attribute& a : kAttributes) {
                if (code == a.on) attributes |= a.bit;
                if (code == a.off) attributes &= ~a.bit;
            }
        }
    }
    return cd.bytes();
}

// The reader, loaded for one conversion. A filter runs in process once per load and hands
// every later run of that load to the separate converter program (a process per body), so
// each conversion loads its own copy and lets it go afterwards.
class Reader {
  public:
    Reader() {
        std::string self = plat::ModuleFileName(reinterpret_cast<const void*>(&Convert));
        std::string dir = self.substr(0, self.find_last_of('/') + 1);
        module_ = plat::LoadLibrary((dir + plat::LibraryFileName("PVX19F")).c_str());
        if (module_ != nullptr)
            from_ = reinterpret_cast<decltype(&PLXfrom)>(plat::GetProcAddress(module_, "PLXfrom"));
    }
    ~Reader() {
        if (module_ != nullptr) plat::FreeLibrary(module_);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    decltype(&PLXfrom) from() const { return from_; }

  private:
    plat::ModuleHandle module_ = nullptr;
    decltype(&PLXfrom) from_ = nullptr;
};

uint32_t RunReader(const std::string& source, std::string* stream) {
    Reader reader;
    auto from = reader.from();
    if (from == nullptr) return CORE_ERR_NO_SUCH_PROGRAM;
    // A unique name in the process's private temporary directory (0700); the reader creates
    // the file itself.
    char path[256];
    CoreFile file = 0;
    CoreStatus status = CoreTempFileCreate(nullptr, "~VRT", nullptr, path, sizeof path, &file);
    if (status != CORE_NOERROR) return status;
    CoreFileClose(file);
    CoreFileDelete(path);
    const char* no_options[] = {nullptr};
    int32_t result = from(source.c_str(), path, "", no_options, nullptr);
    bool read = result == 0 && ReadFile(path, kMaxRtf * 4, stream);
    CoreFileDelete(path);
    if (result != 0 || !read) return kNotRtf;
    return 0;
}

}  // namespace

// The conversion entry (the library's ordinal 2): 0, or a core status.
extern "C" __attribute__((visibility("default"))) uint32_t VlirtfOrdinal2(void* parameters) {
    if (parameters == nullptr) return CORE_ERR_BAD_ARGUMENT;
    const auto* block = static_cast<const uint8_t*>(parameters);
    const std::string source = PathField(block, MAIL_RTF_SOURCE);
    const std::string target = PathField(block, MAIL_RTF_TARGET);
    if (source.empty() || target.empty()) return CORE_ERR_BAD_ARGUMENT;
    std::string head;
    CoreFile file = 0;
    if (CoreFileOpen(source.c_str(), CORE_FILE_READ, &file) != CORE_NOERROR)
        return CORE_ERR_NO_SUCH_FILE;
    char start[5] = {};
    uint16_t n = 0;
    CoreFileRead(file, start, 5, &n);
    CoreFileClose(file);
    if (n < 5 || std::memcmp(start, "{\\rtf", 5) != 0) return kNotRtf;
    std::string stream;
    uint32_t status = RunReader(source, &stream);
    if (status != 0) return status;
    const std::string cd = Convert(stream);
    if (CoreFileOpen(target.c_str(), CORE_FILE_READ_WRITE, &file) != CORE_NOERROR)
        return CORE_ERR_FILE;
    CoreStatus written = CoreFileWrite(file, cd.data(), static_cast<uint32_t>(cd.size()));
    CoreStatus closed = CoreFileClose(file);
    return written != CORE_NOERROR ? written : closed;
}
