// The road in use behind the fingerprint calls, and what the SDK makes of its answers: records in
// 512-byte memory handles, prints in new grey images, verification only of whole records.
#include "fingerprint.h"

#include <fstream>
#include <utility>

#include "platform/environment.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "sim.h"

namespace quivo {
namespace {

constexpr int kPrintDpi = 500;

// A line for whoever watches which road serves (the demo, by the environment); nothing otherwise.
void Trace(const std::string& line) {
  const auto file = platform::GetEnvironmentValue(L"QUIVO_FINGERPRINT_TRACE");
  if (!file || file->empty()) return;
  std::ofstream out(platform::ToNativePath(*file), std::ios::app | std::ios::binary);
  out << line << '\n';
}

const char* SeamName(SeamKind kind) { return kind == SeamKind::kAdapter ? "adapter" : "scripted"; }

}  // namespace

std::filesystem::path AdapterFile() {
  static const int anchor = 0;
  return platform::ModulePathOf(&anchor).parent_path() / platform::SharedLibraryFileName("ridgel_tirmune2");
}

void NoteFingerprintEvent(int code) { Sim::Instance().Log().Note(CallText("-> FingerprintEvent", code)); }

Fingerprints& Fingerprints::Instance() {
  static Fingerprints* f = new Fingerprints;  // never destroyed, as the rest of the library's state
  return *f;
}

std::shared_ptr<FingerprintSeam> Fingerprints::Seam() {
  platform::MutexLock lock(m_);
  if (!seam_) {
    std::error_code ec;
    const bool adapter = !scripted_ && std::filesystem::exists(AdapterFile(), ec);
    kind_ = adapter ? SeamKind::kAdapter : SeamKind::kScripted;
    seam_ = adapter ? MakeAdapterSeam() : MakeScriptedSeam(script_);
    Trace(std::string("seam ") + SeamName(*kind_));
  }
  return seam_;
}

int Fingerprints::Start(FingerKind kind, QuivoFingerprintCallback callback, void* user) {
  if (Sim::Instance().TakeFault(kind == FingerKind::kTemplate ? "QuivoGlobal_GetRidgelTemplate"
                                                              : "QuivoGlobal_GetRidgelFeature"))
    return 0;
  return Seam()->Start(kind, callback, user);
}

int Fingerprints::Stop(FingerKind kind) { return Seam()->Stop(kind); }

uint32_t Fingerprints::Data(FingerKind kind) {
  if (Sim::Instance().TakeFault(kind == FingerKind::kTemplate ? "QuivoGlobal_GetRidgelTemplateData"
                                                              : "QuivoGlobal_GetRidgelFeatureData"))
    return 0;
  auto record = Seam()->Data(kind);
  if (!record || record->size() != static_cast<size_t>(kFingerRecordBytes)) return 0;
  return Sim::Instance().AddMemory(std::move(*record));
}

uint32_t Fingerprints::Image() {
  if (Sim::Instance().TakeFault("QuivoGlobal_GetRidgelImage")) return 0;
  auto print = Seam()->Print();
  if (!print) return 0;
  return Sim::Instance().AddPrint(std::move(*print), Dpi{kPrintDpi, kPrintDpi});
}

int Fingerprints::Verify(uint32_t first, uint32_t second) {
  if (Sim::Instance().TakeFault("QuivoGlobal_RidgelVerify")) return -1;
  // The adapter reads a whole record from each pointer: anything shorter never reaches it.
  const auto a = Sim::Instance().MemoryBytes(first);
  const auto b = Sim::Instance().MemoryBytes(second);
  if (!a || !b || a->size() < static_cast<size_t>(kFingerRecordBytes) ||
      b->size() < static_cast<size_t>(kFingerRecordBytes))
    return -1;
  const int score = Seam()->Verify(a->data(), b->data());
  Trace("verify " + std::to_string(score));
  return score;
}

void Fingerprints::Shutdown() {
  std::shared_ptr<FingerprintSeam> seam;
  {
    platform::MutexLock lock(m_);
    seam = std::move(seam_);
    seam_.reset();
  }
  if (seam) seam->Shutdown();
}

void Fingerprints::Reset() {
  Shutdown();
  platform::MutexLock lock(m_);
  scripted_ = false;
  kind_.reset();
  platform::MutexLock hold(script_.m);
  script_.finger = 1;
  script_.autoPressMs = 1000;
  script_.scores.clear();
  script_.pendingPresses = 0;
}

void Fingerprints::ScriptSeam(bool on) {
  Shutdown();
  platform::MutexLock lock(m_);
  scripted_ = on;
}

SeamKind Fingerprints::SeamInUse() {
  platform::MutexLock lock(m_);
  if (seam_ && kind_) return *kind_;
  std::error_code ec;
  return !scripted_ && std::filesystem::exists(AdapterFile(), ec) ? SeamKind::kAdapter : SeamKind::kScripted;
}

int Fingerprints::Press(int finger) {
  platform::MutexLock lock(script_.m);
  if (finger > 0) script_.finger = finger;
  if (!script_.capturing) return 0;
  ++script_.pendingPresses;
  script_.wake.Set();
  return 1;
}

void Fingerprints::SetAutoPress(int delayMs) {
  platform::MutexLock lock(script_.m);
  script_.autoPressMs = delayMs < 0 ? -1 : delayMs;
}

void Fingerprints::QueueScore(int score) {
  platform::MutexLock lock(script_.m);
  script_.scores.push_back(score);
}

}  // namespace quivo
