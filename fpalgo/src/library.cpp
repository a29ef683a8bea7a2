#include "fpalgo/library.h"

#include <atomic>

#include "platform/clock.h"
#include "platform/sync.h"

namespace fpalgo {
namespace {

AlgorithmParams* g_defaultParams = nullptr;
std::atomic<bool> g_locking{false};

// The mutexes live as long as the process; only the flag says whether the codec takes them, so
// FP_End never closes a lock that a running compression still holds.
platform::Mutex& LockFor(CodecLockId id) {
  static platform::Mutex compress;
  static platform::Mutex decompress;
  return id == CodecLockId::kCompress ? compress : decompress;
}

constexpr uint32_t kBeginSettleMs = 100;

}  // namespace

bool LibraryAttach() {
  if (!g_defaultParams) g_defaultParams = BuildCallParams();
  return g_defaultParams != nullptr;
}

void LibraryDetach() {
  DestroyCallParams(g_defaultParams);
  g_defaultParams = nullptr;
}

const AlgorithmParams* DefaultParams() { return g_defaultParams; }

int Begin() {
  LockFor(CodecLockId::kCompress);  // both made before locking can be seen on
  LockFor(CodecLockId::kDecompress);
  g_locking.store(true);
  platform::SleepMs(kBeginSettleMs);
  return 1;
}

int End() {
  g_locking.store(false);
  return 1;
}

bool LockingEnabled() { return g_locking.load(); }

CodecLock::CodecLock(CodecLockId id) {
  if (!g_locking.load()) return;
  mutex_ = &LockFor(id);
  mutex_->Lock();
}

CodecLock::~CodecLock() {
  if (mutex_) mutex_->Unlock();
}

}  // namespace fpalgo
