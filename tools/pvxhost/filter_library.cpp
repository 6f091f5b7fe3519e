/*
 * Settles on one path, loads the library in the constructor and releases it in the destructor.
 */
#include "filter_library.h"

#include <dlfcn.h>

namespace pvxhost {
namespace {

std::string OwnDirectory() {
    // Its address lies in this module, which tells ModuleFileName whose path is wanted.
    static const int anchor = 0;
    std::string self = plat::ModuleFileName(&anchor);
    auto slash = self.rfind('/');
    return slash == std::string::npos ? std::string("./") : self.substr(0, slash + 1);
}

}  // namespace

FilterLibrary::FilterLibrary(const std::string& name_or_path) {
    if (name_or_path.find('/') != std::string::npos) {
        path_ = name_or_path;
    } else {
        path_ = OwnDirectory() + plat::LibraryFileName(name_or_path);
    }
    module_ = plat::LoadLibrary(path_.c_str());
    if (module_ == nullptr) {
        // Read at once, because a later dl call can replace the message.
        const char* why = ::dlerror();
        error_ = why != nullptr ? why : "cannot load " + path_;
    }
}

FilterLibrary::~FilterLibrary() {
    plat::FreeLibrary(module_);
}

}  // namespace pvxhost
