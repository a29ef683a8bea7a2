// Dialog tests whose flows write fixed files on drive D:.  On Linux D: is a folder of the test's
// own (WS_DRIVE_D); under wine it is the build's drive_d folder, so each test removes the files it
// looks for first.  Every SDK handle and text is given back by the end of each test.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "dialog_fixture.h"
#include "platform/paths.h"
#include "quivo_sim.h"
#include "ui/headless.h"

namespace vistrel_test {

class DriveDTest : public DialogTest {
 protected:
  void TearDown() override {
    if (dlg_.IsOpen()) ui::headless::CloseBox(dlg_);
    ui::headless::PumpUiCalls();
    EXPECT_EQ(QuivoSim_LiveHandles(QUIVOSIM_FAMILY_ALL), 0);
    EXPECT_EQ(QuivoSim_LiveStrings(), 0);
    DialogTest::TearDown();
  }
  // A file on D: as the system names it.
  static std::filesystem::path OnD(const std::wstring& name) { return platform::ToNativePath(L"D:\\" + name); }
  static bool ExistsOnD(const std::wstring& name) {
    std::error_code ec;
    return std::filesystem::exists(OnD(name), ec);
  }
  static void RemoveOnD(const std::wstring& name) {
    std::error_code ec;
    std::filesystem::remove(OnD(name), ec);
  }
  // Copies a file of D: into a folder given as an application path; true when copied.
  static bool CopyFromD(const std::wstring& name, const std::wstring& folder, const std::wstring& as) {
    std::error_code ec;
    std::filesystem::copy_file(OnD(name), platform::ToNativePath(folder + L"\\" + as),
                               std::filesystem::copy_options::overwrite_existing, ec);
    return !ec;
  }
  std::vector<ui::headless::MessageBoxRecord>& Boxes() { return ui::headless::MessageBoxes(); }

#if !defined(_WIN32)
  testing_support::TempFolder driveD_;
  testing_support::ScopedEnvironmentValue driveDVariable_{L"WS_DRIVE_D", driveD_.Path().wstring()};
#endif
  vistrel::CquivoDllDemoDlg dlg_;
};

}  // namespace vistrel_test
