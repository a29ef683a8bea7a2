#include "vistrel/folder_utils.h"

#include <algorithm>

#include "platform/folders.h"

namespace vistrel {
namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool Fits(const std::wstring& path) { return path.size() <= kMaxFolderPath; }

// A file entry: its read-only bit is cleared before it is deleted, and once more if the deletion
// still fails (something may have set it again meanwhile).
void DeleteFileEntry(const std::wstring& path, uint32_t attributes) {
  platform::SetAttributes(path, attributes & ~platform::kAttributeReadOnly);
  if (platform::RemoveFile(path)) return;
  uint32_t now = platform::GetAttributes(path);
  if (now != platform::kInvalidAttributes && (now & platform::kAttributeReadOnly))
    platform::SetAttributes(path, now & ~platform::kAttributeReadOnly);
  platform::RemoveFile(path);
}

}  // namespace

bool FolderExists(const std::wstring& path) {
  if (path.empty() || !Fits(path)) return false;
  std::wstring p = path;
  if (IsSeparator(p.back())) p.pop_back();
  platform::FileSearch search(p);
  return search.Found() && (search.Entry().attributes & platform::kAttributeDirectory);
}

bool CreateFolderTree(const std::wstring& path) {
  std::wstring p = path;
  ToBackslashes(p);
  StripTrailingBackslashes(p);
  if (p.empty() || !Fits(p)) return false;

  platform::CreateFolderResult made = platform::CreateFolder(p);
  if (made == platform::CreateFolderResult::kPathNotFound) {
    std::size_t cut = p.rfind(L'\\');
    // The parent is strictly shorter, so the recursion ends; this folder is tried once more only.
    if (cut == std::wstring::npos || !CreateFolderTree(p.substr(0, cut))) return false;
    made = platform::CreateFolder(p);
  }
  // "Already exists" may be a file of that name, which is no folder.
  return made == platform::CreateFolderResult::kCreated ||
         (made == platform::CreateFolderResult::kAlreadyExists && FolderExists(p));
}

bool EmptyFolder(const std::wstring& path, bool remove) {
  if (path.empty()) return true;  // no folder: above all not the root of the drive
  // Looked at without its trailing separators, which would make the system follow a link.
  std::size_t end = path.find_last_not_of(L"\\/");
  uint32_t self = platform::GetAttributes(end == std::wstring::npos ? path : path.substr(0, end + 1));
  if (self == platform::kInvalidAttributes || (self & platform::kAttributeReparsePoint)) return true;

  std::wstring pattern = path + L"\\*.*";
  if (!Fits(pattern)) return true;
  for (platform::FileSearch search(pattern); search.Found(); search.Next()) {
    const platform::FoundEntry& entry = search.Entry();
    if (entry.name.empty() || entry.name[0] == L'.') continue;  // ".", ".." and dot files stay
    if (entry.attributes & platform::kAttributeReparsePoint) continue;  // never followed
    std::wstring child = path + L"\\" + entry.name;
    if (!Fits(child)) continue;  // a shortened name could be another file's
    if (entry.attributes & platform::kAttributeDirectory)
      EmptyFolder(child, remove);
    else
      DeleteFileEntry(child, entry.attributes);
  }
  if (remove) platform::RemoveFolder(path);
  return true;
}

std::size_t ToBackslashes(std::wstring& path) {
  std::size_t count = static_cast<std::size_t>(std::count(path.begin(), path.end(), L'/'));
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return count;
}

void StripTrailingBackslashes(std::wstring& path) {
  std::size_t end = path.find_last_not_of(L'\\');
  path.erase(end == std::wstring::npos ? 0 : end + 1);
}

}  // namespace vistrel
