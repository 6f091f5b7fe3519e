/*
 * Loads the filter library and resolves its exports by name into typed pointers, which are usable
 * only while this object lives because its destructor releases the module.
 */
#include "filter_exports.h"

namespace zaviv {
namespace {

template <typename Fn>
Fn Export(plat::ModuleHandle module, const char* name) {
    return reinterpret_cast<Fn>(plat::GetProcAddress(module, name));
}

}  // namespace

FilterExports::FilterExports(const std::string& path) {
    module_ = plat::LoadLibrary(path.c_str());
    // The export pointers keep their null defaults here, so callers check loaded() first.
    if (module_ == nullptr) return;
    plx_from = Export<decltype(plx_from)>(module_, "PLXfrom");
    plx_to = Export<decltype(plx_to)>(module_, "PLXto");
    start = Export<decltype(start)>(module_, "StartPLXConverter");
    get_block = Export<decltype(get_block)>(module_, "GetPLXTempBlock");
    put_block = Export<decltype(put_block)>(module_, "PutPLXTempBlock");
    stop = Export<decltype(stop)>(module_, "StopPLXConverter");
}

FilterExports::~FilterExports() {
    plat::FreeLibrary(module_);
}

}  // namespace zaviv
