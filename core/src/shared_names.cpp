/*
 * Builds the system names of shared objects as a namespace prefix, a tag for the kind of object
 * and the object's own name or number. The registry, numbered blocks ("b."), named blocks ("n.")
 * and queues ("q.") go through NamespacePrefix, so processes reach the same object only when they
 * agree on the namespace. Names supplied by callers are checked for length and then pass through
 * EncodeName, which leaves no dot in them that could be taken for a separator. DecodeName turns
 * such an encoded part back into the caller's name.
 */
#include "shared_names.h"

#include "environment.h"
#include "text_util.h"

namespace vlcore {

// An empty ns means the process's own namespace from Env(), so a caller cannot ask for a nameless
// one. With ns "test" the result is "vlcore.test.", the last dot included, and callers append
// their part directly. The namespace goes in as it stands, without EncodeName.
std::string NamespacePrefix(const std::string& ns) {
    return "vlcore." + (ns.empty() ? Env().ns : ns) + ".";
}

std::string RegistryObjectName() {
    return NamespacePrefix() + "registry";
}

// The number is written in decimal without padding, so block 7 of namespace "test" is
// "vlcore.test.b.7". The "b." tag keeps it apart from a named block called "7", which becomes
// "vlcore.test.n.7".
std::string NumberedBlockName(uint16_t number) {
    return NamespacePrefix() + "b." + std::to_string(number);
}

// The mapping is reversible because "_" is not among the plain characters and is itself escaped:
// "a_b" becomes "a_5Fb" and "a.b" becomes "a_2Eb". Two different names therefore never give the
// same result. Letter case is kept, so names that differ only in case stay different. The output
// can be up to three times as long as the input.
std::string EncodeName(const std::string& name) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The bytes are taken as unsigned so that the shift below gives 0 to 15 for values above 127
    // too. With a signed char, byte 0xE4 would be negative and index outside the digit string.
    for (unsigned char c : name) {
        bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('_');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// Undoes EncodeName and lets through what that function would not have written: a "_" without two
// upper-case hex digits after it is copied as an ordinary character. So "a_5Fb" gives "a_b", while
// "a_5fb" and "a_5" come back unchanged. There is no error result.
std::string DecodeName(const std::string& encoded) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (size_t i = 0; i < encoded.size(); ++i) {
        // Both digits must lie inside the string. In "ab_4" the "_" is at index 2 and 2 + 2 is not
        // below the size of 4, so it is copied literally.
        if (encoded[i] == '_' && i + 2 < encoded.size()) {
            int h = digit(encoded[i + 1]);
            int l = digit(encoded[i + 2]);
            if (h >= 0 && l >= 0) {
                out.push_back(static_cast<char>(h * 16 + l));
                // Together with the loop's own increment this moves past all three characters of
                // the escape.
                i += 2;
                continue;
            }
        }
        out.push_back(encoded[i]);
    }
    return out;
}

// The result is empty for a null, empty or overlong name, so callers must test for that before
// they use it. The limit of kMaxObjectName counts bytes before encoding; 30 bytes that all need
// escaping still pass and become 90 characters.
std::string NamedBlockName(const char* name) {
    if (name == nullptr) return {};
    // The bound is one above the limit so that a name of exactly 30 bytes can be told from a
    // longer one, which the next line refuses.
    size_t n = BoundedLength(name, kMaxObjectName + 1);
    if (n == 0 || n > kMaxObjectName) return {};
    return NamespacePrefix() + "n." + EncodeName(std::string(name, n));
}

// Applies the same checks as NamedBlockName but uses the tag "q.", so a queue and a block may bear
// the same name without meeting.
std::string QueueObjectName(const char* name) {
    if (name == nullptr) return {};
    size_t n = BoundedLength(name, kMaxObjectName + 1);
    if (n == 0 || n > kMaxObjectName) return {};
    return NamespacePrefix() + "q." + EncodeName(std::string(name, n));
}

}  // namespace vlcore
