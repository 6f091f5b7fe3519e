/*
 * Turns hierarchical names from one form into another, purely as text. A name is cut at its
 * slashes into trimmed parts, and each part then loses or gains its label. Comparison brings both
 * names to the abbreviated form first, so labels and case make no difference.
 */
#include "names.h"

#include <vector>

#include "text_util.h"

namespace vlcore {
namespace {

// Empty parts are kept, so "a//b" gives three. Even an empty name gives one part, which CommonName
// relies on when it takes the front.
std::vector<std::string> Parts(const std::string& name) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t slash = name.find('/', start);
        parts.push_back(Trim(
            name.substr(start, slash == std::string::npos ? std::string::npos : slash - start)));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

// "CN=Ann Lee" -> "Ann Lee"; a part without a known label stays.
std::string Value(const std::string& part) {
    size_t eq = part.find('=');
    if (eq > 2) return part;  // no label, or a longer one than ours (npos is larger too)
    std::string label = ToLower(part.substr(0, eq));
    if (label == "cn" || label == "ou" || label == "o" || label == "c")
        return Trim(part.substr(eq + 1));
    return part;
}

}  // namespace

std::string AbbreviateName(const std::string& name) {
    std::string out;
    for (const std::string& part : Parts(name)) {
        if (!out.empty()) out += '/';
        out += Value(part);
    }
    return name.find('/') == std::string::npos && name.find('=') == std::string::npos ? Trim(name)
                                                                                      : out;
}

std::string CanonicalName(const std::string& name) {
    // A single equals sign anywhere marks the name as labelled already, and a name without slashes
    // has no levels to label.
    if (name.find('=') != std::string::npos || name.find('/') == std::string::npos)
        return Trim(name);
    std::vector<std::string> parts = Parts(name);
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i != 0) out += '/';
        // The first part is tested before the last. "Ann Lee/Acme" becomes "CN=Ann Lee/O=Acme",
        // and parts in between get OU.
        const char* label = i == 0 ? "CN=" : (i + 1 == parts.size() ? "O=" : "OU=");
        out += label + parts[i];
    }
    return out;
}

std::string CommonName(const std::string& name) {
    return Value(Parts(name).front());
}

bool SameNameText(const std::string& a, const std::string& b) {
    return EqualNoCase(AbbreviateName(a), AbbreviateName(b));
}

}  // namespace vlcore
