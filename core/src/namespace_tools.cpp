// The objects of a namespace as tools see them: listed, dumped, removed.
#include <cstring>
#include <string>

#include "environment.h"
#include "platform/shared_block.h"
#include "shared_names.h"
#include "text_util.h"
#include "vlcore/shared.h"
#include "vlcore/status.h"

namespace vlcore {
namespace {

constexpr size_t kBlockHeader = 64;  // the core's header in front of a block's bytes
constexpr size_t kQueueHeaderSize = 192;

struct Parsed {
    std::string kind;
    std::string name;
};

// "b.N", "n.ENC", "q.ENC" and "registry" after the namespace prefix.
bool Parse(const std::string& rest, Parsed* p) {
    if (rest == "registry") {
        *p = {"registry", ""};
        return true;
    }
    // At least one character must follow the dot. A pool's name such as "pool.0001002a" fails here
    // too, as its second character is no dot.
    if (rest.size() < 3 || rest[1] != '.') return false;
    const std::string tail = rest.substr(2);
    switch (rest[0]) {
        case 'b':
            *p = {"block", tail};
            return true;
        // Names of this kind and of queues are stored encoded; a block's tail is used as it
        // stands.
        case 'n':
            *p = {"named", DecodeName(tail)};
            return true;
        case 'q':
            *p = {"queue", DecodeName(tail)};
            return true;
        default:
            return false;
    }
}

// Null or empty selects the environment's namespace. At most 64 characters of a given one are
// read, and the result is checked in both cases.
bool CheckNs(const char* ns, std::string* out) {
    *out = ns == nullptr || ns[0] == '\0' ? Env().ns : std::string(ns, BoundedLength(ns, 64));
    return ValidNamespace(*out);
}

// The reverse of Parse. An unknown kind gives an empty string, which CoreNamespaceDump reports as
// a bad argument.
std::string ObjectName(const std::string& ns, const std::string& kind, const std::string& name) {
    const std::string prefix = NamespacePrefix(ns);
    if (kind == "registry") return prefix + "registry";
    if (kind == "block") return prefix + "b." + name;
    if (kind == "named") return prefix + "n." + EncodeName(name);
    if (kind == "queue") return prefix + "q." + EncodeName(name);
    return {};
}

// The registry has no header to take off, so its size counts in full.
size_t HeaderOf(const std::string& kind) {
    if (kind == "block" || kind == "named") return kBlockHeader;
    if (kind == "queue") return kQueueHeaderSize;
    return 0;
}

}  // namespace
}  // namespace vlcore

using namespace vlcore;

// Calls the routine once for each object whose name Parse knows. The two strings belong to the
// loop, so a routine that needs them later must copy them.
VLCORE_API CoreStatus CoreNamespaceObjects(const char* ns, CoreObjectRoutine routine,
                                           void* context) {
    std::string space;
    if (!CheckNs(ns, &space) || routine == nullptr) return CORE_ERR_BAD_ARGUMENT;
    const std::string prefix = NamespacePrefix(space);
    for (const std::string& full : plat::SharedBlock::List(prefix)) {
        Parsed p;
        if (!Parse(full.substr(prefix.size()), &p)) continue;
        auto block = plat::SharedBlock::Open(full, 1);
        uint32_t size = 0;
        // An object that cannot be opened, or is smaller than its header, is still reported, with
        // size 0; subtracting without this test would wrap.
        if (block != nullptr && block->size() >= HeaderOf(p.kind))
            size = static_cast<uint32_t>(block->size() - HeaderOf(p.kind));
        // Let go before the Abandoned test and the routine, so neither runs with this mapping
        // open.
        block.reset();
        routine(context, p.kind.c_str(), p.name.c_str(), size,
                plat::SharedBlock::Abandoned(full) ? 0 : 1);
    }
    return CORE_NOERROR;
}

// Removes every listed name without asking whether it is abandoned or of a known kind, so objects
// that CoreNamespaceObjects skips go too. The count is of names passed to Remove.
VLCORE_API CoreStatus CoreNamespaceClean(const char* ns, uint32_t* removed) {
    std::string space;
    if (removed != nullptr) *removed = 0;
    if (!CheckNs(ns, &space)) return CORE_ERR_BAD_ARGUMENT;
    const std::string prefix = NamespacePrefix(space);
    for (const std::string& full : plat::SharedBlock::List(prefix)) {
        plat::SharedBlock::Remove(full);
        if (removed != nullptr) ++*removed;
    }
    return CORE_NOERROR;
}

VLCORE_API CoreStatus CoreNamespaceDump(const char* ns, const char* kind, const char* name,
                                        void* buffer, uint32_t size, uint32_t* length) {
    std::string space;
    // Cleared before the checks, so the caller reads 0 after a failure.
    if (length != nullptr) *length = 0;
    if (!CheckNs(ns, &space) || kind == nullptr) return CORE_ERR_BAD_ARGUMENT;
    const std::string k(kind, BoundedLength(kind, 16));
    const std::string full = ObjectName(space, k, name == nullptr ? "" : name);
    if (full.empty()) return CORE_ERR_BAD_ARGUMENT;
    auto block = plat::SharedBlock::Open(full, 1);
    if (block == nullptr) return CORE_ERR_NO_SUCH_BLOCK;
    // A queue is dumped with its header, unlike in the listing: one of 1000 bytes is listed as 808
    // but dumped as 1000.
    const size_t header = k == "queue" ? 0 : HeaderOf(k);
    if (block->size() < header) return CORE_ERR_NO_SUCH_BLOCK;
    const size_t total = block->size() - header;
    if (buffer != nullptr)
        std::memcpy(buffer, block->data() + header, std::min<size_t>(total, size));
    // The full length, even when the buffer took less. A null buffer therefore asks for the size
    // alone.
    if (length != nullptr) *length = static_cast<uint32_t>(total);
    return CORE_NOERROR;
}
