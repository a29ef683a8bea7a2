// The fingerprint calls of the SDK: one seam (start, stop, data, image, verify) with two roads
// behind it.  The adapter road loads ridgel_tirmune2 from this library's own folder and serves
// every call through the adapter interface, so Dactalg extracts and matches the prints of the
// capture library; the scripted road (only when the adapter file is absent, or when a test asks
// for it) reports presses a test makes.  Fingerprints owns the road in use and turns records and
// prints into the SDK's memory and image handles.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QuivoDll.h"
#include "image.h"
#include "platform/sync.h"

namespace quivo {

enum class FingerKind { kTemplate = 0, kFeature = 1 };
constexpr int kFingerRecordBytes = 512;
constexpr int kPrintWidth = 256;
constexpr int kPrintHeight = 360;

// Numbered as QUIVOSIM_SEAM_ in quivo_sim.h.
enum class SeamKind { kAdapter = 1, kScripted = 2 };

class FingerprintSeam {
 public:
  virtual ~FingerprintSeam() = default;
  // 1 when the capture started (it reports 4 or 8 through callback, from a thread of its own), 0
  // when it was refused.
  virtual int Start(FingerKind kind, QuivoFingerprintCallback callback, void* user) = 0;
  // Ends the capture of that kind and waits for a report that runs; 1, or 0 when none ran.
  virtual int Stop(FingerKind kind) = 0;
  // The 512-byte record of the last capture of that kind, or none.
  virtual std::optional<std::vector<uint8_t>> Data(FingerKind kind) = 0;
  // The print of the last capture as a grey picture, or none.
  virtual std::optional<Picture> Print() = 0;
  // The score of two 512-byte records, 0 ... 100, or -1.
  virtual int Verify(const uint8_t* first, const uint8_t* second) = 0;
  // Ends every capture and lets go of what the road holds (the adapter is ended and unloaded).
  virtual void Shutdown() = 0;
};

// The adapter road over the adapter file; nothing is loaded before the first request.
std::unique_ptr<FingerprintSeam> MakeAdapterSeam();
// The scripted road; the script is shared with the test hooks below.
struct FingerScript {
  platform::Mutex m;
  int finger = 1;            // the finger on the reader
  int autoPressMs = 1000;    // the press after a start, by the library's clock; -1 none
  std::deque<int> scores;    // given by the next verifications
  int pendingPresses = 0;    // presses the running capture has not reported yet
  bool capturing = false;
  platform::ManualResetEvent wake;  // set by a press, a stop or a shut-down
};
std::unique_ptr<FingerprintSeam> MakeScriptedSeam(FingerScript& script);

// The scripted road's record of a finger and the finger of such a record (0 for a record that is
// not one of these).
std::vector<uint8_t> ScriptedRecord(int finger, FingerKind kind);
int FingerOfScriptedRecord(const uint8_t* record);
// The scripted road's print of a finger: rings around a centre the finger moves.
Picture ScriptedPrint(int finger);

// The adapter file this library serves its fingerprint calls through: beside this library.
std::filesystem::path AdapterFile();
// Writes a report a road raises into the call log.
void NoteFingerprintEvent(int code);

class Fingerprints {
 public:
  static Fingerprints& Instance();

  // ---- SDK ----
  int Start(FingerKind kind, QuivoFingerprintCallback callback, void* user);
  int Stop(FingerKind kind);
  uint32_t Data(FingerKind kind);   // a new memory handle, or 0
  uint32_t Image();                 // a new grey image, or 0
  int Verify(uint32_t first, uint32_t second);
  // The SDK session ends (QuivoGlobal_DeinitDevs) or the library is reset: every capture stops and
  // the adapter is ended and unloaded.
  void Shutdown();

  // ---- test control ----
  void Reset();
  void ScriptSeam(bool on);
  SeamKind SeamInUse();
  int Press(int finger);
  void SetAutoPress(int delayMs);
  void QueueScore(int score);

 private:
  Fingerprints() = default;
  // The road in use, made at the first call after a reset or a shutdown.  Its calls run outside
  // m_, so a host's callback never waits for a lock held over a stop that waits for it.
  std::shared_ptr<FingerprintSeam> Seam();

  platform::Mutex m_;
  std::shared_ptr<FingerprintSeam> seam_;
  std::optional<SeamKind> kind_;
  bool scripted_ = false;
  FingerScript script_;
};

}  // namespace quivo
