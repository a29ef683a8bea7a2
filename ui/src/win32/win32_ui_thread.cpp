// Calls brought onto the UI thread through a message-only window of that thread, and the common
// controls' start.
//
// A caller on another thread sends the window a message and waits; the UI thread runs the call
// when its message loop next looks for messages.  So the UI thread must be pumping: it is inside
// every modal loop (a dialog's, a message box's).  A UI thread that blocks waiting for that caller
// (joining it, say) never runs the call, and both wait for ever.
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

#include "../dialog_impl.h"
#include "ui/ui_thread.h"
#include "win32_backend.h"

#include <commctrl.h>  // after <windows.h>, which win32_backend.h brings

namespace ui {
namespace {

constexpr UINT kRunCall = WM_APP + 1;
constexpr UINT kRunPosted = WM_APP + 2;  // wakes the window to run the posted calls queued below
constexpr wchar_t kCallWindowClass[] = L"ui.UiThreadCalls";

std::atomic<HWND> g_callWindow{nullptr};

// Posted calls wait here, not in the messages, so none is lost when a post fails and those the
// loop never reaches are freed with the queue at exit.
std::mutex g_postedMutex;
std::deque<std::unique_ptr<std::function<void()>>> g_posted;

void RunPostedCalls() {
  for (;;) {
    std::unique_ptr<std::function<void()>> call;
    {
      std::lock_guard<std::mutex> lock(g_postedMutex);
      if (g_posted.empty()) return;
      call = std::move(g_posted.front());
      g_posted.pop_front();
    }
    (*call)();
  }
}

LRESULT CALLBACK CallWindowProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
  if (msg == kRunCall && lParam) {
    (*reinterpret_cast<const std::function<void()>*>(lParam))();
    return 1;
  }
  if (msg == kRunPosted) {
    RunPostedCalls();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

void Win32PrepareUiThread() {
  if (g_callWindow.load()) return;
  // Without an application object the first dialog's thread is the UI thread.
  SetUiThreadToCurrent();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &CallWindowProcedure;
  wc.hInstance = win32::ResourceModule();
  wc.lpszClassName = kCallWindowClass;
  RegisterClassExW(&wc);  // fails harmlessly when already registered
  g_callWindow = CreateWindowExW(0, kCallWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 win32::ResourceModule(), nullptr);
}

void Win32CallOnUiThread(const std::function<void()>& fn) {
  HWND window = g_callWindow.load();
  if (!window) {
    // Nothing runs the UI thread's messages before its application object or first dialog.
    OutputDebugStringW(L"ui: a call to the UI thread before it has a window was dropped\n");
    return;
  }
  SendMessageW(window, kRunCall, 0, reinterpret_cast<LPARAM>(&fn));
}

void Win32PostToUiThread(std::function<void()> fn) {
  HWND window = g_callWindow.load();
  if (!window) {
    OutputDebugStringW(L"ui: a call posted to the UI thread before it has a window was dropped\n");
    return;
  }
  {
    std::lock_guard<std::mutex> lock(g_postedMutex);
    g_posted.push_back(std::make_unique<std::function<void()>>(std::move(fn)));
  }
  PostMessageW(window, kRunPosted, 0, 0);
}

void Win32InitCommonControls() {
  INITCOMMONCONTROLSEX icc{};
  icc.dwSize = sizeof icc;
  icc.dwICC = ICC_WIN95_CLASSES;
  InitCommonControlsEx(&icc);
}

}  // namespace ui
