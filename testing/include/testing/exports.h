// Reads the names a built shared library exports, straight from its file: the export directory of
// a PE image (Windows DLL) or the defined global symbols of an ELF dynamic symbol table.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// Sorted names, or nullopt when the file cannot be read or is neither a well-formed PE nor ELF image.
std::optional<std::vector<std::string>> ReadExportedNames(const std::filesystem::path& file);

// A PE image's named exports with their ordinals, in ordinal order; nullopt when the file is not a
// well-formed PE image (an ELF library has no ordinals).
std::optional<std::vector<std::pair<uint32_t, std::string>>> ReadExportOrdinals(const std::filesystem::path& file);

}  // namespace testing_support
