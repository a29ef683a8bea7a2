// What each backend implements of ui/gdi.h.
#pragma once

#include "ui/gdi.h"

namespace ui {

// Declares the functions to which the calls of ui/gdi.h are handed, one set per backend with
// matching results. Brush handles are opaque and go back to the delete function of the set that
// created them.
Rect HeadlessMeasureText(const LogFont& font, const std::wstring& text);
bool HeadlessChooseFont(Dialog* owner, unsigned flags, int sizeMin, int sizeMax, LogFont& font, int& pointSizeTenths);
bool HeadlessChooseColor(Dialog* owner, unsigned flags, uint32_t& color);
void* HeadlessCreateBrush(uint32_t color);
void HeadlessDeleteBrush(void* handle);

// Takes the dialog as well, which the headless metric does without.
Rect Win32MeasureText(const Dialog& dialog, const LogFont& font, const std::wstring& text);
int Win32LogPixelsY(const Dialog& dialog);
bool Win32ChooseFont(Dialog* owner, unsigned flags, int sizeMin, int sizeMax, LogFont& font, int& pointSizeTenths);
bool Win32ChooseColor(Dialog* owner, unsigned flags, uint32_t& color);
void* Win32CreateBrush(uint32_t color);
void Win32DeleteBrush(void* handle);

namespace headless {
void ResetGdi();  // the font and colour dialogs' records and answers
}

}  // namespace ui
