// POSIX backend of the profile calls: the portable engine.  Mirrors win32/profile_win32.cpp.
#include "../backend.h"
#include "../ini_document.h"

namespace platform::backend {

// The names arrive here trimmed and checked when the call comes through CheckedGetInt in
// profile.cpp; nothing is checked again.
int SystemGetIniInt(const std::wstring& section, const std::wstring& key, int defaultValue,
                    const std::wstring& file) {
  return ini::GetInt(section, key, defaultValue, file);
}

// Through CheckedGetString bufferSize is never 0 and at most kMaxProfileChars + 1.
std::wstring SystemGetIniString(const std::wstring& section, const std::wstring& key,
                                const std::wstring& defaultValue, std::size_t bufferSize,
                                const std::wstring& file) {
  return ini::GetString(section, key, defaultValue, bufferSize, file);
}

// CheckedWrite has already refused values with line breaks, which would spill into further lines
// of the file.
bool SystemWriteIniString(const std::wstring& section, const std::wstring& key,
                          const std::wstring& value, const std::wstring& file) {
  return ini::WriteString(section, key, value, file);
}

}  // namespace platform::backend
