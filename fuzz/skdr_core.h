// What the scheduler fuzz targets share: a core of their own for the fuzzing process, in a
// namespace, data directory and fake fast clock of their own, with a server's vorlin.ini.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "scratch_dir.h"
#include "vlcore/vlcore.h"

namespace skdrfuzz {

// Points the core at the scratch directory `name` and namespace `prefix` + process id, writes
// `ini` as its vorlin.ini, starts the core and creates each database of `databases`; gives
// the directory.
inline const std::string& StartCore(const char* name, const char* prefix, const char* ini,
                                    std::initializer_list<const char*> databases) {
    const std::string& dir = fuzzscratch::Dir(name);
    const std::string ns = prefix + std::to_string(::getpid());
    ::setenv("VLCORE_NS", ns.c_str(), 1);
    ::setenv("VLCORE_DATA", dir.c_str(), 1);
    ::setenv("VLCORE_LOG", dir.c_str(), 1);
    ::setenv("VLCORE_HOME", dir.c_str(), 1);
    ::setenv("VORLIN_INI", (dir + "/vorlin.ini").c_str(), 1);
    ::setenv("VLCORE_CLOCK", "fake:2026-03-02T10:00:00x100000", 1);
    FILE* file = std::fopen((dir + "/vorlin.ini").c_str(), "w");
    if (file == nullptr) std::abort();
    std::fputs(ini, file);
    std::fclose(file);
    if (CoreInit(0, nullptr) != 0) std::abort();
    for (const char* database : databases) {
        CoreHandle creation = 0;
        if (CoreDbCreateFromTemplate(database, nullptr, "fuzz", &creation) != 0 ||
            CoreDbCreateFinish(creation) != 0)
            std::abort();
    }
    return dir;
}

}  // namespace skdrfuzz
