// Win32 backend of the profile calls: the system's own.  Mirrors posix/profile_posix.cpp.
#include <windows.h>

#include <cwchar>
#include <vector>

#include "../backend.h"

namespace platform::backend {
namespace {

// The file the profile calls use for a name: a bare file name lives in the Windows folder.
std::wstring ProfileFilePath(const std::wstring& file) {
  if (file.find_first_of(L"\\/:") != std::wstring::npos) return file;
  wchar_t folder[MAX_PATH];
  UINT n = GetWindowsDirectoryW(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return file;
  return std::wstring(folder, n) + L"\\" + file;
}

// The profile calls write a new file in the ANSI code page, where every character outside it turns
// into '?' (two Chinese keys of two characters become the same key "??").  A file that starts
// with the UTF-16LE byte-order mark is written in UTF-16, so a missing file is made so first.
void CreateUnicodeFileIfMissing(const std::wstring& file) {
  HANDLE h = CreateFileW(ProfileFilePath(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;  // there already, or its folder is missing
  static const char kByteOrderMark[2] = {'\xFF', '\xFE'};
  DWORD written = 0;
  WriteFile(h, kByteOrderMark, sizeof kByteOrderMark, &written, nullptr);
  CloseHandle(h);
}

}  // namespace

int SystemGetIniInt(const std::wstring& section, const std::wstring& key, int defaultValue,
                    const std::wstring& file) {
  return static_cast<int>(
      GetPrivateProfileIntW(section.c_str(), key.c_str(), defaultValue, file.c_str()));
}

std::wstring SystemGetIniString(const std::wstring& section, const std::wstring& key,
                                const std::wstring& defaultValue, std::size_t bufferSize,
                                const std::wstring& file) {
  std::vector<wchar_t> buffer(bufferSize, L'\0');
  GetPrivateProfileStringW(section.c_str(), key.c_str(), defaultValue.c_str(), buffer.data(),
                           static_cast<DWORD>(bufferSize), file.c_str());
  buffer.back() = L'\0';
  return std::wstring(buffer.data(), std::wcslen(buffer.data()));
}

bool SystemWriteIniString(const std::wstring& section, const std::wstring& key,
                          const std::wstring& value, const std::wstring& file) {
  CreateUnicodeFileIfMissing(file);
  return WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), file.c_str()) !=
         FALSE;
}

}  // namespace platform::backend
