/*
 * Checks where the captures and the two settings files go. The path functions first get made-up
 * strings with lengths on both sides of their limits, then the real folders of the running system.
 * An empty result means that there is no path, and CreateFolderTree has to refuse it.
 */
#include "vistrel/app_paths.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/folders.h"
#include "platform/paths.h"
#include "testing/environment.h"
#include "testing/temp_folder.h"
#include "vistrel/folder_utils.h"

namespace {

using testing_support::ScopedEnvironmentValue;
using testing_support::TempFolder;

TEST(AppPaths, CaptureFolderIsInTheApplicationDataFolderOrNowhere) {
  const std::wstring roaming = L"C:\\Users\\u\\AppData\\Roaming";
  EXPECT_EQ(vistrel::CaptureFolderPath(roaming), roaming + L"\\QuivoDllDemoImg");
  EXPECT_EQ(vistrel::CaptureFolderPath(L""), L"") << "no application-data folder, no capture folder";
  // With its 16 characters added, this folder gives a path of exactly kMaxFolderPath, the longest
  // accepted; one more character gives an empty path.
  const std::wstring fits(vistrel::kMaxFolderPath - 16, L'r');  // 16 = "\QuivoDllDemoImg"
  EXPECT_EQ(vistrel::CaptureFolderPath(fits).size(), vistrel::kMaxFolderPath);
  EXPECT_EQ(vistrel::CaptureFolderPath(fits + L"r"), L"");
}

// "\a\ppp...\v.exe" with a folder name of n characters: n + 9 characters in all.
std::wstring LongModule(std::size_t n) { return L"\\a\\" + std::wstring(n, L'p') + L"\\v.exe"; }
// The folder part of LongModule(n): n + 3 characters, without a closing backslash.
std::wstring FolderOf(std::size_t n) { return L"\\a\\" + std::wstring(n, L'p'); }

TEST(AppPaths, SettingsFilesAreBesideTheProgram) {
  // The two files have different limits. CfgFilePath limits its result: 243 gives 246 + 13 = 259
  // characters and passes, 244 gives 260 and fails. ConfigFilePath limits the module path instead:
  // at 246 the module has 255 characters and the result, 249 + 16 = 265, is still accepted. A
  // module without a backslash falls back to the Windows folder, but one that is too long gives an
  // empty path.
  struct Case {
    std::wstring module, cfg, config;
  } cases[] = {
      {L"C:\\Program Files\\Vistrel\\vistrel.exe", L"C:\\Program Files\\Vistrel\\QuivoCfg.ini",
       L"C:\\Program Files\\Vistrel\\quivoconfig.ini"},
      {L"vistrel.exe", L"", L"C:\\Windows\\quivoconfig.ini"},  // no backslash
      {L"", L"", L"C:\\Windows\\quivoconfig.ini"},
      {LongModule(243), FolderOf(243) + L"\\QuivoCfg.ini", FolderOf(243) + L"\\quivoconfig.ini"},
      {LongModule(244), L"", FolderOf(244) + L"\\quivoconfig.ini"},  // QuivoCfg.ini: 260 characters
      {LongModule(246), L"", FolderOf(246) + L"\\quivoconfig.ini"},  // a module path of 255
      {LongModule(247), L"", L""},                                  // and of 256 characters
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vistrel::CfgFilePath(c.module), c.cfg) << c.module.size();
    EXPECT_EQ(vistrel::ConfigFilePath(c.module), c.config) << c.module.size();
  }
}

// The build puts the test program in VISTREL_TEST_PROGRAM_DIR; wine shows the root of the file
// system as drive Z:.
TEST(AppPaths, SettingsFilesOfTheRunningProgramAreInItsFolder) {
  std::wstring folder;
#if defined(_WIN32)
  folder = L"Z:";
#endif
  // The build's folder may have forward slashes, while the path functions work with backslashes.
  for (const char* c = VISTREL_TEST_PROGRAM_DIR; *c; ++c) folder += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
  const std::wstring self = platform::ExecutablePath();
  // Checks the expected folder itself first, so that a wrong one is not taken for an error of the
  // path functions.
  ASSERT_TRUE(vistrel::FolderExists(folder));
  EXPECT_EQ(vistrel::CfgFilePath(self), folder + L"\\QuivoCfg.ini");
  EXPECT_EQ(vistrel::ConfigFilePath(self), folder + L"\\quivoconfig.ini");
}

// Posix takes the application-data folder from the environment, so a test can move or remove it.
TEST(AppPaths, CaptureFolderFollowsTheApplicationDataFolderOfTheSystem) {
#if defined(_WIN32)
  GTEST_SKIP() << "the Windows shell folder cannot be moved by a test; CaptureFolderPath(\"\") covers it";
#else
  TempFolder temp;
  {
    // Both variables have to go, since HOME is the usual fallback when XDG_DATA_HOME is unset. The
    // inner block restores them before the second half sets its own folder.
    ScopedEnvironmentValue xdg(L"XDG_DATA_HOME", std::nullopt);
    ScopedEnvironmentValue home(L"HOME", std::nullopt);
    ASSERT_EQ(platform::AppDataFolder(), L"");
    std::wstring capture = vistrel::CaptureFolderPath(platform::AppDataFolder());
    EXPECT_EQ(capture, L"");
    EXPECT_FALSE(vistrel::CreateFolderTree(capture));
  }
  ScopedEnvironmentValue xdg(L"XDG_DATA_HOME", platform::ToNativePath(temp.AppPath(L"data")).wstring());
  std::wstring capture = vistrel::CaptureFolderPath(platform::AppDataFolder());
  EXPECT_EQ(capture, temp.AppPath(L"data\\QuivoDllDemoImg"));
  EXPECT_TRUE(vistrel::CreateFolderTree(capture));  // parents made too
  EXPECT_TRUE(vistrel::FolderExists(capture));
#endif
}

}  // namespace
