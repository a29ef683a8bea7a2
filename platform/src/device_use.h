// The transfers and queries running on an open device, so that a close from another thread can
// end them and wait for them before the system handle goes.  Shared by the HID backends.
#pragma once

#include <condition_variable>
#include <mutex>

namespace platform::backend {

class DeviceUse {
 public:
  // One transfer or query: the device stays open while it lasts; false when it is closed.
  class Scope {
   public:
    explicit Scope(DeviceUse& u) : u_(u) {
      std::lock_guard<std::mutex> lock(u_.m_);
      ok_ = !u_.closed_;
      if (ok_) ++u_.active_;
    }
    ~Scope() {
      if (!ok_) return;
      std::lock_guard<std::mutex> lock(u_.m_);
      if (--u_.active_ == 0) u_.idle_.notify_all();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    explicit operator bool() const { return ok_; }

   private:
    DeviceUse& u_;
    bool ok_ = false;
  };

  // Runs close once no use is left: wake ends the running ones, then close releases the handle;
  // when close returns false the device counts as open again.  True at once when already closed.
  template <class Wake, class Close, class Reopen>
  bool CloseWhenIdle(Wake wake, Close close, Reopen reopen) {
    std::unique_lock<std::mutex> lock(m_);
    if (closed_) return true;
    closed_ = true;
    wake();
    idle_.wait(lock, [this] { return active_ == 0; });
    if (close()) return true;
    if (reopen()) closed_ = false;
    return false;
  }

 private:
  std::mutex m_;
  std::condition_variable idle_;
  int active_ = 0;
  bool closed_ = false;
};

}  // namespace platform::backend
