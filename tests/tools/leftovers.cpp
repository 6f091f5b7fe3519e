#include "leftovers.h"

#include <dirent.h>

#include <chrono>
#include <thread>

namespace hosttest {

std::set<std::string> SharedObjects() {
    std::set<std::string> names;
    DIR* d = ::opendir("/dev/shm");
    while (dirent* e = d != nullptr ? ::readdir(d) : nullptr) {
        std::string name = e->d_name;
        // Named objects are files; a directory of that name is someone's scratch space. The
        // core library's namespaces ("vorlin-vlcore.") and the fixed names of a namespace
        // ("vorlin-NS:Name", the SAP broadcaster's) are no conversion run's: the tests that
        // make them, running alongside, clean them.
        const bool ours = name.rfind("vorlin-", 0) == 0 && name.rfind("vorlin-vlcore.", 0) != 0 &&
                          name.find(':') == std::string::npos;
        if (ours && e->d_type != DT_DIR) names.insert(name);
    }
    if (d != nullptr) ::closedir(d);
    return names;
}

std::set<std::string> SharedObjectsLeftSince(const std::set<std::string>& before) {
    std::set<std::string> left;
    for (int attempt = 0; attempt < 40; ++attempt) {
        left.clear();
        for (const std::string& name : SharedObjects()) {
            if (before.count(name) == 0) left.insert(name);
        }
        if (left.empty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return left;
}

}  // namespace hosttest
