// The stored form of the password: "VPW1:" and base64 of a random 12-byte nonce, the
// AES-256-GCM cipher text and its 16-byte tag, under a random key kept in the user's own
// file "vlmxp32.key" (mode 0600) in VLCORE_HOME. A value without the prefix is a plain one
// from an older profile and is taken as it stands.
#pragma once

#include <cstddef>
#include <string>

namespace xpp {

// The password of a stored value into out (size bytes, cut to size - 1); false when a
// protected value cannot be read (no key, damaged, or made under another key).
bool PasswordUnprotect(const char* stored, char* out, size_t size);
// The protected form of a password; false when no key can be made or read.
bool PasswordProtect(const char* password, std::string* stored);

}  // namespace xpp
