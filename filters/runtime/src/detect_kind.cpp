// Asking the first recognition library present which filter reads a file.
#include <string>
#include <vector>

#include "platform/modules.h"
#include "pvx/files.h"
#include "pvx/siblings.h"
#include "run_state.h"
#include "siblings_internal.h"

namespace pvx {
namespace {

constexpr const char* kRecognitionLibraries[] = {"SNIF32W.DLL", "SNIFREC.DLL", "VSNIFREC.DLL"};

}  // namespace

int DetectFileKind(const char* path, int* second) {
    std::string library;
    for (const char* name : kRecognitionLibraries) {
        std::string candidate = FilterDirectory() + plat::LibraryFileName(name);
        if (FileMissing(candidate.c_str()) == 0) {
            library = std::move(candidate);
            break;
        }
    }
    if (library.empty() || path == nullptr) return 0;
    // A table of instance-taking callbacks would be called in their plain form there.
    std::vector<PvxCallback> callbacks;
    if (detail::g_run.instance == nullptr) callbacks = detail::HandedOnCallbacks();

    plat::ModuleHandle module = plat::LoadLibrary(library.c_str());
    if (module == nullptr) return 0;
    int result = 0;
    auto recognise =
        reinterpret_cast<PvxSnifRecFileFn>(plat::GetProcAddress(module, "SnifRecFile"));
    if (recognise != nullptr) {
        int32_t value = 0;
        result = recognise(path, 0, &value, callbacks.empty() ? nullptr : callbacks.data());
        if (second != nullptr) *second = value;
    }
    plat::FreeLibrary(module);
    return result;
}

}  // namespace pvx
