#include "vistrel/folder_utils.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/folders.h"
#include "testing/temp_folder.h"

namespace {

using testing_support::TempFolder;

enum class Op { kCreateTree, kExists, kEmpty, kEmptyAndRemove };

// Entries are written "kind:relative path" with '/': "d:" folder, "f:" file, "r:" read-only file,
// "l:link>target" folder link.  In a path, "$" stands for the test's own folder.
struct FolderCase {
  const char* name;
  std::vector<std::string> setup;
  Op op;
  std::wstring path;
  bool result;
  std::vector<std::string> present;  // "d:", "f:" or "l:" entries there afterwards
  std::vector<std::string> absent;   // relative paths not there afterwards
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

const std::wstring kTooLong = L"$\\" + std::wstring(vistrel::kMaxFolderPath, L'x');

const FolderCase kFolderCases[] = {
    // CreateFolderTree
    {"three levels with forward slashes and a trailing slash", {}, Op::kCreateTree, L"$/a/b/c/", true,
     {"d:a", "d:a/b", "d:a/b/c"}, {}},
    {"backslashes and a run of trailing backslashes", {}, Op::kCreateTree, L"$\\a\\b\\\\\\", true,
     {"d:a/b"}, {}},
    {"an existing folder", {"d:a"}, Op::kCreateTree, L"$\\a", true, {"d:a"}, {}},
    {"an existing folder gets its missing last level", {"d:a"}, Op::kCreateTree, L"$\\a\\b", true,
     {"d:a/b"}, {}},
    {"a file with the folder's name is no folder", {"f:a"}, Op::kCreateTree, L"$\\a", false,
     {"f:a"}, {}},
    {"a file in the way", {"f:a"}, Op::kCreateTree, L"$\\a\\b\\c", false, {"f:a"}, {"a/b"}},
    {"a file in the way two levels up", {"d:a", "f:a/f"}, Op::kCreateTree, L"$\\a\\f\\b\\c", false,
     {"f:a/f"}, {"a/f/b"}},
    {"an empty path", {}, Op::kCreateTree, L"", false, {}, {}},
    {"separators only", {}, Op::kCreateTree, L"\\\\//", false, {}, {}},
    {"longer than the limit", {}, Op::kCreateTree, kTooLong, false, {}, {}},
    // FolderExists
    {"a folder", {"d:a"}, Op::kExists, L"$\\a", true, {}, {}},
    {"a folder with a trailing backslash", {"d:a"}, Op::kExists, L"$\\a\\", true, {}, {}},
    {"a folder with a trailing slash", {"d:a"}, Op::kExists, L"$\\a/", true, {}, {}},
    {"a folder with two trailing separators", {"d:a"}, Op::kExists, L"$\\a\\\\", false, {}, {}},
    {"a folder written with forward slashes", {"d:a/b"}, Op::kExists, L"$/a/b", true, {}, {}},
    {"a file", {"f:a"}, Op::kExists, L"$\\a", false, {}, {}},
    {"nothing there", {}, Op::kExists, L"$\\a", false, {}, {}},
    {"an empty path", {}, Op::kExists, L"", false, {}, {}},
    {"a link to a folder", {"d:t", "l:l>t"}, Op::kExists, L"$\\l", true, {}, {}},
    // EmptyFolder
    {"files go, read-only ones too; subfolders stay, emptied; dot entries stay",
     {"f:c/1.jpg", "r:c/2.jpg", "f:c/noext", "f:c/.keep", "f:c/sub/3.jpg", "r:c/sub/4.jpg",
      "f:c/sub/deeper/5.bmp", "f:c/.hidden/6.jpg"},
     Op::kEmpty, L"$\\c", true,
     {"d:c", "f:c/.keep", "d:c/sub", "d:c/sub/deeper", "f:c/.hidden/6.jpg"},
     {"c/1.jpg", "c/2.jpg", "c/noext", "c/sub/3.jpg", "c/sub/4.jpg", "c/sub/deeper/5.bmp"}},
    {"written with forward slashes and a trailing slash", {"f:c/1.jpg", "f:c/s/2.jpg"}, Op::kEmpty,
     L"$/c/", true, {"d:c", "d:c/s"}, {"c/1.jpg", "c/s/2.jpg"}},
    {"remove set: the whole tree goes", {"f:c/1.jpg", "r:c/s/2.jpg", "d:c/s/t"}, Op::kEmptyAndRemove,
     L"$\\c", true, {}, {"c"}},
    {"remove set: a folder holding a dot file stays", {"f:c/.keep", "f:c/s/1.jpg"},
     Op::kEmptyAndRemove, L"$\\c", true, {"f:c/.keep"}, {"c/s"}},
    {"a folder that is not there", {}, Op::kEmpty, L"$\\none", true, {}, {"none"}},
    {"a link inside is left and its target kept", {"f:out/keep.jpg", "f:c/1.jpg", "l:c/link>out"},
     Op::kEmpty, L"$\\c", true, {"f:out/keep.jpg", "l:c/link"}, {"c/1.jpg"}},
    {"a link inside, remove set", {"f:out/keep.jpg", "f:c/1.jpg", "l:c/link>out"},
     Op::kEmptyAndRemove, L"$\\c", true, {"f:out/keep.jpg", "l:c/link"}, {"c/1.jpg"}},
    {"the folder itself a link", {"f:out/keep.jpg", "l:c>out"}, Op::kEmpty, L"$\\c", true,
     {"f:out/keep.jpg", "l:c"}, {}},
    {"the folder itself a link, with a trailing backslash", {"f:out/keep.jpg", "l:c>out"},
     Op::kEmptyAndRemove, L"$\\c\\", true, {"f:out/keep.jpg", "l:c"}, {}},
};

std::wstring Widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// "a/b" below the test's folder, as the application writes it.
std::wstring AppPathOf(const TempFolder& temp, const std::string& relative) {
  std::wstring p = Widen(relative);
  for (wchar_t& c : p)
    if (c == L'/') c = L'\\';
  return temp.AppPath(p);
}

std::wstring Resolve(const TempFolder& temp, const std::wstring& path) {
  if (path.empty() || path[0] != L'$') return path;
  return temp.AppPath() + path.substr(1);
}

uint32_t AttributesOf(const TempFolder& temp, const std::string& relative) {
  return platform::GetAttributes(AppPathOf(temp, relative));
}

class FolderHelpers : public ::testing::TestWithParam<FolderCase> {};

TEST_P(FolderHelpers, Case) {
  const FolderCase& c = GetParam();
  TempFolder temp;
  for (const std::string& entry : c.setup) {
    std::string kind = entry.substr(0, 2), rest = entry.substr(2);
    if (kind == "d:") {
      ASSERT_TRUE(std::filesystem::create_directories(temp.Path() / rest)) << entry;
    } else if (kind == "f:" || kind == "r:") {
      ASSERT_TRUE(temp.WriteFile(rest, "capture")) << entry;
      if (kind == "r:") {
        ASSERT_TRUE(platform::SetAttributes(AppPathOf(temp, rest), platform::kAttributeReadOnly));
      }
    } else {
      std::size_t arrow = rest.find('>');
      if (!platform::MakeFolderLink(AppPathOf(temp, rest.substr(0, arrow)),
                                    AppPathOf(temp, rest.substr(arrow + 1))))
        GTEST_SKIP() << "this system makes neither symbolic links nor junctions; "
                        "EmptyFolder.LeavesALinkThatTheBuildMade covers links there";
    }
  }

  std::wstring path = Resolve(temp, c.path);
  bool result = false;
  switch (c.op) {
    case Op::kCreateTree: result = vistrel::CreateFolderTree(path); break;
    case Op::kExists: result = vistrel::FolderExists(path); break;
    case Op::kEmpty: result = vistrel::EmptyFolder(path, false); break;
    case Op::kEmptyAndRemove: result = vistrel::EmptyFolder(path, true); break;
  }
  EXPECT_EQ(result, c.result);

  for (const std::string& entry : c.present) {
    std::string kind = entry.substr(0, 2), rest = entry.substr(2);
    uint32_t a = AttributesOf(temp, rest);
    ASSERT_NE(a, platform::kInvalidAttributes) << entry << " is gone";
    bool link = (a & platform::kAttributeReparsePoint) != 0;
    bool folder = (a & platform::kAttributeDirectory) != 0;
    EXPECT_EQ(link, kind == "l:") << entry;
    if (kind != "l:") {
      EXPECT_EQ(folder, kind == "d:") << entry;
    }
  }
  for (const std::string& relative : c.absent)
    EXPECT_EQ(AttributesOf(temp, relative), platform::kInvalidAttributes) << relative << " is there";
}

INSTANTIATE_TEST_SUITE_P(Table, FolderHelpers, ::testing::ValuesIn(kFolderCases),
                         [](const ::testing::TestParamInfo<FolderCase>& info) {
                           std::string name = std::to_string(info.index) + "_";
                           for (const char* p = info.param.name; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

// The working folder changes for the whole program, so it is put back before anything else runs.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::filesystem::path& p) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(p);
  }
  ~WorkingFolder() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

TEST(CreateFolderTree, RelativePathOfThreeLevelsWithForwardSlashes) {
  TempFolder temp;
  {
    WorkingFolder here(temp.Path());
    EXPECT_TRUE(vistrel::CreateFolderTree(L"a/b/c/"));
    EXPECT_TRUE(vistrel::CreateFolderTree(L"a/b/c"));  // there already
  }
  EXPECT_TRUE(std::filesystem::is_directory(temp.Path() / "a" / "b" / "c"));
}

// Under wine a Windows program cannot make a link, but a Unix symbolic link made by the build shows
// up as a folder link (a reparse point).  The build sets this variable to such a prepared folder.
TEST(EmptyFolder, LeavesALinkThatTheBuildMade) {
  std::optional<std::wstring> root = platform::GetEnvironmentValue(L"WS_LINK_FIXTURE");
  if (!root)
    GTEST_SKIP() << "no prepared links (only the win32 build prepares them; "
                    "the table makes its own links elsewhere)";
  const std::wstring keep = *root + L"\\outside\\keep.jpg";
  ASSERT_NE(platform::GetAttributes(keep), platform::kInvalidAttributes) << "fixture not prepared";
  ASSERT_TRUE(platform::GetAttributes(*root + L"\\captures\\link") & platform::kAttributeReparsePoint);

  EXPECT_TRUE(vistrel::EmptyFolder(*root + L"\\captures", false));
  EXPECT_EQ(platform::GetAttributes(*root + L"\\captures\\1.jpg"), platform::kInvalidAttributes);
  EXPECT_NE(platform::GetAttributes(keep), platform::kInvalidAttributes) << "the link was followed";

  EXPECT_TRUE(vistrel::EmptyFolder(*root + L"\\linked", true));
  EXPECT_TRUE(vistrel::EmptyFolder(*root + L"\\captures", true));
  EXPECT_NE(platform::GetAttributes(keep), platform::kInvalidAttributes) << "the link was followed";
}

TEST(PathText, BackslashesAndTrailingBackslashes) {
  struct Case {
    std::wstring in;
    std::size_t replaced;
    std::wstring backslashed, stripped;
  } cases[] = {
      {L"", 0, L"", L""},
      {L"a/b\\c/", 2, L"a\\b\\c\\", L"a\\b\\c"},
      {L"C:\\x\\\\\\", 0, L"C:\\x\\\\\\", L"C:\\x"},
      {L"///", 3, L"\\\\\\", L""},
      {L"a/", 1, L"a\\", L"a"},
  };
  for (const Case& c : cases) {
    std::wstring s = c.in;
    EXPECT_EQ(vistrel::ToBackslashes(s), c.replaced);
    EXPECT_EQ(s, c.backslashed);
    vistrel::StripTrailingBackslashes(s);
    EXPECT_EQ(s, c.stripped);
  }
  std::wstring slash = L"a/";
  vistrel::StripTrailingBackslashes(slash);
  EXPECT_EQ(slash, L"a/") << "only backslashes are cut";
}

}  // namespace
