// The exported fingerprint calls (logged, as every SDK call) and their test hooks (not logged).
#include "QuivoDll.h"
#include "export_call.h"
#include "fingerprint.h"
#include "quivo_sim.h"

using quivo::FingerKind;
using quivo::Fingerprints;
using quivo::Logged;
using quivo::Ptr;

namespace {

Fingerprints& F() { return Fingerprints::Instance(); }

Ptr FnPtr(QuivoFingerprintCallback fn) { return {reinterpret_cast<const void*>(fn)}; }

}  // namespace

extern "C" {

int PLATFORM_STDCALL QuivoGlobal_GetRidgelTemplate(QuivoFingerprintCallback callback, void* user) {
  return Logged("QuivoGlobal_GetRidgelTemplate", 0, [&] { return F().Start(FingerKind::kTemplate, callback, user); },
                FnPtr(callback), Ptr{user});
}

int PLATFORM_STDCALL QuivoGlobal_GetRidgelFeature(QuivoFingerprintCallback callback, void* user) {
  return Logged("QuivoGlobal_GetRidgelFeature", 0, [&] { return F().Start(FingerKind::kFeature, callback, user); },
                FnPtr(callback), Ptr{user});
}

int PLATFORM_STDCALL QuivoGlobal_StopGetRidgelTemplate(void) {
  return Logged("QuivoGlobal_StopGetRidgelTemplate", 0, [&] { return F().Stop(FingerKind::kTemplate); });
}

int PLATFORM_STDCALL QuivoGlobal_StopGetRidgelFeature(void) {
  return Logged("QuivoGlobal_StopGetRidgelFeature", 0, [&] { return F().Stop(FingerKind::kFeature); });
}

QuivoMemory PLATFORM_STDCALL QuivoGlobal_GetRidgelTemplateData(void) {
  return Logged("QuivoGlobal_GetRidgelTemplateData", 0u, [&] { return F().Data(FingerKind::kTemplate); });
}

QuivoMemory PLATFORM_STDCALL QuivoGlobal_GetRidgelFeatureData(void) {
  return Logged("QuivoGlobal_GetRidgelFeatureData", 0u, [&] { return F().Data(FingerKind::kFeature); });
}

QuivoImage PLATFORM_STDCALL QuivoGlobal_GetRidgelImage(void) {
  return Logged("QuivoGlobal_GetRidgelImage", 0u, [&] { return F().Image(); });
}

int PLATFORM_STDCALL QuivoGlobal_RidgelVerify(QuivoMemory first, QuivoMemory second) {
  return Logged("QuivoGlobal_RidgelVerify", -1, [&] { return F().Verify(first, second); }, first, second);
}

int PLATFORM_STDCALL QuivoSim_FingerprintSeam(void) { return static_cast<int>(F().SeamInUse()); }

void PLATFORM_STDCALL QuivoSim_ScriptFingerprints(int on) { F().ScriptSeam(on != 0); }

int PLATFORM_STDCALL QuivoSim_PressFinger(int finger) { return F().Press(finger); }

void PLATFORM_STDCALL QuivoSim_SetAutoPress(int delayMs) { F().SetAutoPress(delayMs); }

void PLATFORM_STDCALL QuivoSim_QueueVerifyScore(int score) {
  try {
    F().QueueScore(score);
  } catch (...) {
  }
}

}  // extern "C"
