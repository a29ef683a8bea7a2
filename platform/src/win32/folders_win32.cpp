// Win32 backend of paths, environment and folders.  Function order mirrors posix/folders_posix.cpp.
#include <windows.h>
#include <shlobj.h>
#include <winioctl.h>

#include <cstring>
#include <vector>

#include "platform/environment.h"
#include "platform/folders.h"
#include "platform/paths.h"

namespace platform {
namespace {

// The settable attribute bits; SetFileAttributesW refuses the others.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                      FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_TEMPORARY |
                                      FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool IsFolderLink(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT) &&
         (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The mount-point layout of a reparse buffer (its declaration lives in the driver headers).
struct MountPointReparseBuffer {
  DWORD tag;
  WORD dataLength;
  WORD reserved;
  WORD substituteOffset;
  WORD substituteLength;
  WORD printOffset;
  WORD printLength;
  WCHAR names[1];
};

// Turns the empty folder link into a junction to target.
bool MakeJunction(const std::wstring& link, const std::wstring& target) {
  wchar_t full[MAX_PATH];
  DWORD n = GetFullPathNameW(target.c_str(), MAX_PATH, full, nullptr);
  if (n == 0 || n >= MAX_PATH) return false;
  std::wstring substitute = L"\\??\\" + std::wstring(full, n);
  std::wstring print(full, n);
  std::size_t namesBytes = (substitute.size() + 1 + print.size() + 1) * sizeof(WCHAR);
  std::size_t headerBytes = offsetof(MountPointReparseBuffer, names);
  if (headerBytes + namesBytes > MAXIMUM_REPARSE_DATA_BUFFER_SIZE) return false;
  std::vector<BYTE> bytes(headerBytes + namesBytes, 0);
  auto* b = reinterpret_cast<MountPointReparseBuffer*>(bytes.data());
  b->tag = IO_REPARSE_TAG_MOUNT_POINT;
  b->dataLength = static_cast<WORD>(bytes.size() - 8);  // everything after tag, length, reserved
  b->substituteOffset = 0;
  b->substituteLength = static_cast<WORD>(substitute.size() * sizeof(WCHAR));
  b->printOffset = static_cast<WORD>((substitute.size() + 1) * sizeof(WCHAR));
  b->printLength = static_cast<WORD>(print.size() * sizeof(WCHAR));
  std::memcpy(b->names, substitute.c_str(), substitute.size() * sizeof(WCHAR));
  std::memcpy(b->names + substitute.size() + 1, print.c_str(), print.size() * sizeof(WCHAR));

  if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
  HANDLE h = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  DWORD returned = 0;
  bool ok = h != INVALID_HANDLE_VALUE &&
            DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, bytes.data(),
                            static_cast<DWORD>(bytes.size()), nullptr, 0, &returned, nullptr);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  if (!ok || !IsFolderLink(link)) {
    RemoveDirectoryW(link.c_str());
    return false;
  }
  return true;
}

}  // namespace

// ---- paths ------------------------------------------------------------------------------------

std::filesystem::path ToNativePath(const std::wstring& appPath) { return std::filesystem::path(appPath); }

std::wstring ToAppPath(const std::filesystem::path& nativePath) { return nativePath.wstring(); }

// ---- environment ------------------------------------------------------------------------------

std::optional<std::wstring> GetEnvironmentValue(const std::wstring& name) {
  std::vector<wchar_t> buffer(256);
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableW(name.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::wstring();
    }
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    buffer.resize(n);  // n counts the terminator when the buffer was too small
  }
}

bool SetEnvironmentValue(const std::wstring& name, const std::optional<std::wstring>& value) {
  if (name.empty() || name.find(L'=') != std::wstring::npos) return false;
  return SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr) != FALSE;
}

// ---- well-known folders -----------------------------------------------------------------------

std::wstring AppDataFolder() {
  wchar_t buffer[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_APPDATA, FALSE)) return std::wstring();
  return std::wstring(buffer);
}

std::wstring ExecutablePath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  while (buffer.size() <= 32768) {
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::wstring();
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
  return std::wstring();
}

// ---- attributes -------------------------------------------------------------------------------

uint32_t GetAttributes(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }

bool SetAttributes(const std::wstring& path, uint32_t attributes) {
  DWORD settable = attributes & kSettableAttributes;
  return SetFileAttributesW(path.c_str(), settable ? settable : FILE_ATTRIBUTE_NORMAL) != FALSE;
}

// ---- folders and files ------------------------------------------------------------------------

CreateFolderResult CreateFolder(const std::wstring& path) {
  if (CreateDirectoryW(path.c_str(), nullptr)) return CreateFolderResult::kCreated;
  switch (GetLastError()) {
    case ERROR_ALREADY_EXISTS: return CreateFolderResult::kAlreadyExists;
    case ERROR_PATH_NOT_FOUND: return CreateFolderResult::kPathNotFound;
    default: return CreateFolderResult::kFailed;
  }
}

bool RemoveFile(const std::wstring& path) { return DeleteFileW(path.c_str()) != FALSE; }

bool RemoveFolder(const std::wstring& path) { return RemoveDirectoryW(path.c_str()) != FALSE; }

bool MakeFolderLink(const std::wstring& link, const std::wstring& target) {
  // Symbolic links need a privilege or developer mode (the flag); a junction needs neither.
  const DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  for (DWORD flags : {SYMBOLIC_LINK_FLAG_DIRECTORY | kUnprivileged, DWORD{SYMBOLIC_LINK_FLAG_DIRECTORY}}) {
    // Some systems answer success without making anything, so the link is looked at.
    if (CreateSymbolicLinkW(link.c_str(), target.c_str(), flags) && IsFolderLink(link)) return true;
  }
  return MakeJunction(link, target);
}

// ---- file search ------------------------------------------------------------------------------

struct FileSearch::Impl {
  HANDLE find = INVALID_HANDLE_VALUE;
  ~Impl() {
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
  }
};

namespace {
FoundEntry EntryOf(const WIN32_FIND_DATAW& data) {
  return FoundEntry{std::wstring(data.cFileName), data.dwFileAttributes};
}
}  // namespace

FileSearch::FileSearch(const std::wstring& pattern) : impl_(new Impl) {
  WIN32_FIND_DATAW data;
  impl_->find = FindFirstFileW(pattern.c_str(), &data);
  if (impl_->find == INVALID_HANDLE_VALUE) return;
  entry_ = EntryOf(data);
  found_ = true;
}

FileSearch::~FileSearch() = default;

bool FileSearch::Next() {
  found_ = false;
  if (impl_->find == INVALID_HANDLE_VALUE) return false;
  WIN32_FIND_DATAW data;
  if (!FindNextFileW(impl_->find, &data)) return false;
  entry_ = EntryOf(data);
  return found_ = true;
}

}  // namespace platform
