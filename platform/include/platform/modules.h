// Loadable modules: the filters find and run their siblings by file name.
#pragma once

#include <string>
#include <string_view>

namespace plat {

using ModuleHandle = void*;

// Loads with local symbol binding, so two loaded filters never share state. Null on failure.
ModuleHandle LoadLibrary(const char* path);
void* GetProcAddress(ModuleHandle module, const char* name);
void FreeLibrary(ModuleHandle module);

// The path of the module (shared object or program) that holds the given address.
std::string ModuleFileName(const void* address_in_module);

// Library names are given as the product knows them ("PVX19F.DLL", "PVX19F"); the file on
// this platform is "PVX19F.so".
std::string LibraryFileName(std::string_view product_name);

}  // namespace plat
