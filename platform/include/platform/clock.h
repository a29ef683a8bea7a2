// Monotonic milliseconds and sleeping.  Code that waits reads time only through these two calls,
// so a test can put a virtual clock in place of the system's and never sleep for real.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint64_t NowMs() = 0;
  virtual void SleepMs(uint32_t ms) = 0;
};

// Milliseconds since an arbitrary fixed point; never goes backwards.
uint64_t NowMs();
void SleepMs(uint32_t ms);

// Replaces the clock for the whole process; nullptr restores the system clock.  Returns the previous
// replacement (nullptr when the system clock was in use).
Clock* SetClock(Clock* clock);

// A clock whose time moves only when someone sleeps on it or advances it.  A sleep returns at once.
class VirtualClock : public Clock {
 public:
  explicit VirtualClock(uint64_t startMs = 0) : now_(startMs) {}
  uint64_t NowMs() override { return now_.load(); }
  void SleepMs(uint32_t ms) override {
    slept_ += ms;
    now_ += ms;
  }
  void Advance(uint64_t ms) { now_ += ms; }
  uint64_t TotalSleptMs() const { return slept_.load(); }

 private:
  std::atomic<uint64_t> now_;
  std::atomic<uint64_t> slept_{0};
};

// Installs a clock for the lifetime of the object and puts the previous one back afterwards.
class ScopedClock {
 public:
  explicit ScopedClock(Clock& clock) : previous_(SetClock(&clock)) {}
  ~ScopedClock() { SetClock(previous_); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};

}  // namespace platform
