#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "testing/environment.h"
#include "testing/temp_folder.h"

namespace {

using platform::CreateFolderResult;
using testing_support::ScopedEnvironmentValue;
using testing_support::TempFolder;

bool Has(uint32_t attributes, uint32_t bit) {
  return attributes != platform::kInvalidAttributes && (attributes & bit) != 0;
}

std::set<std::wstring> Listed(const std::wstring& pattern) {
  std::set<std::wstring> names;
  for (platform::FileSearch s(pattern); s.Found(); s.Next()) names.insert(s.Entry().name);
  return names;
}

TEST(Paths, ChineseNamesReachTheFileSystemAndComeBack) {
  TempFolder temp;
  std::wstring folder = temp.AppPath(L"亮度");
  ASSERT_EQ(platform::CreateFolder(folder), CreateFolderResult::kCreated);
  EXPECT_TRUE(std::filesystem::is_directory(temp.Path() / platform::ToNativePath(L"亮度")));
  EXPECT_EQ(Listed(temp.AppPath(L"*")), (std::set<std::wstring>{L".", L"..", L"亮度"}));
  EXPECT_EQ(platform::ToAppPath(platform::ToNativePath(folder)), folder);
}

TEST(Paths, PosixTurnsBothSeparatorsIntoSlashesAndKeepsBytesThatAreNoUtf8) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows paths are used as they are";
#else
  EXPECT_EQ(platform::ToNativePath(L"\\tmp\\a/b\\焦点").native(), "/tmp/a/b/\xE7\x84\xA6\xE7\x82\xB9");
  EXPECT_EQ(platform::ToAppPath("/tmp/a"), L"\\tmp\\a");
  const std::string odd = "/tmp/\xFF\xC3(x\xE7\x84";  // a stray byte, a broken pair, a cut sequence
  std::wstring app = platform::ToAppPath(odd);
  EXPECT_EQ(app.substr(0, 5), L"\\tmp\\");
  EXPECT_EQ(platform::ToNativePath(app).native(), odd);
#endif
}

TEST(Paths, PosixDrivesLieInTheFoldersTheEnvironmentNamesAndOthersDoNotExist) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows has drives of its own";
#else
  TempFolder temp;
  ScopedEnvironmentValue d(L"WS_DRIVE_D", temp.Path().wstring() + L"/");  // a trailing slash is dropped
  ScopedEnvironmentValue q(L"WS_DRIVE_Q", std::nullopt);
  const std::string base = temp.Path().native();
  const struct {
    const wchar_t* app;
    std::string native;
  } cases[] = {
      {L"D:\\ocr.pdf", base + "/ocr.pdf"}, {L"d:/a\\b.jpg", base + "/a/b.jpg"},
      {L"D:", base + "/"},                 {L"D:\\", base + "/"},
      {L"DD:\\x", "DD:/x"},                {L"1:\\x", "1:/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::ToNativePath(c.app).native(), c.native) << c.app;

  ASSERT_EQ(platform::CreateFolder(L"D:\\rec"), CreateFolderResult::kCreated);
  EXPECT_TRUE(std::filesystem::is_directory(temp.Path() / "rec"));
  EXPECT_NE(platform::CreateFolder(L"Q:\\rec"), CreateFolderResult::kCreated);
  EXPECT_NE(platform::CreateFolder(L"Q:\\"), CreateFolderResult::kCreated);
  EXPECT_EQ(platform::GetAttributes(L"Q:\\"), platform::kInvalidAttributes);
#endif
}

TEST(Environment, SetsReadsAndRemovesAVariable) {
  const std::wstring name = L"WS_PLATFORM_TEST_VARIABLE";
  ASSERT_FALSE(platform::GetEnvironmentValue(name).has_value());
  {
    ScopedEnvironmentValue set(name, L"值 value");
    EXPECT_EQ(platform::GetEnvironmentValue(name), std::optional<std::wstring>(L"值 value"));
  }
  EXPECT_FALSE(platform::GetEnvironmentValue(name).has_value());
  EXPECT_FALSE(platform::SetEnvironmentValue(L"", L"x"));
  EXPECT_FALSE(platform::SetEnvironmentValue(L"A=B", L"x"));
}

TEST(AppDataFolder, PosixTakesXdgDataHomeThenHomeAndOtherwiseNothing) {
#if defined(_WIN32)
  GTEST_SKIP() << "the Windows shell folder does not come from the environment";
#else
  TempFolder temp;
  const std::wstring tempNative = platform::ToNativePath(temp.AppPath()).wstring();
  struct Case {
    const char* what;
    std::optional<std::wstring> xdg, home;
    std::wstring expected;
  } cases[] = {
      {"XDG_DATA_HOME first", tempNative + L"/data/", tempNative, temp.AppPath(L"data")},
      {"HOME when XDG_DATA_HOME is unset", std::nullopt, tempNative, temp.AppPath(L".local\\share")},
      {"a relative XDG_DATA_HOME is ignored", L"rel/data", tempNative, temp.AppPath(L".local\\share")},
      {"an empty XDG_DATA_HOME is ignored", L"", tempNative, temp.AppPath(L".local\\share")},
      {"neither set", std::nullopt, std::nullopt, L""},
      {"a relative HOME only", std::nullopt, L"home/user", L""},
  };
  for (const Case& c : cases) {
    ScopedEnvironmentValue xdg(L"XDG_DATA_HOME", c.xdg);
    ScopedEnvironmentValue home(L"HOME", c.home);
    EXPECT_EQ(platform::AppDataFolder(), c.expected) << c.what;
  }
#endif
}

TEST(AppDataFolder, IsAnExistingFolderWithoutTrailingSeparator) {
#if !defined(_WIN32)
  GTEST_SKIP() << "on posix it comes from the environment, tested above";
#else
  std::wstring folder = platform::AppDataFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_NE(folder.back(), L'\\');
  EXPECT_TRUE(Has(platform::GetAttributes(folder), platform::kAttributeDirectory));
#endif
}

TEST(ExecutablePath, IsTheTestProgramsFileInBackslashForm) {
  std::wstring self = platform::ExecutablePath();
  std::size_t cut = self.rfind(L'\\');
  ASSERT_NE(cut, std::wstring::npos) << "no backslash in the program's path";
  EXPECT_EQ(self.substr(cut + 1, 13), L"platform_test");
  uint32_t attributes = platform::GetAttributes(self);
  ASSERT_NE(attributes, platform::kInvalidAttributes);
  EXPECT_FALSE(attributes & platform::kAttributeDirectory);
  EXPECT_TRUE(Has(platform::GetAttributes(self.substr(0, cut)), platform::kAttributeDirectory));
}

TEST(CreateFolder, ReportsTheKindsOfErrorTheFolderHelpersNeed) {
  TempFolder temp;
  ASSERT_TRUE(temp.WriteFile("file", "x"));
  ASSERT_EQ(platform::CreateFolder(temp.AppPath(L"existing")), CreateFolderResult::kCreated);
  struct Case {
    const wchar_t* path;
    CreateFolderResult expected;
  } cases[] = {
      {L"new", CreateFolderResult::kCreated},
      {L"existing", CreateFolderResult::kAlreadyExists},
      {L"file", CreateFolderResult::kAlreadyExists},  // a file of that name counts as existing
      {L"missing\\child", CreateFolderResult::kPathNotFound},
      {L"file\\child", CreateFolderResult::kPathNotFound},  // a file as parent: not found either
      {L"existing/slashed", CreateFolderResult::kCreated},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::CreateFolder(temp.AppPath(c.path)), c.expected) << std::string(c.path, c.path + wcslen(c.path));
  EXPECT_EQ(platform::CreateFolder(L""), CreateFolderResult::kPathNotFound);
  EXPECT_TRUE(Has(platform::GetAttributes(temp.AppPath(L"existing\\slashed")), platform::kAttributeDirectory));
}

TEST(RemoveFile, RefusesReadOnlyFilesAndFoldersUntilTheBitIsCleared) {
  TempFolder temp;
  ASSERT_TRUE(temp.WriteFile("ro.jpg", "x"));
  ASSERT_TRUE(temp.WriteFile("d/inner.jpg", "x"));
  const std::wstring file = temp.AppPath(L"ro.jpg");

  uint32_t plain = platform::GetAttributes(file);
  ASSERT_NE(plain, platform::kInvalidAttributes);
  EXPECT_FALSE(plain & (platform::kAttributeReadOnly | platform::kAttributeDirectory |
                        platform::kAttributeReparsePoint));
  ASSERT_TRUE(platform::SetAttributes(file, plain | platform::kAttributeReadOnly));
  EXPECT_TRUE(Has(platform::GetAttributes(file), platform::kAttributeReadOnly));
  EXPECT_FALSE(platform::RemoveFile(file));
  EXPECT_NE(platform::GetAttributes(file), platform::kInvalidAttributes);

  ASSERT_TRUE(platform::SetAttributes(file, platform::GetAttributes(file) & ~platform::kAttributeReadOnly));
  EXPECT_TRUE(platform::RemoveFile(file));
  EXPECT_EQ(platform::GetAttributes(file), platform::kInvalidAttributes);
  EXPECT_FALSE(platform::RemoveFile(file));

  const std::wstring folder = temp.AppPath(L"d");
  EXPECT_FALSE(platform::RemoveFile(folder));
  EXPECT_FALSE(platform::RemoveFolder(folder));  // not empty
  EXPECT_FALSE(platform::RemoveFolder(temp.AppPath(L"d\\inner.jpg")));
  EXPECT_TRUE(platform::RemoveFile(temp.AppPath(L"d\\inner.jpg")));
  EXPECT_TRUE(platform::RemoveFolder(folder));
  EXPECT_EQ(platform::GetAttributes(folder), platform::kInvalidAttributes);
}

TEST(FileSearch, ListsLikeFindFirstFile) {
  TempFolder temp;
  ASSERT_TRUE(temp.WriteFile("a.txt", "x"));
  ASSERT_TRUE(temp.WriteFile("noext", "x"));
  ASSERT_TRUE(temp.WriteFile("d/b.jpg", "x"));
  struct Case {
    const wchar_t* pattern;
    std::set<std::wstring> names;
  } cases[] = {
      {L"*.*", {L".", L"..", L"a.txt", L"noext", L"d"}},  // "*.*" takes names without a dot too
      {L"*", {L".", L"..", L"a.txt", L"noext", L"d"}},
      {L"*.txt", {L"a.txt"}},
      {L"A?.TXT", {}},
      {L"A*.TXT", {L"a.txt"}},  // names compare without regard to case
      {L"noext", {L"noext"}},
      {L"d", {L"d"}},           // a plain name is the entry itself, not its content
      {L"d\\", {}},             // a trailing separator finds nothing
      {L"missing", {}},
      {L"missing\\*.*", {}},
      {L"d/*.jpg", {L"b.jpg"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Listed(temp.AppPath(c.pattern)), c.names) << std::string(c.pattern, c.pattern + wcslen(c.pattern));

  platform::FileSearch one(temp.AppPath(L"d"));
  ASSERT_TRUE(one.Found());
  EXPECT_TRUE(one.Entry().attributes & platform::kAttributeDirectory);
  EXPECT_FALSE(one.Next());
  EXPECT_FALSE(one.Found());
  EXPECT_FALSE(one.Next());
}

TEST(FolderLink, IsAReparsePointLeadingToAFolderAndGoesAlone) {
  TempFolder temp;
  ASSERT_TRUE(temp.WriteFile("target/keep.jpg", "x"));
  const std::wstring link = temp.AppPath(L"link");
  if (!platform::MakeFolderLink(link, temp.AppPath(L"target")))
    GTEST_SKIP() << "this system makes neither symbolic links nor junctions";
  uint32_t attributes = platform::GetAttributes(link);
  EXPECT_TRUE(Has(attributes, platform::kAttributeReparsePoint));
  EXPECT_TRUE(Has(attributes, platform::kAttributeDirectory));
  platform::FileSearch found(link);
  ASSERT_TRUE(found.Found());
  EXPECT_TRUE(found.Entry().attributes & platform::kAttributeReparsePoint);
  EXPECT_EQ(Listed(temp.AppPath(L"link\\*")), (std::set<std::wstring>{L".", L"..", L"keep.jpg"}));

  EXPECT_TRUE(platform::RemoveFolder(link));
  EXPECT_EQ(platform::GetAttributes(link), platform::kInvalidAttributes);
  EXPECT_NE(platform::GetAttributes(temp.AppPath(L"target\\keep.jpg")), platform::kInvalidAttributes);
}

}  // namespace
