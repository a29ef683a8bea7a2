// Where code lives: the file of the module (executable or shared library) holding an address,
// and the file name a shared library of a given base name has on this system.
#pragma once

#include <filesystem>
#include <string>

namespace platform {

// The full path of the module that contains address; empty when it cannot be found.
std::filesystem::path ModulePathOf(const void* address);

// "Dactalg" becomes "Dactalg.dll" on Windows and "Dactalg.so" elsewhere.
std::string SharedLibraryFileName(const std::string& baseName);

}  // namespace platform
