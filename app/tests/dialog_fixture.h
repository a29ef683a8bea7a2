// The ground of every main-dialog test: the headless backend, the stand-in camera SDK as loaded,
// and folders of the test's own for the captures and the two settings files, so that tests
// running side by side never share a file and leave none behind.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "quivo_sim.h"
#include "testing/environment.h"
#include "testing/temp_folder.h"
#include "ui/app.h"
#include "ui/headless.h"
#include "vistrel/app.h"
#include "vistrel/main_dialog.h"

namespace vistrel_test {

// While it lives, every main dialog that starts reads and writes QuivoCfg.ini and quivoconfig.ini
// in a folder of its own, not beside the test program; the folder goes with everything in it.
class SettingsSandbox {
 public:
  SettingsSandbox() { vistrel::g_strSettingsModulePath = folder_.AppPath(L"LarqenVistrel.exe"); }
  ~SettingsSandbox() {
    vistrel::g_strSettingsModulePath.clear();
    vistrel::g_strConfigFile.clear();
  }
  SettingsSandbox(const SettingsSandbox&) = delete;
  SettingsSandbox& operator=(const SettingsSandbox&) = delete;

  // The folder, as the application writes paths.
  std::wstring Folder() const { return folder_.AppPath(); }
  std::wstring CfgFile() const { return folder_.AppPath(L"QuivoCfg.ini"); }
  std::wstring ConfigFile() const { return folder_.AppPath(L"quivoconfig.ini"); }

 private:
  testing_support::TempFolder folder_;
};

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::SelectBackend(ui::Backend::kHeadless);
    ui::headless::Reset();
    ResetCameras();
    app_.emplace();  // as in the program: the application object gives its name to the boxes
  }
  void TearDown() override {
    ui::headless::Reset();
    QuivoSim_Reset();
    app_.reset();
  }
  // The cameras as at the start of the test, for one more start of the dialog.
  static void ResetCameras() {
    QuivoSim_Reset();
    QuivoSim_SetViewEventThread(QUIVOSIM_ON_CALLER);
  }

  std::optional<vistrel::CquivoDllDemoApp> app_;
  testing_support::TempFolder appData_;
#if !defined(_WIN32)
  // The application-data folder of these runs is a folder of the test's own.  The variable takes a
  // system path: an application path, written with backslashes, is ignored.
  testing_support::ScopedEnvironmentValue xdg_{L"XDG_DATA_HOME", appData_.Path().wstring()};
#endif
  // So are the settings files, which every close of the video writes.
  SettingsSandbox settings_;
};

}  // namespace vistrel_test
