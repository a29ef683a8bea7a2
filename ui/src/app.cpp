#include "ui/app.h"

#include <atomic>
#include <thread>
#include <utility>

#include "dialog_impl.h"
#include "ui/ui_thread.h"

namespace ui {
namespace {

#if defined(UI_HAS_WIN32_BACKEND)
std::atomic<Backend> g_backend{Backend::kWin32};
#else
std::atomic<Backend> g_backend{Backend::kHeadless};
#endif
App* g_app = nullptr;
std::thread::id g_uiThread = std::this_thread::get_id();  // the thread that starts the program

}  // namespace

void SelectBackend(Backend backend) { g_backend = backend; }
Backend CurrentBackend() { return g_backend.load(); }

App::App(std::wstring name) : name_(std::move(name)) {
  g_app = this;
  g_uiThread = std::this_thread::get_id();
#if defined(UI_HAS_WIN32_BACKEND)
  if (CurrentBackend() == Backend::kWin32) Win32PrepareUiThread();
#endif
}

App::~App() {
  if (g_app == this) g_app = nullptr;
}

bool App::InitInstance() { return true; }
App* App::Current() { return g_app; }

std::wstring AppName() { return g_app ? g_app->Name() : std::wstring(); }

void SetUiThreadToCurrent() { g_uiThread = std::this_thread::get_id(); }

bool IsUiThread() { return std::this_thread::get_id() == g_uiThread; }

void CallOnUiThread(const std::function<void()>& fn) {
  if (IsUiThread()) {
    fn();
    return;
  }
#if defined(UI_HAS_WIN32_BACKEND)
  if (CurrentBackend() == Backend::kWin32) return Win32CallOnUiThread(fn);
#endif
  HeadlessCallOnUiThread(fn);
}

void PostToUiThread(std::function<void()> fn) {
  if (!fn) return;
#if defined(UI_HAS_WIN32_BACKEND)
  if (CurrentBackend() == Backend::kWin32) return Win32PostToUiThread(std::move(fn));
#endif
  HeadlessPostToUiThread(std::move(fn));
}

}  // namespace ui

namespace ui {

void App::InitCommonControls() {
#if defined(UI_HAS_WIN32_BACKEND)
  if (CurrentBackend() == Backend::kWin32) Win32InitCommonControls();
#endif
}

void App::SetRegistryKey(const std::wstring& key) { registryKey_ = key; }

}  // namespace ui
