// Profiles in files. The file holds "[UID]" lines and, below each, one "TAG value" line per
// value: texts with "\\" and "\n" escaped, numbers and flags in decimal, binaries in
// hexadecimal. It is written to a new file beside it (mode 0600: it holds the protected
// password) and renamed over the old one.
#include "profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "mapi/standin.h"

namespace mapistub {

namespace {

// Keeps profile sections in memory as undecoded text lines and writes the whole file anew on each
// save. OpenProfile loads the lines, OpenSection decodes those of one UID into a Section, and the
// Section's SaveChanges sends its values back through Store, which encodes them and calls Save.
// Sections and ProviderAdmin share one ProfileFile through shared_ptr, so it lives as long as the
// last of them. Since other sections stay as text, saving one writes the rest back as they were
// read.
std::string UidKey(const MAPIUID& uid) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string key;
    for (BYTE b : uid.ab) {
        key += kHex[b >> 4];
        key += kHex[b & 15];
    }
    return key;
}

// The tag is written as eight hexadecimal digits and a space, which Decode relies on to find the
// text at position 9. A type without a text form gives an empty string, and Store leaves such a
// value out.
std::string Encode(const SPropValue& v) {
    char tag[16];
    std::snprintf(tag, sizeof tag, "%08X ", v.ulPropTag);
    std::string line = tag;
    switch (PROP_TYPE(v.ulPropTag)) {
        case PT_STRING8:
            for (const char* p = v.Value.lpszA; *p != '\0'; ++p) {
                // The backslash needs its own escape: otherwise a text holding a backslash
                // followed by an n would come back as a line break. The line break is escaped
                // because each value must fit on one line.
                if (*p == '\\')
                    line += "\\\\";
                else if (*p == '\n')
                    line += "\\n";
                else
                    line += *p;
            }
            return line;
        case PT_LONG:
        case PT_BOOLEAN:
            return line + std::to_string(PROP_TYPE(v.ulPropTag) == PT_LONG ? v.Value.l : v.Value.b);
        case PT_BINARY: {
            static const char kHex[] = "0123456789ABCDEF";
            for (ULONG i = 0; i < v.Value.bin.cb; ++i) {
                line += kHex[v.Value.bin.lpb[i] >> 4];
                line += kHex[v.Value.bin.lpb[i] & 15];
            }
            return line;
        }
        default:
            return "";
    }
}

// The value of a stored line, its data allocated more on root.
bool Decode(const std::string& line, SPropValue* v, void* root) {
    // Nine characters are enough: a tag and its space with nothing behind them is an empty text or
    // binary value.
    if (line.size() < 9 || line[8] != ' ') return false;
    char* end = nullptr;
    const std::string hex = line.substr(0, 8);
    const unsigned long tag = std::strtoul(hex.c_str(), &end, 16);
    if (end == nullptr || *end != '\0') return false;
    *v = SPropValue{};
    v->ulPropTag = static_cast<ULONG>(tag);
    const std::string text = line.substr(9);
    void* block = nullptr;
    switch (PROP_TYPE(v->ulPropTag)) {
        case PT_STRING8: {
            std::string value;
            for (size_t i = 0; i < text.size(); ++i) {
                // An n stands for a line break and any other escaped character for itself, which
                // covers the doubled backslash. A lone backslash at the end of the line is kept as
                // it is.
                if (text[i] == '\\' && i + 1 < text.size()) {
                    value += text[i + 1] == 'n' ? '\n' : text[i + 1];
                    ++i;
                } else {
                    value += text[i];
                }
            }
            // One byte more for the NUL. The block hangs on root and goes away with it, so v is
            // valid only until root is freed.
            if (MAPIAllocateMore(static_cast<ULONG>(value.size() + 1), root, &block) != S_OK)
                return false;
            std::memcpy(block, value.c_str(), value.size() + 1);
            v->Value.lpszA = static_cast<char*>(block);
            return true;
        }
        case PT_LONG:
            v->Value.l = static_cast<LONG>(std::strtol(text.c_str(), nullptr, 10));
            return true;
        case PT_BOOLEAN:
            // Any number but 0 becomes 1.
            v->Value.b = static_cast<uint16_t>(std::strtol(text.c_str(), nullptr, 10) != 0);
            return true;
        case PT_BINARY: {
            // Two digits make a byte, so an odd count cannot be a whole value. "0AFF" gives the
            // two bytes 0x0A and 0xFF.
            if (text.size() % 2 != 0) return false;
            const ULONG n = static_cast<ULONG>(text.size() / 2);
            if (MAPIAllocateMore(n, root, &block) != S_OK) return false;
            auto* bytes = static_cast<BYTE*>(block);
            for (ULONG i = 0; i < n; ++i)
                bytes[i] =
                    static_cast<BYTE>(std::strtoul(text.substr(2 * i, 2).c_str(), nullptr, 16));
            v->Value.bin.cb = n;
            v->Value.bin.lpb = bytes;
            return true;
        }
        default:
            return false;
    }
}

// A working copy of one section: changes stay in its own store until SaveChanges. Two objects
// opened for the same UID do not see each other's changes, and the later save replaces the
// earlier.
class Section final : public PropObject<IProfSect> {
  public:
    Section(std::shared_ptr<ProfileFile> file, std::string key)
        : file_(std::move(file)), key_(std::move(key)) {}
    HRESULT SaveChanges(ULONG) override {
        ULONG count = 0;
        SPropValue* values = nullptr;
        // Null tags fetch all values, because Store replaces the section as a whole; a property
        // deleted here thereby disappears from the file.
        HRESULT r = props().Get(nullptr, &count, &values);
        if (MapiFailed(r)) return r;
        std::vector<SPropValue> list(values, values + count);
        // The list's entries still point into the values block, so it may be freed only after
        // Store has turned them into text.
        r = file_->Store(key_, list);
        MAPIFreeBuffer(values);
        return r;
    }

  protected:
    std::vector<IID> Interfaces() const override {
        return {IID_IUnknown, IID_IMAPIProp, IID_IProfSect};
    }

  private:
    std::shared_ptr<ProfileFile> file_;
    std::string key_;
};

// Gives access to the sections of one loaded profile. A section opened here holds the file itself,
// so it can still be saved after this object is released.
class ProviderAdmin final : public Object<IProviderAdmin> {
  public:
    explicit ProviderAdmin(std::shared_ptr<ProfileFile> file) : file_(std::move(file)) {}
    HRESULT GetLastError(HRESULT, ULONG, MAPIERROR** error) override {
        if (error != nullptr) *error = nullptr;
        return S_OK;
    }
    HRESULT OpenProfileSection(const MAPIUID* uid, const IID*, ULONG,
                               IProfSect** section) override {
        if (uid == nullptr || section == nullptr) return MAPI_E_INVALID_PARAMETER;
        return file_->OpenSection(*uid, section);
    }

  private:
    std::shared_ptr<ProfileFile> file_;
};

}  // namespace

HRESULT ProfileFile::Load() {
    std::lock_guard<std::mutex> lock(mutex_);
    sections_.clear();
    std::ifstream in(path_);
    // A missing file is an empty profile, and the first save creates it. Other reasons for not
    // opening it are errors.
    if (!in) return errno == ENOENT ? S_OK : MAPI_E_NO_ACCESS;
    std::string line;
    std::string current;
    while (std::getline(in, line)) {
        // 34 characters are the 32 digits of a UID and two brackets. A value line starts with its
        // tag's digits, so it cannot be taken for a header.
        if (line.size() == 34 && line.front() == '[' && line.back() == ']') {
            current = line.substr(1, 32);
            // Creates the entry even when no values follow, so that an empty section survives the
            // next save.
            sections_[current];
        } else if (!current.empty() && !line.empty()) {
            sections_[current].push_back(line);
        }
    }
    return S_OK;
}

HRESULT ProfileFile::OpenSection(const MAPIUID& uid, IProfSect** section) {
    *section = nullptr;
    const std::string key = UidKey(uid);
    std::vector<std::string> lines;
    {
        // The lines are copied under the lock and decoded after it, so the lock is not held while
        // the section is built.
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = sections_.find(key);
        if (it != sections_.end()) lines = it->second;
    }
    // shared_from_this requires that a shared_ptr already owns this object, which OpenProfile sees
    // to. A UID the file does not know gives an empty section, entered in the map only when it is
    // stored.
    auto* s = new (std::nothrow) Section(shared_from_this(), key);
    if (s == nullptr) return MAPI_E_NOT_ENOUGH_MEMORY;
    // Serves only as the anchor for what Decode allocates. It can be freed after the loop because
    // the section's store keeps copies of its own.
    void* root = nullptr;
    if (MAPIAllocateBuffer(sizeof(SPropValue), &root) != S_OK) {
        s->Release();
        return MAPI_E_NOT_ENOUGH_MEMORY;
    }
    for (const std::string& line : lines) {
        SPropValue v;
        // A line that cannot be decoded is skipped and does not stop the section from opening.
        if (Decode(line, &v, root)) s->props().Set(v);
    }
    MAPIFreeBuffer(root);
    *section = s;
    return S_OK;
}

HRESULT ProfileFile::Store(const std::string& key, const std::vector<SPropValue>& values) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string>& lines = sections_[key];
    lines.clear();
    for (const SPropValue& v : values) {
        std::string line = Encode(v);
        if (!line.empty()) lines.push_back(line);
    }
    // Save runs with the lock still held: it reads sections_ without locking, and two saves
    // through this object must not use the same temporary file at once.
    return Save();
}

HRESULT ProfileFile::Save() {
    std::ostringstream text;
    for (const auto& [key, lines] : sections_) {
        text << '[' << key << "]\n";
        for (const std::string& line : lines)
            text << line << '\n';
    }
    const std::string body = text.str();
    const std::string temporary = path_ + ".new";
    ::unlink(temporary.c_str());
    // The mode counts only when open creates the file, so an older one is unlinked first and
    // O_EXCL insists on a new one. O_NOFOLLOW refuses a symbolic link in its place.
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return MAPI_E_NO_ACCESS;
    const ssize_t written = ::write(fd, body.data(), body.size());
    // A short write counts as a failure. The data is flushed before the rename, so that the
    // profile's name does not come to stand for contents that have not reached the disk.
    const bool ok = written == static_cast<ssize_t>(body.size()) && ::fsync(fd) == 0;
    ::close(fd);
    // The rename replaces the old file in one step, so a reader finds either the old profile or
    // the new one; on failure the old one stays in place.
    if (!ok || ::rename(temporary.c_str(), path_.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return MAPI_E_CALL_FAILED;
    }
    return S_OK;
}

HRESULT OpenProfile(const char* path, std::shared_ptr<ProfileFile>* file) {
    if (path == nullptr || path[0] == '\0') return MAPI_E_INVALID_PARAMETER;
    // Made as a shared_ptr from the start, since OpenSection hands shared ownership to its
    // sections. The caller's pointer is set only once loading has succeeded.
    auto f = std::make_shared<ProfileFile>(path);
    HRESULT r = f->Load();
    if (r != S_OK) return r;
    *file = f;
    return S_OK;
}

HRESULT ProviderAdminCreate(const char* profile_path, IProviderAdmin** admin) {
    if (admin == nullptr) return MAPI_E_INVALID_PARAMETER;
    *admin = nullptr;
    std::shared_ptr<ProfileFile> file;
    HRESULT r = OpenProfile(profile_path, &file);
    if (r != S_OK) return r;
    *admin = new (std::nothrow) ProviderAdmin(file);
    return *admin == nullptr ? MAPI_E_NOT_ENOUGH_MEMORY : S_OK;
}

}  // namespace mapistub
