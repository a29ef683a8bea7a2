// A dialog template described once, in code: the win32 backend builds a real in-memory dialog
// template from it and the headless backend an in-memory model, so the two never disagree.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ui {

enum class ControlKind {
  kPushButton,
  kDefPushButton,
  kOwnerDrawButton,  // drawn from bitmaps (bitmap buttons)
  kCheckBox,         // automatic
  kRadioButton,      // automatic; a group starts at a control with kGroup
  kGroupBox,
  kLabel,            // static text
  kHostFrame,        // static with a border: hosts a window of someone else's
  kEtchedFrame,
  kIcon,             // static showing an icon resource
  kEdit,
  kDropList,         // drop-down-list combo box with a vertical scroll bar
  kSlider,           // horizontal trackbar without tick marks
};

// Style flags of a control.
enum ControlFlags : uint32_t {
  kNone = 0,
  kHidden = 1u << 0,      // lacks the visible style
  kDisabled = 1u << 1,
  kGroup = 1u << 2,       // starts a group (radio buttons) and a tab group
  kSorted = 1u << 3,      // list keeps its entries in alphabetical order
  kDigitsOnly = 1u << 4,  // edit accepts digits only
  kReadOnly = 1u << 5,    // edit
  kNoTabStop = 1u << 6,
};

constexpr int kNoId = -1;  // static controls without an identifier

// Positions and sizes are in dialog units.
struct ControlTemplate {
  int id;
  ControlKind kind;
  const wchar_t* text;  // nullptr: no text
  int x, y, cx, cy;
  uint32_t flags;
  int resource = 0;  // icon of a kIcon control; 0 otherwise
};

// Window style flags of a dialog.
enum DialogFlags : uint32_t {
  kDialogNone = 0,
  kMinimizeBox = 1u << 0,
  kAppWindow = 1u << 1,  // shown in the taskbar
};

struct DialogTemplate {
  int id;
  const wchar_t* caption;
  int cx, cy;
  const wchar_t* font;
  int pointSize;
  uint32_t flags;
  const ControlTemplate* controls;
  size_t controlCount;

  const ControlTemplate* Find(int controlId) const {
    for (size_t i = 0; i < controlCount; ++i)
      if (controls[i].id == controlId) return &controls[i];
    return nullptr;
  }
};

}  // namespace ui
