/*
 * Makes an empty temporary, closes it and has a paged cache reopen it by name through a callback;
 * the name handed back with the cache handle is what closing later needs to delete the file.
 */
#include "temp_cache.h"

#include "pvx/cache.h"
#include "pvx/files.h"
#include "pvx/options.h"

namespace cfb {
namespace {

pvx::FileHandle TempOpen(const char* name, int /*mode*/, int /*tag*/) {
    return pvx::FileOpenTracked(name, 3, pvx::kTagTemporary);
}

}  // namespace

int OpenTempCache(int32_t page_size, std::string& name) {
    name.clear();
    std::string made;
    pvx::FileHandle h = pvx::TempCreate(pvx::Options().intermediate_name.c_str(), made);
    if (h == pvx::kNoFile) return -1;
    pvx::FileClose(h);
    static const pvx::CacheCallbacks callbacks{TempOpen};
    int cache = pvx::CacheOpen(made.c_str(), page_size, pvx::kCacheCreate, callbacks);
    if (cache < 0) {
        pvx::FileDelete(made.c_str());
        return -1;
    }
    name = std::move(made);
    return cache;
}

int CloseTempCache(int handle, const char* name) {
    // A handle of -1 and a null or empty name are skipped, so a half-opened owner can be released
    // too.
    if (handle >= 0) pvx::CacheClose(handle);
    if (name != nullptr && *name != '\0') pvx::FileDelete(name);
    return 0;
}

}  // namespace cfb
