// Text measuring, brushes and the common font and colour dialogs over the platform's own.
#include <windows.h>

#include <commdlg.h>

#include <cwchar>

#include "../gdi_impl.h"

namespace ui {
namespace {

static_assert(sizeof(LogFont) == sizeof(LOGFONTW), "LogFont keeps the layout of LOGFONTW");

// The same fields both ways: LogFont keeps the layout of LOGFONTW; the face name always ends.
template <class To, class From>
To CopyFont(const From& f) {
  To t = {};
  t.lfHeight = f.lfHeight;
  t.lfWidth = f.lfWidth;
  t.lfEscapement = f.lfEscapement;
  t.lfOrientation = f.lfOrientation;
  t.lfWeight = f.lfWeight;
  t.lfItalic = f.lfItalic;
  t.lfUnderline = f.lfUnderline;
  t.lfStrikeOut = f.lfStrikeOut;
  t.lfCharSet = f.lfCharSet;
  t.lfOutPrecision = f.lfOutPrecision;
  t.lfClipPrecision = f.lfClipPrecision;
  t.lfQuality = f.lfQuality;
  t.lfPitchAndFamily = f.lfPitchAndFamily;
  // At most 31 of the 32 characters are copied, so the last one stays the zero set by the
  // initialiser and a name without an end is cut there.
  std::wmemcpy(t.lfFaceName, f.lfFaceName, LF_FACESIZE - 1);
  return t;
}
LOGFONTW ToPlatform(const LogFont& f) { return CopyFont<LOGFONTW>(f); }
LogFont FromPlatform(const LOGFONTW& lf) { return CopyFont<LogFont>(lf); }

HWND WindowOf(const Dialog* d) { return d ? static_cast<HWND>(d->WindowHandle()) : nullptr; }

}  // namespace

Rect Win32MeasureText(const Dialog& dialog, const LogFont& font, const std::wstring& text) {
  HWND hwnd = WindowOf(&dialog);
  // For a dialog without a window the handle is null, and GetDC then gives the screen's context.
  HDC dc = GetDC(hwnd);
  if (!dc) return Rect{};
  const LOGFONTW lf = ToPlatform(font);
  HFONT made = CreateFontIndirectW(&lf);
  HGDIOBJ old = made ? SelectObject(dc, made) : nullptr;
  RECT r = {0, 0, 0, 0};
  // DT_CALCRECT draws nothing and only sizes the rectangle; line breaks in the text add height, as
  // DT_SINGLELINE is not given.
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT);
  // The font must leave the context before it is deleted.
  if (old) SelectObject(dc, old);
  if (made) DeleteObject(made);
  ReleaseDC(hwnd, dc);
  return Rect{r.left, r.top, r.right, r.bottom};
}

int Win32LogPixelsY(const Dialog& dialog) {
  HWND hwnd = WindowOf(&dialog);
  HDC dc = GetDC(hwnd);
  // 96 is the platform's density at 100 % scaling.
  if (!dc) return 96;
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(hwnd, dc);
  return dpi;
}

// The font and size are written only when the user confirms; 12 points come back as 120.
bool Win32ChooseFont(Dialog* owner, unsigned flags, int sizeMin, int sizeMax, LogFont& font, int& pointSizeTenths) {
  LOGFONTW lf = ToPlatform(font);
  CHOOSEFONTW cf = {};
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = WindowOf(owner);
  cf.lpLogFont = &lf;
  cf.Flags = flags | CF_INITTOLOGFONTSTRUCT;
  // The size limits count only when the caller's flags hold CF_LIMITSIZE.
  cf.nSizeMin = sizeMin;
  cf.nSizeMax = sizeMax;
  if (!ChooseFontW(&cf)) return false;
  font = FromPlatform(lf);
  pointSizeTenths = cf.iPointSize;
  return true;
}

bool Win32ChooseColor(Dialog* owner, unsigned flags, uint32_t& color) {
  // Static, so the custom colours the user mixes last from one call to the next while the program
  // runs.
  static COLORREF custom[16] = {};
  CHOOSECOLORW cc = {};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = WindowOf(owner);
  cc.rgbResult = color;
  cc.lpCustColors = custom;
  cc.Flags = flags;
  if (!ChooseColorW(&cc)) return false;
  color = cc.rgbResult;
  return true;
}

// Red is the low byte: 0x0000FF is pure red. The caller owns the brush until Win32DeleteBrush.
void* Win32CreateBrush(uint32_t color) { return CreateSolidBrush(color); }
void Win32DeleteBrush(void* handle) {
  if (handle) DeleteObject(static_cast<HBRUSH>(handle));
}

}  // namespace ui
