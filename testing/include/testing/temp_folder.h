// Folders of a test's own: a fresh empty folder under the system's temporary folder, removed with
// everything in it when the object goes.  The removal never follows a link (a link is removed as
// a link, or left when the system cannot) and clears read-only bits first.
#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The folder as the application writes it (platform::ToAppPath), and a relative application
  // path below it joined with '\'.
  std::wstring AppPath() const;
  std::wstring AppPath(const std::wstring& relative) const;

  // Makes a file below the folder (its parents too) holding bytes; true when it was written.
  bool WriteFile(const std::filesystem::path& relative, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
};

// Removes a tree without following links; what cannot be removed stays.
void RemoveTree(const std::filesystem::path& path);

}  // namespace testing_support
