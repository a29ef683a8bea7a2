// The simulated capture device: its state, its faults, its held captures and its counts, behind
// one lock.  One device per loaded library.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/sync.h"

namespace dactalgcap {

enum Call { kInit = 1, kClose, kBegin, kRawData, kEnd, kOther, kCallLimit };

// One impression of a synthetic finger: 256 x 360 pixels, a fresh rotation, shift and noise for
// each capture number.  The only place the device's finger images come from.
void FingerImpression(uint32_t fingerSeed, uint32_t capture, unsigned char* out);

class Device {
 public:
  static Device& Instance();

  int Init();
  int Close();
  int BeginCapture(int channel);
  int GetRawData(int channel, unsigned char* image);
  int EndCapture(int channel);
  int Other();

  void Reset();
  void SetInitResult(int result);
  void FailNext(int call, int n);
  void Unplug(int call);
  void PlugIn();
  void SetFinger(uint32_t seed, int pressDelayMs);
  bool QueueFrame(const unsigned char* frame);
  void HoldCaptures(bool on);
  void SetHoldTimeout(int ms);
  bool WaitHeld(int n, int timeoutMs);
  bool Release(const unsigned char* frame);
  bool WaitCalls(int call, int n, int timeoutMs);
  int CallCount(int call);
  int OpenCaptures();
  bool IsOpen();
  uint64_t CaptureThread();

 private:
  enum class Outcome { kNone, kFrame, kFailure };
  Device();
  // Counts the call; true when a scripted fault makes it fail.  Under lock_.
  bool CountAndFail(Call call);
  // Wakes every waiter.  Under lock_.
  void Changed();
  int ServeHeld(unsigned char* image);
  // Waits on the test's event until ready() holds under lock_, or the time-out passes.
  template <typename Ready>
  bool WaitForTest(int timeoutMs, Ready ready);

  platform::Mutex lock_;
  // One event for the held capture and one for the test's waits, so neither resets the other's.
  platform::ManualResetEvent holdChanged_;
  platform::ManualResetEvent testChanged_;

  int initResult_ = 1;
  bool open_ = false;
  uint64_t openedAtMs_ = 0;
  int counts_[kCallLimit] = {};
  int openCaptures_ = 0;
  int failNext_[kCallLimit] = {};
  bool unplugged_[kCallLimit] = {};
  uint32_t finger_ = 1;
  int pressDelayMs_ = 1000;
  uint32_t impressions_ = 0;
  std::deque<std::vector<unsigned char>> queue_;
  bool hold_ = false;
  int holdTimeoutMs_ = 2000;
  int holdsBegun_ = 0;
  bool holding_ = false;
  Outcome outcome_ = Outcome::kNone;
  std::vector<unsigned char> releasedFrame_;
  uint64_t captureThread_ = 0;
};

}  // namespace dactalgcap
