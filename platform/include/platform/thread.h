// A joinable thread of the operating system.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

class Thread {
 public:
  Thread();
  // A thread that is still joinable is joined here, so a thread never outlives its owner.
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts body on a new thread.  False when a thread is already running or none could be made.
  bool Start(std::function<void()> body);
  // Waits for the thread to end; does nothing when none was started.
  void Join();
  bool Joinable() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// The system's id of the calling thread, the same in every module of the process.
uint64_t CurrentThreadId();
// The number of threads the process has now; -1 when it cannot be read.
int ProcessThreadCount();

}  // namespace platform
