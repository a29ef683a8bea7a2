// The headless text metric, scripted font and colour dialogs and brushes.
#include <deque>
#include <map>
#include <memory>

#include "../gdi_impl.h"
#include "ui/headless.h"

namespace ui {
namespace {

// Stands in for fonts, common dialogs and brushes without touching the system. Each dialog call is
// recorded, then takes the oldest queued answer; without one it counts as cancelled. Brushes are
// heap values in a map, so tests can count them and read their colours. All of it lives in one
// global object that is not destroyed at exit.
struct FontAnswer {
  bool ok;
  LogFont font;
  int pointSizeTenths;
};
struct ColorAnswer {
  bool ok;
  uint32_t color;
};
struct GdiGlobals {
  std::vector<headless::FontDialogRecord> fontDialogs;
  std::deque<FontAnswer> fontAnswers;
  std::vector<headless::ColorDialogRecord> colorDialogs;
  std::deque<ColorAnswer> colorAnswers;
  // Keyed by the address of the value it owns, which is also the handle.
  std::map<const void*, std::unique_ptr<uint32_t>> brushes;
};
GdiGlobals& GG() {
  static GdiGlobals* g = new GdiGlobals;
  return *g;
}

}  // namespace

Rect HeadlessMeasureText(const LogFont& font, const std::wstring& text) {
  // Widened before negation, as the lowest int has no positive counterpart. Each character is a
  // square of the font height: height -20 and 5 characters give 100 by 20.
  const int64_t h = font.lfHeight == 0 ? 16 : (font.lfHeight < 0 ? -int64_t{font.lfHeight} : font.lfHeight);
  const int64_t w = h * static_cast<int64_t>(text.size());
  return Rect{0, 0, static_cast<int>(w > 0x7FFFFFFF ? 0x7FFFFFFF : w), static_cast<int>(h)};
}

bool HeadlessChooseFont(Dialog* owner, unsigned flags, int sizeMin, int sizeMax, LogFont& font, int& pointSizeTenths) {
  GG().fontDialogs.push_back({owner, flags, sizeMin, sizeMax, font});
  if (GG().fontAnswers.empty()) return false;
  const FontAnswer a = GG().fontAnswers.front();
  GG().fontAnswers.pop_front();
  // A cancelled dialog uses up its answer but leaves the caller's font and size untouched.
  if (!a.ok) return false;
  font = a.font;
  pointSizeTenths = a.pointSizeTenths;
  return true;
}

bool HeadlessChooseColor(Dialog* owner, unsigned flags, uint32_t& color) {
  GG().colorDialogs.push_back({owner, flags, color});
  if (GG().colorAnswers.empty()) return false;
  const ColorAnswer a = GG().colorAnswers.front();
  GG().colorAnswers.pop_front();
  if (!a.ok) return false;
  color = a.color;
  return true;
}

void* HeadlessCreateBrush(uint32_t color) {
  auto brush = std::make_unique<uint32_t>(color);
  void* handle = brush.get();
  GG().brushes[handle] = std::move(brush);
  return handle;
}

void HeadlessDeleteBrush(void* handle) { GG().brushes.erase(handle); }

namespace headless {

std::vector<FontDialogRecord>& FontDialogs() { return GG().fontDialogs; }
void QueueFontAnswer(bool ok, const LogFont& font, int pointSizeTenths) {
  GG().fontAnswers.push_back({ok, font, pointSizeTenths});
}
std::vector<ColorDialogRecord>& ColorDialogs() { return GG().colorDialogs; }
void QueueColorAnswer(bool ok, uint32_t color) { GG().colorAnswers.push_back({ok, color}); }

intptr_t CtlColor(Dialog& d, int id) {
  Message m;
  m.kind = MessageKind::kCtlColor;
  m.id = id;
  return d.OnMessage(m) ? m.result : 0;
}

int LiveBrushes() { return static_cast<int>(GG().brushes.size()); }
int64_t BrushColor(const void* handle) {
  auto it = GG().brushes.find(handle);
  // Returned as 64 bits so that -1 for an unknown handle differs from the colour 0xFFFFFFFF.
  return it == GG().brushes.end() ? -1 : int64_t{*it->second};
}

// Brushes are kept, because their owners still hold the handles and delete them later.
void ResetGdi() {
  GG().fontDialogs.clear();
  GG().fontAnswers.clear();
  GG().colorDialogs.clear();
  GG().colorAnswers.clear();
}

}  // namespace headless
}  // namespace ui
