// The dialog templates of the capture application, described once for both window backends.
#pragma once

#include "ui/template.h"

namespace vistrel {

extern const ui::DialogTemplate kMainDialogTemplate;   // 102
extern const ui::DialogTemplate kAboutDialogTemplate;  // 100
extern const ui::DialogTemplate kWatermarkDialogTemplate;  // 130

}  // namespace vistrel
