// The password's protected form (see password_store.h).
#include "password_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vlcore/vlcore.h"

namespace xpp {

namespace {

// Seals a password for storage in the profile and opens it again, both with one key file per user.
// PasswordProtect loads the key, making it on first use, encrypts under a fresh nonce and encodes
// nonce, cipher text and tag in that order. PasswordUnprotect takes the same layout apart and
// gives out the text only when the tag matches. A stored value is tied to its key file, so once
// that file is lost or replaced the earlier values can no longer be opened.
constexpr char kPrefix[] = "VPW1:";
constexpr size_t kPrefixSize = sizeof kPrefix - 1;
constexpr size_t kKey = 32;
constexpr size_t kNonce = 12;
constexpr size_t kTag = 16;

// An empty VLCORE_HOME counts as unset. The core's data directory comes next and the current
// directory last, so a changed setting leads to another key file.
std::string KeyPath() {
    std::string dir;
    if (const char* home = std::getenv("VLCORE_HOME"); home != nullptr && home[0] != '\0') {
        dir = home;
    } else {
        char data[260] = {};
        if (CoreDataDirectory(data) == CORE_NOERROR) dir = data;
    }
    if (dir.empty()) dir = ".";
    return dir + "/vlmxp32.key";
}

bool ReadKey(int fd, unsigned char* key) {
    struct stat st {};
    // The checks go through the open descriptor, so they describe the very file that is read next.
    // Any group or other permission bit refuses the key: mode 0600 passes, while 0640 leaves 040
    // and fails.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != static_cast<off_t>(kKey) ||
        st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        return false;
    size_t got = 0;
    while (got < kKey) {
        ssize_t n = ::read(fd, key + got, kKey - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

// The user's key; with create, a new one is made when there is none.
bool LoadKey(unsigned char* key, bool create) {
    const std::string path = KeyPath();
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        const bool ok = ReadKey(fd, key);
        ::close(fd);
        return ok;
    }
    // Only a missing file leads to a new key. A file that exists but cannot be opened is a
    // failure, since a new key would not open values already stored.
    if (!create || errno != ENOENT) return false;
    if (RAND_bytes(key, kKey) != 1) return false;
    // Written aside and linked into place, so that a reader never sees half a key and two
    // first configurations agree on one.
    const std::string temporary = path + "." + std::to_string(::getpid()) + ".new";
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = ::write(fd, key, kKey) == static_cast<ssize_t>(kKey) && ::fsync(fd) == 0;
    ::close(fd);
    // link fails when the name is already taken, where a rename would replace the other process's
    // key.
    const bool linked = written && ::link(temporary.c_str(), path.c_str()) == 0;
    ::unlink(temporary.c_str());
    if (linked) return true;
    // This key lost the race or was never stored, so it must not be used. The second call passes
    // create as false and therefore goes no deeper.
    OPENSSL_cleanse(key, kKey);
    // Another process made it first: use that one.
    return written && errno == EEXIST && LoadKey(key, false);
}

std::string Base64(const unsigned char* data, size_t size) {
    // Each group of up to 3 bytes becomes 4 characters, and EVP_EncodeBlock also writes a closing
    // NUL. For 36 bytes that is 4 * 12 + 1 = 49, cut back to 48 below.
    std::string out(4 * ((size + 2) / 3) + 1, '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
    out.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return out;
}

bool Unbase64(const char* text, std::vector<unsigned char>* out) {
    const size_t length = std::strlen(text);
    if (length == 0 || length % 4 != 0 || length > 4096) return false;
    out->assign(3 * length / 4 + 1, 0);
    const int n = EVP_DecodeBlock(out->data(), reinterpret_cast<const unsigned char*>(text),
                                  static_cast<int>(length));
    if (n < 0) return false;
    // For 28 sealed bytes the text has 40 characters ending in "==". The decoder reports 30, and
    // the two steps below bring it back to 28.
    size_t size = static_cast<size_t>(n);
    // The decoder counts the padding's bytes too.
    if (length >= 1 && text[length - 1] == '=') --size;
    if (length >= 2 && text[length - 2] == '=') --size;
    out->resize(size);
    return true;
}

}  // namespace

bool PasswordProtect(const char* password, std::string* stored) {
    if (password == nullptr || stored == nullptr) return false;
    unsigned char key[kKey];
    if (!LoadKey(key, true)) return false;
    const size_t length = std::strlen(password);
    // An 8-character password needs 12 + 8 + 16 = 36 bytes. GCM does not pad, so the cipher text
    // is as long as the password.
    std::vector<unsigned char> sealed(kNonce + length + kTag);
    bool ok = RAND_bytes(sealed.data(), kNonce) == 1;
    EVP_CIPHER_CTX* ctx = ok ? EVP_CIPHER_CTX_new() : nullptr;
    int n = 0;
    ok = ctx != nullptr &&
         EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, sealed.data()) == 1 &&
         EVP_EncryptUpdate(ctx, sealed.data() + kNonce, &n,
                           reinterpret_cast<const unsigned char*>(password),
                           static_cast<int>(length)) == 1 &&
         EVP_EncryptFinal_ex(ctx, sealed.data() + kNonce + n, &n) == 1 &&
         EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTag, sealed.data() + kNonce + length) == 1;
    if (ctx != nullptr) EVP_CIPHER_CTX_free(ctx);
    OPENSSL_cleanse(key, kKey);
    if (ok) *stored = std::string(kPrefix) + Base64(sealed.data(), sealed.size());
    OPENSSL_cleanse(sealed.data(), sealed.size());
    return ok;
}

bool PasswordUnprotect(const char* stored, char* out, size_t size) {
    if (stored == nullptr || out == nullptr || size == 0) return false;
    // From here on a failure leaves an empty string in out.
    out[0] = '\0';
    if (std::strncmp(stored, kPrefix, kPrefixSize) != 0) {
        std::strncpy(out, stored, size - 1);
        out[size - 1] = '\0';
        return true;
    }
    std::vector<unsigned char> sealed;
    if (!Unbase64(stored + kPrefixSize, &sealed) || sealed.size() < kNonce + kTag) return false;
    unsigned char key[kKey];
    if (!LoadKey(key, false)) return false;
    const size_t length = sealed.size() - kNonce - kTag;
    std::vector<unsigned char> plain(length + 1, 0);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0;
    // The tag has to be set before the final call, because that call compares it. Until it
    // succeeds the decrypted bytes are unverified and stay in plain.
    bool ok = ctx != nullptr &&
              EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, sealed.data()) == 1 &&
              EVP_DecryptUpdate(ctx, plain.data(), &n, sealed.data() + kNonce,
                                static_cast<int>(length)) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTag,
                                  sealed.data() + kNonce + length) == 1 &&
              EVP_DecryptFinal_ex(ctx, plain.data() + n, &n) == 1;
    if (ctx != nullptr) EVP_CIPHER_CTX_free(ctx);
    OPENSSL_cleanse(key, kKey);
    if (ok) {
        const size_t copy = length < size - 1 ? length : size - 1;
        std::memcpy(out, plain.data(), copy);
        out[copy] = '\0';
    }
    OPENSSL_cleanse(plain.data(), plain.size());
    return ok;
}

}  // namespace xpp
