// The server record of a name, for the dial-up drivers: which server of the directory a
// remote's name stands for.
#include <cstring>
#include <string>
#include <vector>

#include "directory_data.h"
#include "vlcore/directory.h"
#include "vlcore/status.h"

using namespace vlcore;

CoreStatus CoreNameLookup(void* reserved1, void* reserved2, const char* name, void* record,
                          uint16_t size) {
    (void)reserved1;
    (void)reserved2;
    // A larger buffer is accepted, but only the first CORE_NAME_RECORD_SIZE bytes are written.
    if (name == nullptr || record == nullptr || size < CORE_NAME_RECORD_SIZE)
        return CORE_ERR_BAD_ARGUMENT;
    auto* out = static_cast<uint8_t*>(record);
    // Clearing first leaves an empty record on the later failures and supplies the zero byte that
    // ends the text.
    std::memset(out, 0, CORE_NAME_RECORD_SIZE);
    CoreStatus status = CORE_NOERROR;
    std::shared_ptr<const Directory> d = CurrentDirectory(&status);
    if (d == nullptr) return status != CORE_NOERROR ? status : CORE_ERR_NO_DIRECTORY;
    // At most 256 bytes of the name are read, so a longer one is compared by its first 256.
    const std::string wanted(name, strnlen(name, 256));
    // These point into the entries of the directory, which d keeps alive until the return.
    std::vector<const DirectoryEntry*> found;
    for (const DirectoryEntry& e : d->entries)
        if (e.form == "Server" && EntryHasName(e, wanted)) found.push_back(&e);
    if (found.empty()) return CORE_ERR_NAME_NOT_FOUND;
    const std::vector<std::string> names = found.front()->Texts("ServerName");
    std::string text = names.empty() ? std::string() : names.front();
    constexpr size_t kMost = CORE_NAME_RECORD_SIZE - CORE_NAME_RECORD_TEXT - 1;
    if (text.size() > kMost) text.resize(kMost);
    // When several servers answer to the name, the first in directory order is returned and the
    // flag tells the caller of the others.
    const uint16_t flags = found.size() > 1 ? CORE_NAME_AMBIGUOUS : 0;
    const auto length = static_cast<uint16_t>(text.size());
    std::memcpy(out, &flags, 2);
    std::memcpy(out + 2, &length, 2);
    std::memcpy(out + CORE_NAME_RECORD_TEXT, text.data(), text.size());
    return CORE_NOERROR;
}
