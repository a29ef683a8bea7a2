// The application object: one per program, it runs the program from InitInstance.
#pragma once

#include <string>

namespace ui {

class Dialog;

enum class Backend { kWin32, kHeadless };

// The backend dialogs are made with: win32 on Windows, headless elsewhere; a test selects
// headless before it makes its first dialog.
void SelectBackend(Backend backend);
Backend CurrentBackend();

class App {
 public:
  // name: the application's own, the caption of its message boxes and of the framework's.
  explicit App(std::wstring name = std::wstring());
  virtual ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Runs the program; false ends it (the framework's convention for a dialog program).
  virtual bool InitInstance();
  // The application object of the program, or nullptr.
  static App* Current();

  // Initialises the common controls (Windows 95 class set); nothing headless.
  void InitCommonControls();
  // The key of the framework's own profile settings; recorded, never read by the system.
  void SetRegistryKey(const std::wstring& key);
  const std::wstring& RegistryKey() const { return registryKey_; }
  void SetRestartManagerSupport(unsigned flags) { restartFlags_ = flags; }
  unsigned RestartManagerSupport() const { return restartFlags_; }
  void SetMainWindow(Dialog* dialog) { mainWindow_ = dialog; }
  Dialog* MainWindow() const { return mainWindow_; }
  // The application's name: the caption of its message boxes.
  const std::wstring& Name() const { return name_; }

 private:
  std::wstring registryKey_;
  unsigned restartFlags_ = 0;
  Dialog* mainWindow_ = nullptr;
  std::wstring name_;
};

// The caption of the framework's own message boxes: the name the application object was given;
// empty without one.
std::wstring AppName();

}  // namespace ui
