// Variables of the process's environment, by name.  Names and values are wide strings; on posix
// they are UTF-8 underneath.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The value of a variable; nullopt when it is not set (an empty value is set).
std::optional<std::wstring> GetEnvironmentValue(const std::wstring& name);

// Sets a variable, or removes it when value is nullopt.  False when the name is empty, holds '='
// or the system refuses.  Not safe while another thread reads the environment.
bool SetEnvironmentValue(const std::wstring& name, const std::optional<std::wstring>& value);

}  // namespace platform
