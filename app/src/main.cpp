// Program entry of Larqen Vistrel.
#include "vistrel/app.h"

namespace {
vistrel::CquivoDllDemoApp theApp;
}

int main() {
  theApp.InitInstance();
  return 0;
}
