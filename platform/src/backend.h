// What each operating-system backend provides beside the classes and calls of the public headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::backend {

uint64_t SystemNowMs();
void SystemSleepMs(uint32_t ms);

// The profile calls of the system, after profile.cpp has checked and trimmed the names and
// limited bufferSize to 1 .. kMaxProfileChars + 1.
int SystemGetIniInt(const std::wstring& section, const std::wstring& key, int defaultValue,
                    const std::wstring& file);
std::wstring SystemGetIniString(const std::wstring& section, const std::wstring& key,
                                const std::wstring& defaultValue, std::size_t bufferSize,
                                const std::wstring& file);
bool SystemWriteIniString(const std::wstring& section, const std::wstring& key,
                          const std::wstring& value, const std::wstring& file);

}  // namespace platform::backend
