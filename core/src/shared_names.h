// The system names of the core's machine-wide objects: all begin "vlcore.NS." for the
// namespace NS of VLCORE_NS, so that namespaces never meet.
#pragma once

#include <cstdint>
#include <string>

namespace vlcore {

constexpr size_t kMaxObjectName = 30;

// "vlcore.NS." for the process's namespace (or for ns when given).
std::string NamespacePrefix(const std::string& ns = "");
std::string RegistryObjectName();
std::string NumberedBlockName(uint16_t number);
// Empty when the name is empty or too long.
std::string NamedBlockName(const char* name);
std::string QueueObjectName(const char* name);
// Letters, digits and "-" stand as they are; every other byte becomes "_" and two hex digits.
std::string EncodeName(const std::string& name);
std::string DecodeName(const std::string& encoded);

}  // namespace vlcore
