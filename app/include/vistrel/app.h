// The application object of Larqen Vistrel.
#pragma once

#include "ui/app.h"

namespace vistrel {

class CquivoDllDemoApp : public ui::App {
 public:
  CquivoDllDemoApp();
  // Runs the whole program: the main dialog, modally; false ends the program.
  bool InitInstance() override;
};

// The framework's profile key; the application itself keeps its settings in two ini files.
extern const wchar_t kRegistryKey[];
// The application's name, the caption of its message boxes.
extern const wchar_t kAppName[];

}  // namespace vistrel
