#include "tirmune_fixture.h"

namespace ridgel_test {

template <typename Fn>
static void BindSim(const platform::DynamicLibrary& lib, const char* name, Fn& fn) {
  if (!lib.Bind(name, fn)) ADD_FAILURE() << name << " is not exported";
}

bool CtrlSim::Open(const std::filesystem::path& file) {
  if (!lib.Open(file)) return false;
  BindSim(lib, "DllRegisterServer", Register);
  BindSim(lib, "DllUnregisterServer", Unregister);
  BindSim(lib, "VexolSim_Reset", Reset);
  BindSim(lib, "VexolSim_SetResult", SetResult);
  BindSim(lib, "VexolSim_SetSimilarity", SetSimilarity);
  BindSim(lib, "VexolSim_SetData", SetData);
  BindSim(lib, "VexolSim_AddImage", AddImage);
  BindSim(lib, "VexolSim_ClearImages", ClearImages);
  BindSim(lib, "VexolSim_SetDelivery", SetDelivery);
  BindSim(lib, "VexolSim_SetUnplugged", SetUnplugged);
  BindSim(lib, "VexolSim_SetMalformed", SetMalformed);
  BindSim(lib, "VexolSim_SetConnectionPoints", SetConnectionPoints);
  BindSim(lib, "VexolSim_SetBeginHold", SetBeginHold);
  BindSim(lib, "VexolSim_CancelsDuringBegin", CancelsDuringBegin);
  BindSim(lib, "VexolSim_ReleaseOnCall", ReleaseOnCall);
  BindSim(lib, "VexolSim_WaitHeld", WaitHeld);
  BindSim(lib, "VexolSim_Release", Release);
  BindSim(lib, "VexolSim_CallCount", CallCount);
  BindSim(lib, "VexolSim_WaitCalls", WaitCalls);
  BindSim(lib, "VexolSim_Log", LogText);
  BindSim(lib, "VexolSim_Delivered", Delivered);
  BindSim(lib, "VexolSim_WaitDelivered", WaitDelivered);
  BindSim(lib, "VexolSim_LiveObjects", LiveObjects);
  BindSim(lib, "VexolSim_References", References);
  BindSim(lib, "VexolSim_Advised", Advised);
  BindSim(lib, "VexolSim_EventThread", EventThread);
  return Register && Reset && LiveObjects;
}

std::string CtrlSim::Log() {
  std::string text(static_cast<size_t>(LogText(nullptr, 0)) + 1, '\0');
  LogText(&text[0], static_cast<int>(text.size()));
  text.pop_back();
  return text;
}

}  // namespace ridgel_test
