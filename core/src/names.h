// The forms of a hierarchical name: "CN=Ann Lee/OU=Sales/O=Acme" (internal, canonical),
// "Ann Lee/Sales/Acme" (display, abbreviated) and "Ann Lee" (common).
#pragma once

#include <string>

namespace vlcore {

std::string AbbreviateName(const std::string& name);
std::string CanonicalName(const std::string& name);
std::string CommonName(const std::string& name);
// The same name as text in any of the forms (ignoring case).
bool SameNameText(const std::string& a, const std::string& b);

}  // namespace vlcore
