// Web retrieval from the fixture pages of the data directory: "http://HOST/PATH" (or https)
// is the file VLCORE_DATA/web/HOST/PATH; the network is never used.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "bytes.h"
#include "database_paths.h"
#include "environment.h"
#include "text_util.h"
#include "vlcore/database.h"
#include "vlcore/items.h"
#include "vlcore/memory.h"
#include "vlcore/richtext.h"
#include "vlcore/status.h"
#include "vlcore/web.h"

namespace vlcore {
namespace {

// ReadPage tests the size after each append, so a page of exactly 1048576 bytes still passes.
constexpr size_t kMaxPage = 1u << 20;
constexpr char kWebFolder[] = "web";

// The comparison is exact, so the caller must pass the scheme in lower case, as CoreUrlParse does.
bool WebScheme(const std::string& scheme) {
    return scheme == "http" || scheme == "https";
}

// HOST/PATH of an address after its scheme ("//" first), checked; empty when it names nothing
// below the web folder (no host, "..", an absolute path).
std::string PagePath(const std::string& rest) {
    // Example: "//HOST/docs/?q=1" loses its query, splits into host "host" and path "docs/", and
    // is checked as "host/docs/index.html".
    if (rest.size() < 2 || rest.compare(0, 2, "//") != 0) return {};
    std::string tail = rest.substr(2);
    // The query and fragment go before the host is split off; otherwise the slash in
    // "//HOST?x=a/b" would be taken for the end of the host.
    const size_t cut = tail.find_first_of("?#");
    if (cut != std::string::npos) tail.resize(cut);
    const size_t slash = tail.find('/');
    // Only the host is folded to lower case; the path keeps its case and must match the file name.
    // Without a slash the whole tail is the host.
    std::string host = ToLower(tail.substr(0, slash));
    std::string path = slash == std::string::npos ? "" : tail.substr(slash + 1);
    // The host becomes the first folder name below the web folder, so it must not be a step to the
    // same or the parent folder.
    if (host.empty() || host == "." || host == ".." || host.find('\\') != std::string::npos)
        return {};
    if (path.empty() || path.back() == '/') path += "index.html";
    return CheckedDbName(host + "/" + path);
}

// The page's file: inside the web folder of the data directory, whatever links lie on the way.
std::string PageFile(const std::string& checked) {
    if (checked.empty()) return {};
    const std::string folder = Env().data_dir + "/" + kWebFolder;
    char root[PATH_MAX], file[PATH_MAX];
    // realpath resolves links and needs an existing file, so a missing page or web folder ends
    // here with an empty result.
    if (::realpath(folder.c_str(), root) == nullptr) return {};
    const std::string path = folder + "/" + checked;
    if (::realpath(path.c_str(), file) == nullptr) return {};
    const size_t n = std::strlen(root);
    // The slash after the root matters: with root "/data/web", the file "/data/web2/a" shares the
    // prefix but is not inside. When the prefix matches, file has at least n characters, so
    // file[n] can be read.
    if (std::strncmp(file, root, n) != 0 || file[n] != '/') return {};
    return file;
}

// Appends the file's bytes to page, which callers pass in empty. After an error page may hold a
// part of the file, so its content counts only with CORE_NOERROR.
CoreStatus ReadPage(const std::string& address, std::string* page) {
    CoreUrl url{};
    CoreStatus status = CoreUrlParse(address.c_str(), &url);
    if (status != CORE_NOERROR) return status;
    std::string file = PageFile(url.path);
    if (file.empty()) return CORE_ERR_WEB;
    // The path is already resolved, so O_NOFOLLOW refuses only a link that has since taken the
    // file's place.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return CORE_ERR_WEB;
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any byte arrived; the read is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return CORE_ERR_WEB;  // a folder, or a file that cannot be read
        }
        if (n == 0) break;
        page->append(buffer, static_cast<size_t>(n));
        if (page->size() > kMaxPage) {
            ::close(fd);
            return CORE_ERR_TOO_LARGE;
        }
    }
    ::close(fd);
    return CORE_NOERROR;
}

}  // namespace
}  // namespace vlcore

using namespace vlcore;

// An address the fixture pages cannot hold fails as an unreachable page does.
VLCORE_API CoreStatus CoreUrlParse(const char* text, CoreUrl* parsed) {
    if (text == nullptr || parsed == nullptr) return CORE_ERR_BAD_ARGUMENT;
    // The result is cleared first, so an address that fails leaves empty fields and not those of
    // an earlier parse.
    std::memset(parsed, 0, sizeof *parsed);
    std::string t = Trim(std::string(text, BoundedLength(text, 1024)));
    size_t colon = t.find(':');
    // The scheme ends at the first colon and may have 1 to 15 characters.
    if (colon == std::string::npos || colon == 0 || colon > 15) return CORE_ERR_WEB;
    std::string scheme = ToLower(t.substr(0, colon));
    if (!WebScheme(scheme)) return CORE_ERR_WEB;
    std::string page = PagePath(t.substr(colon + 1));
    if (page.empty()) return CORE_ERR_WEB;
    CopyCut(parsed->scheme, sizeof parsed->scheme, scheme);
    CopyCut(parsed->path, sizeof parsed->path, page);
    return CORE_NOERROR;
}

VLCORE_API CoreStatus CoreUrlResolve(const CoreUrl* parsed, const char* text, char** resolved) {
    if (parsed == nullptr || resolved == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *resolved = nullptr;
    std::string base = std::string(parsed->scheme) + "://" + parsed->path;
    std::string t =
        text == nullptr ? std::string() : Trim(std::string(text, BoundedLength(text, 1024)));
    std::string result = base;
    if (!t.empty()) {
        // A colon anywhere in the text, not just after a scheme, makes it count as a full address.
        if (t.find(':') != std::string::npos) {
            result = t;  // an address of its own
        } else if (t[0] == '/') {
            const std::string host =
                std::string(parsed->path).substr(0, std::string(parsed->path).find('/'));
            result = std::string(parsed->scheme) + "://" + host + t;
        } else {
            std::string dir = parsed->path;
            size_t slash = dir.rfind('/');
            // The last name is dropped but its slash kept; a path without a slash is a bare host
            // and gets one.
            dir = slash == std::string::npos ? dir + "/" : dir.substr(0, slash + 1);
            result = std::string(parsed->scheme) + "://" + dir + t;
        }
    }
    // One byte more than the text, for the NUL that the memcpy below copies along.
    auto* out = static_cast<char*>(CoreAlloc(static_cast<uint32_t>(result.size() + 1)));
    if (out == nullptr) return CORE_ERR_NO_MEMORY;
    std::memcpy(out, result.c_str(), result.size() + 1);
    *resolved = out;
    return CORE_NOERROR;
}

VLCORE_API uint32_t CoreWebOption(const void* value, uint16_t type, int number) {
    if (value == nullptr) return 0;
    if (number != 0 && (type == CORE_TYPE_NUMBER || type == CORE_TYPE_NUMBER_RANGE)) {
        // A range holds its first number 4 bytes in, a plain number at the start.
        double d =
            GetDouble(type == CORE_TYPE_NUMBER ? value : static_cast<const uint8_t*>(value) + 4);
        // The range is tested before the cast, since converting a double that does not fit is
        // undefined. 2.9 gives 2; zero, negative, NaN and too large values give 0.
        return d > 0 && d < 4294967295.0 ? static_cast<uint32_t>(d) : 0;
    }
    return 1;
}

VLCORE_API CoreStatus CoreWebRetrieve(CoreDb web_db, const char* address, void* reserved1,
                                      void* reserved2, uint32_t option, void* reserved3,
                                      const char* form, void* reserved4, void* reserved5,
                                      void* reserved6, CoreNote* note) {
    (void)reserved1;
    (void)reserved2;
    (void)option;
    (void)reserved3;
    (void)reserved4;
    (void)reserved5;
    (void)reserved6;
    if (address == nullptr || note == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *note = 0;
    std::string page;
    // The page is read before the note is created, so an address that fails leaves nothing to undo
    // in the database.
    CoreStatus status = ReadPage(address, &page);
    if (status != CORE_NOERROR) return status;
    CoreNote n = 0;
    status = CoreNoteCreate(web_db, &n);
    if (status != CORE_NOERROR) return status;
    std::string form_name = form != nullptr && form[0] != '\0' ? form : "WebPage";
    // From here each step runs only if the one before succeeded, and the first error is the one
    // returned.
    status = CoreNoteWriteText(n, "Form", form_name.c_str(), CORE_WHOLE);
    if (status == CORE_NOERROR) status = CoreNoteWriteText(n, "URL", address, CORE_WHOLE);
    CoreHandle builder = 0;
    if (status == CORE_NOERROR) status = CoreRichTextCreate(n, "Body", &builder);
    if (status == CORE_NOERROR) {
        status = CoreRichTextAddText(builder, 0, 0, page.data(), static_cast<uint32_t>(page.size()),
                                     "\n", CORE_TEXT_IN_MEMORY, 0);
        // The builder ends in one of two ways: closing finishes the Body item, freeing gives up a
        // text that could not be added.
        if (status == CORE_NOERROR)
            status = CoreRichTextClose(builder, nullptr, nullptr, nullptr, nullptr);
        else
            CoreRichTextFree(builder);
    }
    if (status == CORE_NOERROR) status = CoreNoteUpdate(n, 0);
    // On failure the note is closed here and the caller keeps 0; on success the open note passes
    // to the caller, who must close it.
    if (status != CORE_NOERROR) {
        CoreNoteClose(n);
        return status;
    }
    *note = n;
    return CORE_NOERROR;
}

// Gives the first line of the page that contains text, compared with case. An empty or null text
// takes the first line, and no match leaves an empty buffer with CORE_NOERROR.
VLCORE_API CoreStatus CoreWebRetrieveList(CoreDb web_db, const char* address, const char* text,
                                          void* reserved1, void* reserved2, void* reserved3,
                                          void* reserved4, uint16_t maximum, char* buffer) {
    (void)web_db;
    (void)reserved1;
    (void)reserved2;
    (void)reserved3;
    (void)reserved4;
    if (address == nullptr || buffer == nullptr) return CORE_ERR_BAD_ARGUMENT;
    buffer[0] = '\0';
    std::string page;
    CoreStatus status = ReadPage(address, &page);
    if (status != CORE_NOERROR) return status;
    std::string wanted = text == nullptr ? "" : std::string(text, BoundedLength(text, 256));
    std::istringstream lines(page);
    std::string line;
    while (std::getline(lines, line)) {
        // getline leaves the CR of a CRLF line end; it is removed so that it does not reach the
        // caller.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (wanted.empty() || line.find(wanted) != std::string::npos) {
            // The buffer must hold maximum + 1 bytes, the last for the NUL.
            CopyCut(buffer, size_t{maximum} + 1, line);
            return CORE_NOERROR;
        }
    }
    return CORE_NOERROR;
}
