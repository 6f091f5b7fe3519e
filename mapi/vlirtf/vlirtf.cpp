// vlirtf.so: converts an RTF file into a CD file, given the 532-byte parameter block of the
// mail library (source path at 6, target path at 270). The RTF goes through our RTF reader
// PVX19F, run in process as the product's import code runs a filter; its intermediate
// stream's paragraphs, line breaks, tabs and character attributes become CD records.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/modules.h"
#include "pvx/abi.h"
#include "stream_cd.h"
#include "vlcore/vlcore.h"
#include "vlmail/mail.h"

namespace {

constexpr uint32_t kNotRtf = CORE_ERR_FILE;
constexpr uint32_t kMaxRtf = 64u * 1024u * 1024u;
constexpr int32_t kWarningDamaged = 5;
constexpr int32_t kWarningLoss = 12;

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

// The reader, loaded for one conversion. A filter runs in process once per load and hands
// every later run of that load to the separate converter program (a process per body), so
// each conversion loads its own copy and lets it go afterwards.
class Reader {
  public:
    Reader() {
        static const int anchor = 0;
        std::string self = plat::ModuleFileName(&anchor);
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
    // Warnings 5 (a damaged document, kept as far as it was read) and 12 (something left
    // out) still give the document: the body keeps what the reader kept.
    const bool converted = result == 0 || result == kWarningDamaged || result == kWarningLoss;
    bool read = converted && ReadFile(path, kMaxRtf * 4, stream);
    CoreFileDelete(path);
    if (!read) return kNotRtf;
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
    const std::string cd = vlirtf::CdOfStream(stream);
    if (CoreFileOpen(target.c_str(), CORE_FILE_READ_WRITE, &file) != CORE_NOERROR)
        return CORE_ERR_FILE;
    CoreStatus written = CoreFileWrite(file, cd.data(), static_cast<uint32_t>(cd.size()));
    CoreStatus closed = CoreFileClose(file);
    return written != CORE_NOERROR ? written : closed;
}
