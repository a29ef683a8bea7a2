// The scripted road: a capture is a worker of its own that reports each press of a finger (one a
// second after the start unless the test says otherwise, and each press a test makes) until its
// stop.  Records name their finger, so a verification tells one finger from two.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "fingerprint.h"
#include "platform/clock.h"
#include "platform/thread.h"

namespace quivo {
namespace {

// The record: the feature record's first byte, a tag of this road, the kind and the finger; the
// rest a pattern of the finger.
constexpr uint8_t kRecordTag[] = {0x43, 'Q', 'S', 'F'};
constexpr int kFingerOffset = 5;
// With the virtual clock nobody wakes the worker when time moves, so it looks again this often.
constexpr uint32_t kClockPollMs = 5;
constexpr int kSameFingerScore = 83;
constexpr int kOtherFingerScore = 12;

class ScriptedSeam final : public FingerprintSeam {
 public:
  explicit ScriptedSeam(FingerScript& script) : s_(script) {}
  ~ScriptedSeam() override { Shutdown(); }

  int Start(FingerKind kind, QuivoFingerprintCallback callback, void* user) override {
    JoinEnded();
    platform::MutexLock lock(s_.m);
    if (running_) return 0;
    running_ = true;
    stopping_ = false;
    kind_ = kind;
    callback_ = callback;
    user_ = user;
    s_.capturing = true;
    s_.pendingPresses = 0;
    const uint64_t pressAt = s_.autoPressMs < 0 ? 0 : platform::NowMs() + static_cast<uint64_t>(s_.autoPressMs);
    const bool autoPress = s_.autoPressMs >= 0;
    if (!worker_.Start([this, pressAt, autoPress] { Run(pressAt, autoPress); })) {
      running_ = false;
      s_.capturing = false;
      return 0;
    }
    return 1;
  }

  int Stop(FingerKind kind) override {
    {
      platform::MutexLock lock(s_.m);
      if (!running_ || stopping_ || kind_ != kind) return 0;
      // From here on no report starts; one that runs is waited for.
      stopping_ = true;
      s_.capturing = false;
      s_.pendingPresses = 0;
      s_.wake.Set();
      if (platform::CurrentThreadId() == workerId_) return 1;  // joined by the next start
    }
    JoinEnded();
    return 1;
  }

  std::optional<std::vector<uint8_t>> Data(FingerKind kind) override {
    platform::MutexLock lock(s_.m);
    const int finger = last_[static_cast<int>(kind)];
    if (finger == 0) return std::nullopt;
    return ScriptedRecord(finger, kind);
  }

  std::optional<Picture> Print() override {
    platform::MutexLock lock(s_.m);
    if (lastPrint_ == 0) return std::nullopt;
    Picture print = ScriptedPrint(lastPrint_);
    if (print.pixels.empty()) return std::nullopt;
    return print;
  }

  int Verify(const uint8_t* first, const uint8_t* second) override {
    {
      platform::MutexLock lock(s_.m);
      if (!s_.scores.empty()) {
        const int score = s_.scores.front();
        s_.scores.pop_front();
        return score;
      }
    }
    const int a = FingerOfScriptedRecord(first), b = FingerOfScriptedRecord(second);
    if (a == 0 || b == 0) return -1;
    return a == b ? kSameFingerScore : kOtherFingerScore;
  }

  void Shutdown() override {
    {
      platform::MutexLock lock(s_.m);
      if (running_) {
        stopping_ = true;
        s_.capturing = false;
        s_.wake.Set();
      }
    }
    JoinEnded();
  }

 private:
  void Run(uint64_t pressAt, bool autoPress) {
    platform::MutexLock lock(s_.m);
    workerId_ = platform::CurrentThreadId();
    for (;;) {
      s_.wake.Reset();
      if (stopping_) break;
      if (autoPress && platform::NowMs() >= pressAt) {
        autoPress = false;
        ++s_.pendingPresses;
      }
      if (s_.pendingPresses > 0) {
        --s_.pendingPresses;
        const int code = kind_ == FingerKind::kTemplate ? 4 : 8;
        last_[static_cast<int>(kind_)] = s_.finger;
        lastPrint_ = s_.finger;
        const QuivoFingerprintCallback callback = callback_;
        void* const user = user_;
        s_.m.Unlock();
        NoteFingerprintEvent(code);
        if (callback) callback(code, user);
        s_.m.Lock();
        continue;
      }
      uint32_t wait = platform::kWaitForever;
      if (autoPress) {
        const uint64_t now = platform::NowMs();
        wait = static_cast<uint32_t>(std::min<uint64_t>(pressAt - now, kClockPollMs));
      }
      s_.m.Unlock();
      s_.wake.Wait(wait);
      s_.m.Lock();
    }
    workerId_ = 0;
  }

  // Joins a worker whose capture was stopped (or is being shut down); nothing when one runs.
  void JoinEnded() {
    {
      platform::MutexLock lock(s_.m);
      if (!running_ || !stopping_) return;
    }
    worker_.Join();
    platform::MutexLock lock(s_.m);
    running_ = false;
  }

  FingerScript& s_;
  platform::Thread worker_;
  bool running_ = false;  // a worker exists (it may be stopping)
  bool stopping_ = false;
  uint64_t workerId_ = 0;
  FingerKind kind_ = FingerKind::kTemplate;
  QuivoFingerprintCallback callback_ = nullptr;
  void* user_ = nullptr;
  int last_[2] = {0, 0};  // the finger of the last capture of each kind
  int lastPrint_ = 0;
};

}  // namespace

std::unique_ptr<FingerprintSeam> MakeScriptedSeam(FingerScript& script) { return std::make_unique<ScriptedSeam>(script); }

std::vector<uint8_t> ScriptedRecord(int finger, FingerKind kind) {
  std::vector<uint8_t> record(kFingerRecordBytes);
  for (size_t i = 0; i < record.size(); ++i) record[i] = static_cast<uint8_t>(finger * 31 + static_cast<int>(i));
  std::memcpy(record.data(), kRecordTag, sizeof kRecordTag);
  record[4] = static_cast<uint8_t>(kind);
  const uint32_t f = static_cast<uint32_t>(finger);
  for (int i = 0; i < 4; ++i) record[kFingerOffset + i] = static_cast<uint8_t>(f >> (8 * i));
  return record;
}

int FingerOfScriptedRecord(const uint8_t* record) {
  if (std::memcmp(record, kRecordTag, sizeof kRecordTag) != 0) return 0;
  uint32_t f = 0;
  for (int i = 0; i < 4; ++i) f |= static_cast<uint32_t>(record[kFingerOffset + i]) << (8 * i);
  return f >= 1 && f <= 0x7FFFFFFF ? static_cast<int>(f) : 0;
}

Picture ScriptedPrint(int finger) {
  Picture p;
  MakePicture(kPrintWidth, kPrintHeight, 1, 255, p);
  if (p.pixels.empty()) return p;
  const double cx = 96 + (finger * 37) % 64, cy = 150 + (finger * 53) % 60;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const double r = std::hypot(x - cx, (y - cy) * 0.8);
      p.Row(y)[x] = static_cast<uint8_t>(128 + 100 * std::sin(r * 0.7));
    }
  return p;
}

}  // namespace quivo
