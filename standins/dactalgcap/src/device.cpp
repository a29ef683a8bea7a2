#include "device.h"

#include <cstring>

#include "dactalgcap.h"
#include "platform/clock.h"
#include "platform/thread.h"

namespace dactalgcap {

namespace {

constexpr size_t kImageBytes = DACTALGCAP_IMAGE_BYTES;
constexpr unsigned char kBlank = 255;

bool Counted(int call) { return call >= kInit && call < kCallLimit; }

}  // namespace

Device& Device::Instance() {
  static Device device;
  return device;
}

Device::Device() = default;

void Device::Changed() {
  holdChanged_.Set();
  testChanged_.Set();
}

bool Device::CountAndFail(Call call) {
  ++counts_[call];
  Changed();
  if (unplugged_[call]) return true;
  if (failNext_[call] > 0) {
    --failNext_[call];
    return true;
  }
  return false;
}

int Device::Init() {
  platform::MutexLock hold(lock_);
  CountAndFail(kInit);
  if (initResult_ != 1) return initResult_;
  open_ = true;
  openedAtMs_ = platform::NowMs();
  return 1;
}

int Device::Close() {
  platform::MutexLock hold(lock_);
  CountAndFail(kClose);
  open_ = false;
  return 1;
}

int Device::BeginCapture(int channel) {
  platform::MutexLock hold(lock_);
  if (CountAndFail(kBegin) || !open_ || channel != 0) return 0;
  ++openCaptures_;
  return 1;
}

int Device::EndCapture(int channel) {
  platform::MutexLock hold(lock_);
  CountAndFail(kEnd);
  if (channel != 0 || openCaptures_ == 0) return 0;
  --openCaptures_;
  Changed();
  return 1;
}

int Device::Other() {
  platform::MutexLock hold(lock_);
  CountAndFail(kOther);
  return -1;
}

int Device::GetRawData(int channel, unsigned char* image) {
  lock_.Lock();
  captureThread_ = platform::CurrentThreadId();
  if (CountAndFail(kRawData) || !open_ || channel != 0 || !image || openCaptures_ == 0) {
    lock_.Unlock();
    return 0;
  }
  if (hold_) {
    const int r = ServeHeld(image);  // releases the lock
    return r;
  }
  if (!queue_.empty()) {
    std::memcpy(image, queue_.front().data(), kImageBytes);
    queue_.pop_front();
    lock_.Unlock();
    return 1;
  }
  const bool pressed = platform::NowMs() - openedAtMs_ >= static_cast<uint64_t>(pressDelayMs_);
  const uint32_t finger = finger_, capture = impressions_;
  if (pressed) ++impressions_;
  lock_.Unlock();
  if (pressed)
    FingerImpression(finger, capture, image);
  else
    std::memset(image, kBlank, kImageBytes);
  return 1;
}

int Device::ServeHeld(unsigned char* image) {
  ++holdsBegun_;
  holding_ = true;
  outcome_ = Outcome::kNone;
  const uint64_t since = platform::NowMs();
  Changed();
  for (;;) {
    const uint64_t waited = platform::NowMs() - since;
    if (outcome_ != Outcome::kNone || waited >= static_cast<uint64_t>(holdTimeoutMs_)) break;
    const uint32_t left = static_cast<uint32_t>(static_cast<uint64_t>(holdTimeoutMs_) - waited);
    holdChanged_.Reset();
    lock_.Unlock();
    holdChanged_.Wait(left);
    lock_.Lock();
  }
  const Outcome outcome = outcome_;
  holding_ = false;
  outcome_ = Outcome::kNone;
  if (outcome == Outcome::kFrame) std::memcpy(image, releasedFrame_.data(), kImageBytes);
  Changed();
  lock_.Unlock();
  return outcome == Outcome::kFrame ? 1 : 0;
}

void Device::Reset() {
  platform::MutexLock hold(lock_);
  initResult_ = 1;
  for (int& c : counts_) c = 0;
  for (int& f : failNext_) f = 0;
  for (bool& u : unplugged_) u = false;
  openCaptures_ = 0;
  finger_ = 1;
  pressDelayMs_ = 1000;
  impressions_ = 0;
  queue_.clear();
  hold_ = false;
  holdTimeoutMs_ = 2000;
  holdsBegun_ = 0;
  if (holding_) outcome_ = Outcome::kFailure;
  captureThread_ = 0;
  Changed();
}

void Device::SetInitResult(int result) {
  platform::MutexLock hold(lock_);
  initResult_ = result;
}

void Device::FailNext(int call, int n) {
  platform::MutexLock hold(lock_);
  if (Counted(call)) failNext_[call] = n < 0 ? 0 : n;
}

void Device::Unplug(int call) {
  platform::MutexLock hold(lock_);
  if (Counted(call)) unplugged_[call] = true;
}

void Device::PlugIn() {
  platform::MutexLock hold(lock_);
  for (bool& u : unplugged_) u = false;
}

void Device::SetFinger(uint32_t seed, int pressDelayMs) {
  platform::MutexLock hold(lock_);
  finger_ = seed;
  pressDelayMs_ = pressDelayMs < 0 ? 0 : pressDelayMs;
  impressions_ = 0;
}

bool Device::QueueFrame(const unsigned char* frame) {
  if (!frame) return false;
  platform::MutexLock hold(lock_);
  queue_.emplace_back(frame, frame + kImageBytes);
  return true;
}

void Device::HoldCaptures(bool on) {
  platform::MutexLock hold(lock_);
  hold_ = on;
}

void Device::SetHoldTimeout(int ms) {
  platform::MutexLock hold(lock_);
  holdTimeoutMs_ = ms < 0 ? 0 : ms;
  Changed();
}

bool Device::Release(const unsigned char* frame) {
  platform::MutexLock hold(lock_);
  if (!holding_ || outcome_ != Outcome::kNone) return false;
  if (frame) releasedFrame_.assign(frame, frame + kImageBytes);
  outcome_ = frame ? Outcome::kFrame : Outcome::kFailure;
  Changed();
  return true;
}

template <typename Ready>
bool Device::WaitForTest(int timeoutMs, Ready ready) {
  const uint64_t deadline = platform::NowMs() + static_cast<uint64_t>(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    {
      platform::MutexLock hold(lock_);
      if (ready()) return true;
      testChanged_.Reset();
    }
    const uint64_t now = platform::NowMs();
    if (now >= deadline) return false;
    testChanged_.Wait(static_cast<uint32_t>(deadline - now));
  }
}

bool Device::WaitHeld(int n, int timeoutMs) {
  return WaitForTest(timeoutMs, [&] { return holding_ && outcome_ == Outcome::kNone && holdsBegun_ >= n; });
}

bool Device::WaitCalls(int call, int n, int timeoutMs) {
  return Counted(call) && WaitForTest(timeoutMs, [&] { return counts_[call] >= n; });
}

int Device::CallCount(int call) {
  platform::MutexLock hold(lock_);
  return Counted(call) ? counts_[call] : -1;
}

int Device::OpenCaptures() {
  platform::MutexLock hold(lock_);
  return openCaptures_;
}

bool Device::IsOpen() {
  platform::MutexLock hold(lock_);
  return open_;
}

uint64_t Device::CaptureThread() {
  platform::MutexLock hold(lock_);
  return captureThread_;
}

}  // namespace dactalgcap
