// The library's process-wide state: the default parameter record made at load, and the two codec
// locks that FP_Begin turns on and FP_End turns off.
#pragma once

#include "fpalgo/params.h"
#include "platform/sync.h"

namespace fpalgo {

// Load: builds the default parameter record; false when it cannot be allocated.
bool LibraryAttach();
// Unload: frees it.
void LibraryDetach();
// The record made at load (no operation reads it), or nullptr outside attach..detach.
const AlgorithmParams* DefaultParams();

// FP_Begin: turns the two locks on, waits 100 ms, 1.  A repeated call keeps the locks as they are.
int Begin();
// FP_End: turns both locks off, 1.  Work started before keeps the lock it took until it ends.
int End();

enum class CodecLockId { kCompress, kDecompress };

// Holds one of the two locks for its lifetime when locking is on at construction; otherwise it
// holds nothing and the work runs unlocked, as before FP_Begin and after FP_End.
class CodecLock {
 public:
  explicit CodecLock(CodecLockId id);
  ~CodecLock();
  CodecLock(const CodecLock&) = delete;
  CodecLock& operator=(const CodecLock&) = delete;
  bool held() const { return mutex_ != nullptr; }

 private:
  platform::Mutex* mutex_ = nullptr;
};

bool LockingEnabled();

}  // namespace fpalgo
