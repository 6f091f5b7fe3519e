/*
 * Keeps the current user's identity in a text file of Key=value lines and answers questions about
 * it. The name, password and location queries parse that file afresh at every call, so they see
 * the last CoreIdWrite, while a context from CoreIdOpen keeps the values it read when it was
 * opened. For an ID with a password, CheckIdPassword needs a hook installed by CoreSetHook and
 * takes the verdict from the status the hook fills in. CorePasswordSupply compares a given
 * password with the stored hash and returns the outcome as its status.
 */
#include "user_id.h"

#include <crypt.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "bytes.h"
#include "environment.h"
#include "object_table.h"
#include "platform/random.h"
#include "settings.h"
#include "text_util.h"
#include "vlcore/directory.h"
#include "vlcore/status.h"

namespace vlcore {
namespace {

struct IdFile {
    std::map<std::string, std::string> values;  // lower-case keys
    // The key is folded as AddValue folds it, so look-ups ignore case. A missing key and an empty
    // value both give an empty string.
    std::string Get(const char* key) const {
        auto it = values.find(ToLower(key));
        return it == values.end() ? std::string() : it->second;
    }
};

ObjectTable<IdFile>& Contexts() {
    static ObjectTable<IdFile> table(HandleKind::IdContext);
    return table;
}

std::atomic<void*> g_hooks[16];

std::string IdPath() {
    return Env().home_dir + "/user.id";
}

void AddValue(void* context, const std::string& name, const std::string& value) {
    // emplace does not overwrite: when a key is handed over twice, the first value stays.
    static_cast<IdFile*>(context)->values.emplace(ToLower(name), value);
}

bool ReadId(const std::string& path, IdFile* id) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    ParseSettings(text.str(), AddValue, id);
    // A file without a user name counts as unreadable, so callers treat it like a missing ID.
    return !id->Get("UserName").empty();
}

// The salted hash of a password in the system's crypt format (yescrypt).
std::string HashPassword(const std::string& password) {
    char random[16];
    // These bytes feed the salt, so equal passwords get different hashes. If there are none, the
    // empty result makes CoreIdWrite fail before it touches a file.
    if (!plat::RandomBytes(random, sizeof random)) return {};
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    if (::crypt_gensalt_rn("$y$", 0, random, sizeof random, salt, sizeof salt) == nullptr)
        return {};
    crypt_data data{};
    const char* hash = ::crypt_r(password.c_str(), salt, &data);
    // crypt_r may report failure by a text starting with '*' as well as by null; neither may be
    // stored as a hash.
    if (hash == nullptr || hash[0] == '*') return {};
    return hash;
}

bool PasswordMatches(const std::string& password, const std::string& stored) {
    crypt_data data{};
    // The stored hash serves as the setting: it carries the method, cost and salt, so the right
    // password reproduces the same text.
    const char* hash = ::crypt_r(password.c_str(), stored.c_str(), &data);
    if (hash == nullptr || hash[0] == '*') return false;
    size_t n = std::strlen(hash);
    if (n != stored.size()) return false;
    // Differences are gathered over the whole length, so the time taken does not depend on where
    // the first differing byte lies.
    unsigned char diff = 0;
    for (size_t i = 0; i < n; ++i)
        diff |= static_cast<unsigned char>(hash[i] ^ stored[i]);
    return diff == 0;
}

}  // namespace

CoreStatus EffectiveUserName(char* buffer, size_t size) {
    std::optional<std::string> server = Setting("ServerName");
    // A configured server name wins, and the ID file is then not read at all.
    if (server && !server->empty()) {
        CopyCut(buffer, size, *server);
        return CORE_NOERROR;
    }
    IdFile id;
    if (!ReadId(IdPath(), &id)) {
        CopyCut(buffer, size, "");
        return CORE_ERR_NO_USER_ID;
    }
    CopyCut(buffer, size, id.Get("UserName"));
    return CORE_NOERROR;
}

CoreStatus CheckIdPassword() {
    IdFile id;
    if (!ReadId(IdPath(), &id)) return CORE_ERR_NO_USER_ID;
    if (id.Get("PasswordHash").empty()) return CORE_NOERROR;
    auto hook = reinterpret_cast<CorePasswordHook>(g_hooks[CORE_HOOK_PASSWORD].load());
    // An ID with a password cannot pass when there is no hook to ask for it.
    if (hook == nullptr) return CORE_ERR_WRONG_PASSWORD;
    // The verdict starts as a refusal, so a hook that leaves it untouched does not let the user
    // in.
    CoreStatus result = CORE_ERR_WRONG_PASSWORD;
    hook(&result);
    return result;
}

}  // namespace vlcore

using namespace vlcore;

VLCORE_API CoreStatus CoreIdOpen(CoreHandle* context, const char* file, void* reserved1,
                                 void* reserved2, uint16_t mode) {
    (void)reserved1;
    (void)reserved2;
    (void)mode;
    if (context == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *context = 0;
    auto id = std::make_shared<IdFile>();
    std::string path = file != nullptr && file[0] != '\0' ? std::string(file) : IdPath();
    if (!ReadId(path, id.get())) return CORE_ERR_NO_USER_ID;
    *context = Contexts().Add(id);
    return CORE_NOERROR;
}

VLCORE_API CoreStatus CoreIdInfo(uint16_t code, CoreHandle context, void* buffer, uint16_t size) {
    auto id = Contexts().Get(context);
    if (id == nullptr) return CORE_ERR_BAD_HANDLE;
    switch (code) {
        case CORE_ID_INFO_USER_NAME:
            if (buffer == nullptr) return CORE_ERR_BAD_ARGUMENT;
            CopyCut(static_cast<char*>(buffer), size == 0 ? 256 : size, id->Get("UserName"));
            return CORE_NOERROR;
        case CORE_ID_INFO_PASSWORD_STATE: {
            if (buffer == nullptr) return CORE_ERR_BAD_ARGUMENT;
            auto* record = static_cast<uint8_t*>(buffer);
            // The whole record is zeroed before its first two 32-bit fields are set; the second is
            // 1 when the ID has a password hash.
            std::memset(record, 0, size == 0 ? CORE_ID_PASSWORD_STATE_SIZE : size);
            Put32(record, 1);
            Put32(record + 4, id->Get("PasswordHash").empty() ? 0 : 1);
            return CORE_NOERROR;
        }
        case CORE_ID_INFO_CLEAR_PASSWORD:
            return CORE_NOERROR;  // the core keeps no password past a check
        default:
            return CORE_ERR_BAD_ARGUMENT;
    }
}

VLCORE_API CoreStatus CoreIdClose(CoreHandle* context) {
    if (context == nullptr) return CORE_ERR_BAD_ARGUMENT;
    Contexts().Remove(*context);
    *context = 0;
    return CORE_NOERROR;
}

VLCORE_API CoreStatus CoreIdWrite(const char* user_name, const char* password,
                                  const char* mail_server, const char* mail_file) {
    if (user_name == nullptr || user_name[0] == '\0') return CORE_ERR_BAD_ARGUMENT;
    // A line break inside a value would start a new Key=value line. With the replacement,
    // "Ann\nMailFile=x" stays the single value "Ann MailFile=x".
    auto clean = [](const char* s) {
        std::string t = s == nullptr ? std::string() : std::string(s, BoundedLength(s, 256));
        for (char& c : t)
            if (c == '\n' || c == '\r') c = ' ';
        return t;
    };
    std::string text = "UserName=" + clean(user_name) + "\n";
    // Without a password no hash line is written, and CheckIdPassword then accepts the ID without
    // calling the hook.
    if (password != nullptr && password[0] != '\0') {
        std::string hash = HashPassword(password);
        if (hash.empty()) return CORE_ERR_FILE;
        text += "PasswordHash=" + hash + "\n";
    }
    text += "MailServer=" + clean(mail_server) + "\n";
    text += "MailFile=" + clean(mail_file) + "\n";
    const std::string path = IdPath();
    // The text goes to a side file that replaces the ID by rename, so a reader finds either the
    // old file or the complete new one.
    const std::string temp = path + ".new";
    ::unlink(temp.c_str());
    // O_EXCL fails if the name has reappeared since the unlink; mode 0600 keeps the file and its
    // hash to the owner.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return CORE_ERR_FILE;
    // A short write counts as a failure, and the data is flushed before the rename puts it in
    // place.
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
              ::fsync(fd) == 0;
    // close stands first so that it runs even after a failed write.
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return CORE_ERR_FILE;
    }
    return CORE_NOERROR;
}

VLCORE_API CoreStatus CoreLocationValue(uint16_t code, char* buffer) {
    if (buffer == nullptr) return CORE_ERR_BAD_ARGUMENT;
    IdFile id;
    bool read = ReadId(IdPath(), &id);
    std::string value;
    if (code == CORE_LOCATION_MAIL_SERVER) value = id.Get("MailServer");
    if (code == CORE_LOCATION_MAIL_FILE) value = id.Get("MailFile");
    // The buffer must hold 257 bytes. It is filled even when the read failed, and an unknown code
    // gives an empty text.
    CopyCut(buffer, 257, value);
    return read ? CORE_NOERROR : CORE_ERR_NO_USER_ID;
}

VLCORE_API void* CoreSetHook(uint16_t number, void* routine) {
    if (number >= 16) return nullptr;
    // The previous routine is returned so that the caller can put it back; null removes the hook.
    return g_hooks[number].exchange(routine);
}

VLCORE_API CoreStatus CorePasswordSupply(CoreStatus* result, const char* password,
                                         uint16_t length) {
    (void)result;
    IdFile id;
    if (!ReadId(IdPath(), &id)) return CORE_ERR_NO_USER_ID;
    const std::string stored = id.Get("PasswordHash");
    if (stored.empty()) return CORE_NOERROR;
    std::string given = password == nullptr
                            ? std::string()
                            : std::string(password, BoundedLength(password, length));
    return PasswordMatches(given, stored) ? CORE_NOERROR : CORE_ERR_WRONG_PASSWORD;
}
