// POSIX backend of paths, environment and folders.  Function order mirrors win32/folders_win32.cpp.
// Each file call imitates the Win32 call it stands for, so the application's folder code behaves
// alike on both systems.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "../text_codec.h"
#include "platform/environment.h"
#include "platform/folders.h"
#include "platform/paths.h"

namespace platform {
namespace {

std::string NativeString(const std::wstring& appPath) { return ToNativePath(appPath).native(); }

bool IsWildcard(wchar_t c) { return c == L'*' || c == L'?'; }

wchar_t FoldAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c; }

// '*' and '?' over a name, without regard to ASCII case, as Windows names compare.
bool WildcardMatch(std::wstring_view mask, std::wstring_view name) {
  std::size_t m = 0, n = 0, starMask = std::wstring_view::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == L'*') {
      starMask = m++;
      starName = n;
    } else if (m < mask.size() && (mask[m] == L'?' || FoldAscii(mask[m]) == FoldAscii(name[n]))) {
      ++m, ++n;
    } else if (starMask != std::wstring_view::npos) {
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == L'*') ++m;
  return m == mask.size();
}

// Windows also lets "name.*" stand for "name" without an extension ("*.*" lists everything).
bool MaskMatches(std::wstring_view mask, std::wstring_view name) {
  if (WildcardMatch(mask, name)) return true;
  return mask.size() >= 2 && mask.substr(mask.size() - 2) == L".*" &&
         WildcardMatch(mask.substr(0, mask.size() - 2), name);
}

uint32_t NativeAttributes(const std::string& path) {
  struct stat st{};
  if (lstat(path.c_str(), &st) != 0) return kInvalidAttributes;
  if (S_ISLNK(st.st_mode)) {
    struct stat target{};
    bool toFolder = stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
    return kAttributeReparsePoint | (toFolder ? kAttributeDirectory : 0u);
  }
  uint32_t attributes = 0;
  if (S_ISDIR(st.st_mode)) attributes |= kAttributeDirectory;
  if ((st.st_mode & S_IWUSR) == 0) attributes |= kAttributeReadOnly;
  return attributes;
}

bool IsUsableBase(const char* value) { return value != nullptr && value[0] == '/'; }

}  // namespace

// ---- paths ------------------------------------------------------------------------------------

std::filesystem::path ToNativePath(const std::wstring& appPath) {
  std::wstring text = appPath;
  std::replace(text.begin(), text.end(), L'\\', L'/');
  const bool onDrive = text.size() >= 2 && text[1] == L':' &&
                       ((text[0] >= L'A' && text[0] <= L'Z') || (text[0] >= L'a' && text[0] <= L'z')) &&
                       (text.size() == 2 || text[2] == L'/');
  if (!onDrive) return std::filesystem::path(text::ToUtf8(text));
  const char letter = static_cast<char>(text[0] & ~0x20);  // upper case
  const std::string variable = std::string("WS_DRIVE_") + letter;
  const char* folder = std::getenv(variable.c_str());
  std::string rest = text::ToUtf8(text.substr(2));
  if (!folder || !*folder) {
    // A drive nobody mapped does not exist: nothing can be found or made below a plain file.
    return std::filesystem::path("/dev/null/") / (std::string(1, letter) + ":" + rest);
  }
  std::string base = folder;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (rest.empty()) rest = "/";
  return std::filesystem::path(base + rest);
}

std::wstring ToAppPath(const std::filesystem::path& nativePath) {
  std::wstring text = text::FromUtf8(nativePath.native());
  std::replace(text.begin(), text.end(), L'/', L'\\');
  return text;
}

// ---- environment ------------------------------------------------------------------------------

std::optional<std::wstring> GetEnvironmentValue(const std::wstring& name) {
  const char* value = std::getenv(text::ToUtf8(name).c_str());
  if (!value) return std::nullopt;
  return text::FromUtf8(value);
}

bool SetEnvironmentValue(const std::wstring& name, const std::optional<std::wstring>& value) {
  if (name.empty() || name.find(L'=') != std::wstring::npos) return false;
  std::string n = text::ToUtf8(name);
  if (!value) return unsetenv(n.c_str()) == 0;
  return setenv(n.c_str(), text::ToUtf8(*value).c_str(), 1) == 0;
}

// ---- well-known folders -----------------------------------------------------------------------

std::wstring AppDataFolder() {
  std::string base;
  if (const char* data = std::getenv("XDG_DATA_HOME"); IsUsableBase(data)) {
    base = data;
  } else if (const char* home = std::getenv("HOME"); IsUsableBase(home)) {
    base = home;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    base += base == "/" ? ".local/share" : "/.local/share";
  } else {
    return std::wstring();
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return ToAppPath(base);
}

std::wstring ExecutablePath() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::wstring() : ToAppPath(self);
}

// ---- attributes -------------------------------------------------------------------------------

uint32_t GetAttributes(const std::wstring& path) { return NativeAttributes(NativeString(path)); }

bool SetAttributes(const std::wstring& path, uint32_t attributes) {
  std::string native = NativeString(path);
  struct stat st{};
  // chmod would change a link's target, which is not this path's to change.
  if (lstat(native.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return false;
  mode_t mode = st.st_mode & 07777;
  if (attributes & kAttributeReadOnly)
    mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
  else
    mode |= S_IWUSR;
  return chmod(native.c_str(), mode) == 0;
}

// ---- folders and files ------------------------------------------------------------------------

CreateFolderResult CreateFolder(const std::wstring& path) {
  std::string native = NativeString(path);
  if (native.empty()) return CreateFolderResult::kPathNotFound;
  if (mkdir(native.c_str(), 0777) == 0) return CreateFolderResult::kCreated;
  switch (errno) {
    case EEXIST: return CreateFolderResult::kAlreadyExists;
    case ENOENT:
    case ENOTDIR: return CreateFolderResult::kPathNotFound;  // Windows says so for a file parent too
    default: return CreateFolderResult::kFailed;
  }
}

bool RemoveFile(const std::wstring& path) {
  std::string native = NativeString(path);
  struct stat st{};
  if (lstat(native.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  if (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0) return false;  // read-only, as Windows
  return unlink(native.c_str()) == 0;
}

bool RemoveFolder(const std::wstring& path) {
  std::string native = NativeString(path);
  uint32_t attributes = NativeAttributes(native);
  if (attributes == kInvalidAttributes || !(attributes & kAttributeDirectory)) return false;
  if (attributes & kAttributeReparsePoint) return unlink(native.c_str()) == 0;  // the link alone
  return rmdir(native.c_str()) == 0;
}

bool MakeFolderLink(const std::wstring& link, const std::wstring& target) {
  return symlink(NativeString(target).c_str(), NativeString(link).c_str()) == 0;
}

// ---- file search ------------------------------------------------------------------------------

struct FileSearch::Impl {
  DIR* dir = nullptr;
  std::string folder;  // native, for the attributes of each entry
  std::wstring mask;
  ~Impl() {
    if (dir) closedir(dir);
  }
};

FileSearch::FileSearch(const std::wstring& pattern) : impl_(new Impl) {
  std::string native = NativeString(pattern);
  std::size_t slash = native.rfind('/');
  std::string maskBytes = slash == std::string::npos ? native : native.substr(slash + 1);
  if (maskBytes.empty()) return;
  impl_->folder = slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
  impl_->mask = text::FromUtf8(maskBytes);
  if (std::none_of(impl_->mask.begin(), impl_->mask.end(), IsWildcard)) {
    // A plain name is looked up, not listed.
    entry_.attributes = NativeAttributes(native);
    entry_.name = impl_->mask;
    found_ = entry_.attributes != kInvalidAttributes;
    return;
  }
  impl_->dir = opendir(impl_->folder.c_str());
  if (impl_->dir) Next();
}

FileSearch::~FileSearch() = default;

bool FileSearch::Next() {
  found_ = false;
  if (!impl_->dir) return false;
  while (dirent* d = readdir(impl_->dir)) {
    std::wstring name = text::FromUtf8(d->d_name);
    if (!MaskMatches(impl_->mask, name)) continue;
    uint32_t attributes = NativeAttributes(impl_->folder + "/" + d->d_name);
    if (attributes == kInvalidAttributes) continue;  // gone since it was listed
    entry_ = FoundEntry{std::move(name), attributes};
    return found_ = true;
  }
  return false;
}

}  // namespace platform
