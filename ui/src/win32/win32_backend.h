// What the files of the win32 backend share: the in-memory dialog template and the module the
// program's resources come from.
#pragma once

#include <windows.h>

#include <vector>

// The library's own names that <windows.h> would turn into its wide functions; the backend calls
// those by their W names.
#undef SetWindowText
#undef GetWindowText
#undef MessageBox

#include "ui/template.h"

namespace ui::win32 {

// The executable's module: the dialog templates' icons and the buttons' bitmaps are its resources.
HINSTANCE ResourceModule();

// An extended dialog template (DLGTEMPLATEEX and its items) for DialogBoxIndirectParamW, in WORDs so
// it is WORD-aligned and every item DWORD-aligned from the start.  Empty when the template cannot be
// expressed: more controls than a template counts.
std::vector<WORD> BuildDialogTemplate(const DialogTemplate& t, HINSTANCE module);

// The list height a drop-down list is given when its template leaves too little room to drop down.
constexpr int kMinDropListHeight = 90;  // dialog units, about ten entries

}  // namespace ui::win32
