// Text measuring, solid brushes and the platform's font and colour dialogs.  On win32 they are
// the platform's own; headless, text has a fixed metric a test can work out by hand and the two
// dialogs give the answers a test queued (ui/headless.h), recording how they were asked.
#pragma once

#include <cstdint>
#include <string>

#include "ui/dialog.h"

namespace ui {

// A font description in the layout of the platform's LOGFONTW.
struct LogFont {
  int32_t lfHeight = 0;
  int32_t lfWidth = 0;
  int32_t lfEscapement = 0;
  int32_t lfOrientation = 0;
  int32_t lfWeight = 0;
  uint8_t lfItalic = 0;
  uint8_t lfUnderline = 0;
  uint8_t lfStrikeOut = 0;
  uint8_t lfCharSet = 0;
  uint8_t lfOutPrecision = 0;
  uint8_t lfClipPrecision = 0;
  uint8_t lfQuality = 0;
  uint8_t lfPitchAndFamily = 0;
  wchar_t lfFaceName[32] = {};
};

// The rectangle, from (0, 0), that the text takes on the dialog's device context in a font made
// from the whole description (the platform's calculate-only text drawing).  Headless: every
// character is one em wide and the line one em high, the em being |lfHeight| (16 for 0): never
// narrower than a real font's advances.
Rect MeasureText(const Dialog& dialog, const LogFont& font, const std::wstring& text);
// Vertical logical pixels per inch of the dialog's device context; headless 96.
int LogPixelsY(const Dialog& dialog);

// Font dialog flags, with the platform's values.
constexpr unsigned kCfScreenFonts = 0x1;
constexpr unsigned kCfLimitSize = 0x2000;
// Opens the font dialog initialised from font, sizes in points limited to sizeMin..sizeMax when
// kCfLimitSize is given; owner may be null.  On OK the chosen font and its size in tenths of a
// point replace font and pointSizeTenths; on cancel nothing changes.  True for OK.
bool ChooseFontDialog(Dialog* owner, unsigned flags, int sizeMin, int sizeMax, LogFont& font,
                      int& pointSizeTenths);

// Colour dialog flags, with the platform's values.
constexpr unsigned kCcFullOpen = 0x2;
constexpr unsigned kCcShowHelp = 0x8;
// Opens the colour dialog with color (0x00BBGGRR) as the initial colour; on OK the chosen colour
// replaces it.  True for OK.
bool ChooseColorDialog(Dialog* owner, unsigned flags, uint32_t& color);

// A solid brush of one colour, freed with the object; its handle answers a control-colour message.
class SolidBrush {
 public:
  explicit SolidBrush(uint32_t color);
  ~SolidBrush();
  SolidBrush(const SolidBrush&) = delete;
  SolidBrush& operator=(const SolidBrush&) = delete;
  void* Handle() const { return handle_; }
  uint32_t Color() const { return color_; }

 private:
  uint32_t color_;
  void* handle_ = nullptr;
  bool win32_ = false;
};

}  // namespace ui
