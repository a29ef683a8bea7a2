#include "testing/temp_folder.h"

#include <atomic>
#include <fstream>
#include <random>
#include <system_error>
#include <vector>

#include "platform/environment.h"
#include "platform/paths.h"

namespace testing_support {

TempFolder::TempFolder() {
  static std::atomic<unsigned> counter{0};
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate =
        base / ("ws-test-" + std::to_string(random()) + "-" + std::to_string(counter++));
    if (std::filesystem::create_directory(candidate, ec) && !ec) {
      path_ = candidate;
      return;
    }
  }
}

TempFolder::~TempFolder() {
  if (!path_.empty()) RemoveTree(path_);
}

std::wstring TempFolder::AppPath() const { return platform::ToAppPath(path_); }

std::wstring TempFolder::AppPath(const std::wstring& relative) const {
  return AppPath() + L"\\" + relative;
}

bool TempFolder::WriteFile(const std::filesystem::path& relative, const std::string& bytes) const {
  std::filesystem::path file = path_ / relative;
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

void RemoveTree(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::file_status st = fs::symlink_status(path, ec);
  if (ec || st.type() == fs::file_type::not_found) return;
  if (st.type() == fs::file_type::directory) {
    std::vector<fs::path> children;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
      children.push_back(it->path());
    for (const fs::path& child : children) RemoveTree(child);
  }
  if (st.type() != fs::file_type::symlink)
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
  fs::remove(path, ec);
}

OutputFolder::OutputFolder(const wchar_t* variable) {
  if (const auto dir = platform::GetEnvironmentValue(variable); dir && !dir->empty()) {
    path_ = *dir;
    // Emptied, so the checker never reads a file of an earlier run.
    const std::filesystem::path native = platform::ToNativePath(path_);
    RemoveTree(native);
    std::error_code ec;
    std::filesystem::create_directories(native, ec);
  } else {
    temp_.emplace();
    path_ = temp_->AppPath();
  }
}

bool OutputFolder::Ready() const { return std::filesystem::is_directory(platform::ToNativePath(path_)); }

}  // namespace testing_support
