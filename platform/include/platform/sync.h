// Mutex and manual-reset event.  Neither can be copied; both are usable as soon as constructed.
#pragma once

#include <cstdint>
#include <memory>

namespace platform {

constexpr uint32_t kWaitForever = 0xFFFFFFFFu;

// A non-recursive mutual-exclusion lock.  Lock blocks until the lock is held.
class Mutex {
 public:
  Mutex();
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Lock();
  void Unlock();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

class MutexLock {
 public:
  explicit MutexLock(Mutex& m) : m_(m) { m_.Lock(); }
  ~MutexLock() { m_.Unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& m_;
};

// An event that stays signalled from Set until Reset, releasing every waiter meanwhile.
class ManualResetEvent {
 public:
  explicit ManualResetEvent(bool initiallySet = false);
  ~ManualResetEvent();
  ManualResetEvent(const ManualResetEvent&) = delete;
  ManualResetEvent& operator=(const ManualResetEvent&) = delete;

  void Set();
  void Reset();
  bool IsSet();
  // True when the event is (or becomes) signalled within timeoutMs real milliseconds;
  // kWaitForever waits without limit.
  bool Wait(uint32_t timeoutMs);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
