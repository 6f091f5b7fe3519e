// The intermediate stream of the RTF reader as a CD file of the core: the body's paragraphs,
// line breaks, tabs and text runs with their character attributes (headers, footers and notes
// are left out).
#include "stream_cd.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "cd_writer.h"
#include "stream_parser.h"
#include "vlcore/vlcore.h"

namespace vlirtf {
namespace {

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

}  // namespace

std::string CdOfStream(const std::string& stream) {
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

}  // namespace vlirtf
