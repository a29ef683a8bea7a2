// The portable private-profile engine: an ini file as its lines, read and changed the way the
// Windows profile calls read and change it (rules in platform/profile.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::ini {

// Characters that do not count around names and values.
bool IsBlank(wchar_t c);
std::wstring_view TrimBlanks(std::wstring_view s);

// The default as the system returns it: less its trailing spaces, cut to bufferSize - 1 (>= 1).
std::wstring DefaultString(std::wstring_view defaultValue, std::size_t bufferSize);

// The three profile calls over the portable engine.  Their arguments are checked, trimmed and
// bufferSize is from 1 to kMaxProfileChars + 1 (the checks of profile.cpp).
int GetInt(const std::wstring& section, const std::wstring& key, int defaultValue,
           const std::wstring& file);
std::wstring GetString(const std::wstring& section, const std::wstring& key,
                       const std::wstring& defaultValue, std::size_t bufferSize,
                       const std::wstring& file);
bool WriteString(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                 const std::wstring& file);

}  // namespace platform::ini
