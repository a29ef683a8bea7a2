// Folders and files under application paths (see paths.h): the user's application-data folder,
// the running program's file, and the few file-system calls the application's folder helpers are
// written over.  Each call stands for one Win32 call and answers as that call does; the posix
// backend imitates it where the systems differ (noted per call).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// The user's roaming application-data folder, without creating it, as an application path with no
// separator at the end.  Empty when it cannot be read.  Windows: the shell folder CSIDL_APPDATA.
// Posix: $XDG_DATA_HOME, else $HOME/.local/share; a variable that is empty or not an absolute path
// is ignored, so with neither usable the result is empty.  The folder need not exist.
std::wstring AppDataFolder();

// The full application path of the running program's file; empty when it cannot be read.
std::wstring ExecutablePath();

// File attributes, with the values of the Win32 attribute bits.  On posix a file or folder is
// read-only when its owner may not write it, and a symbolic link is a reparse point that also
// carries kAttributeDirectory when it leads to a folder (as a Windows folder link does).
constexpr uint32_t kAttributeReadOnly = 0x01;
constexpr uint32_t kAttributeDirectory = 0x10;
constexpr uint32_t kAttributeReparsePoint = 0x400;
constexpr uint32_t kInvalidAttributes = 0xFFFFFFFFu;

// The attributes of a path, not following a final link; kInvalidAttributes when it is not there.
uint32_t GetAttributes(const std::wstring& path);

// Sets the read-only bit of a path to that of attributes (on Windows the other settable bits too).
// Posix: a link is never changed (its target is not touched) and gives false.
bool SetAttributes(const std::wstring& path, uint32_t attributes);

enum class CreateFolderResult {
  kCreated,
  kAlreadyExists,  // something of that name is there, a file or a folder
  kPathNotFound,   // a parent is missing or is a file
  kFailed,         // any other refusal (access, name, length)
};

// Creates one folder; its parent must exist.
CreateFolderResult CreateFolder(const std::wstring& path);

// Deletes a file, or the link itself when the path is a link to a file.  Fails for a folder and,
// as on Windows, for a read-only file (clear the bit first).
bool RemoveFile(const std::wstring& path);

// Removes an empty folder, or the link itself when the path is a link to a folder.
bool RemoveFolder(const std::wstring& path);

// Makes link a folder link to target (a symbolic link; on Windows a junction when no symbolic
// link can be made).  False when this system makes neither; the link is then not there.
bool MakeFolderLink(const std::wstring& link, const std::wstring& target);

struct FoundEntry {
  std::wstring name;    // the name alone, without its folder
  uint32_t attributes;  // as GetAttributes: a link is reported, not followed
};

// The entries matching a pattern, as FindFirstFileW / FindNextFileW list them, for example
//   for (platform::FileSearch s(folder + L"\\*.*"); s.Found(); s.Next()) use(s.Entry());
// The pattern is a folder, a separator and a last part that is a name or holds the wildcards '*'
// and '?'.  A wildcard search lists "." and ".." too.  A pattern ending in a separator finds
// nothing.  Posix: names match without regard to ASCII case and "x.*" also matches "x", as on
// Windows; the order is the system's.
class FileSearch {
 public:
  explicit FileSearch(const std::wstring& pattern);
  ~FileSearch();
  FileSearch(const FileSearch&) = delete;
  FileSearch& operator=(const FileSearch&) = delete;

  // True while Entry() holds a found entry.
  bool Found() const { return found_; }
  const FoundEntry& Entry() const { return entry_; }
  // Moves to the next entry; false (and Found() false) when there is none.
  bool Next();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  FoundEntry entry_{};
  bool found_ = false;
};

}  // namespace platform
