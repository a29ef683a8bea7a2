// Reads the names a built shared library exports, straight from its file: the export directory of
// a PE image (Windows DLL) or the defined global symbols of an ELF dynamic symbol table.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// Sorted names, or nullopt when the file cannot be read or is neither a well-formed PE nor ELF image.
std::optional<std::vector<std::string>> ReadExportedNames(const std::filesystem::path& file);

}  // namespace testing_support
