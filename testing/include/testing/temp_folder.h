// Folders of a test's own: a fresh empty folder under the system's temporary folder, removed with
// everything in it when the object goes.  The removal never follows a link (a link is removed as
// a link, or left when the system cannot) and clears read-only bits first.
#pragma once

#include <filesystem>
#include <optional>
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

// The folder a test writes files into for a checker that runs after it: the application path in
// the environment variable, emptied; without one, a temporary folder of the test's own.  Ready()
// tells whether the folder exists.
class OutputFolder {
 public:
  explicit OutputFolder(const wchar_t* variable);
  const std::wstring& AppPath() const { return path_; }
  bool Ready() const;

 private:
  std::optional<TempFolder> temp_;
  std::wstring path_;
};

}  // namespace testing_support
