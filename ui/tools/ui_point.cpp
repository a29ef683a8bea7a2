// Points the mouse at a control of a running dialog: finds the top-level window by its title and
// moves the pointer to the middle of the control with the given identifier, where a demonstration
// on a display without a user then presses the button of the display's own pointer.  With
// --command it sends the dialog the control's click command instead, as a host program does for a
// control no pointer can reach (a hidden one).
//
//   ui_point "window title" control-id [timeout-seconds] [--command]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::wstring Widen(const char* text) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring out(n > 0 ? static_cast<size_t>(n) : 1, L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), n);
  out.resize(wcslen(out.c_str()));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: ui_point \"window title\" control-id [timeout-seconds] [--command]\n");
    return 2;
  }
  const std::wstring title = Widen(argv[1]);
  const int id = std::atoi(argv[2]);
  bool command = false;
  int timeout = 30;
  for (int i = 3; i < argc; ++i) {
    if (std::string(argv[i]) == "--command")
      command = true;
    else
      timeout = std::atoi(argv[i]);
  }

  HWND window = nullptr;
  for (int waited = 0; !window && waited < timeout * 10; ++waited) {
    window = FindWindowW(nullptr, title.c_str());
    if (!window) Sleep(100);
  }
  HWND control = window ? GetDlgItem(window, id) : nullptr;
  if (!control) {
    std::fprintf(stderr, "ui_point: no control %d in a window titled \"%s\"\n", id, argv[1]);
    return 1;
  }
  if (command) {
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
    return 0;
  }
  RECT r{};
  GetWindowRect(control, &r);
  SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  return 0;
}
