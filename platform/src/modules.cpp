/*
 * Loads shared libraries and looks up their symbols through the dl functions, and turns
 * Windows-style module names into .so names.
 */
#include "platform/modules.h"

#include <dlfcn.h>

#include <cctype>

namespace plat {

ModuleHandle LoadLibrary(const char* path) {
    if (path == nullptr) return nullptr;
    // RTLD_NOW makes unresolved symbols fail here, not at a later call.
    return ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

void* GetProcAddress(ModuleHandle module, const char* name) {
    // A null module must not reach dlsym, where glibc takes it as a search through all global
    // symbols.
    if (module == nullptr || name == nullptr) return nullptr;
    return ::dlsym(module, name);
}

void FreeLibrary(ModuleHandle module) {
    if (module != nullptr) ::dlclose(module);
}

std::string ModuleFileName(const void* address_in_module) {
    Dl_info info{};
    if (::dladdr(address_in_module, &info) == 0 || info.dli_fname == nullptr) return {};
    return info.dli_fname;
}

std::string LibraryFileName(std::string_view product_name) {
    std::string name(product_name);
    auto dot = name.rfind('.');
    auto slash = name.find_last_of("/\\");
    // A dot in a directory name is no extension: "a.dll/b" gives "a.dll/b.so". "Foo.dll" gives
    // "Foo.so", and "my.lib" gives "my.lib.so".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        std::string ext = name.substr(dot + 1);
        for (char& c : ext)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (ext == "DLL" || ext == "EXE")
            name.erase(dot);
        else if (ext == "SO")
            return name;
    }
    return name + ".so";
}

}  // namespace plat
