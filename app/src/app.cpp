#include "vistrel/app.h"

#include "vistrel/main_dialog.h"

namespace vistrel {

const wchar_t kRegistryKey[] = L"应用程序向导生成的本地应用程序";
const wchar_t kAppName[] = L"quivoDllDemo";

CquivoDllDemoApp::CquivoDllDemoApp() : ui::App(kAppName) { SetRestartManagerSupport(1); }

bool CquivoDllDemoApp::InitInstance() {
  InitCommonControls();       // 1
  ui::App::InitInstance();    // 2; control containment and the shell manager (3, 4) have no role here
  SetRegistryKey(kRegistryKey);  // 5
  CquivoDllDemoDlg dlg;       // 6
  SetMainWindow(&dlg);
  dlg.DoModal();              // 7: the result is not looked at
  SetMainWindow(nullptr);
  return false;               // 9
}

}  // namespace vistrel
