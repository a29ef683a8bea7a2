/*
 * Wraps the C heap for blocks that Release frees, and carves aligned arrays out of one WorkArea
 * block. Both allocators first consult a shared atomic countdown that can force them to return
 * null; a second atomic sets the byte that pre-fills uninitialized blocks. Take uses neither.
 */
#include "fpalgo/alloc.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace fpalgo {
namespace {
std::atomic<int> g_successesLeft{-1};
std::atomic<int> g_fillByte{-1};

// At −1 nothing is injected. After FailAllocationsAfter(2), two calls succeed and later ones fail,
// since the count stays at 0 until stored again.
bool InjectedFailure() {
  int left = g_successesLeft.load();
  while (left >= 0) {
    if (left == 0) return true;
    if (g_successesLeft.compare_exchange_weak(left, left - 1)) return false;
  }
  return false;
}
}  // namespace

void* AllocateZeroed(size_t size) {
  if (InjectedFailure()) return nullptr;
  // Asking for at least one byte keeps null meaning failure, even for size 0.
  return std::calloc(1, size == 0 ? 1 : size);
}

void* AllocateUninitialized(size_t size) {
  if (InjectedFailure()) return nullptr;
  void* block = std::malloc(size == 0 ? 1 : size);
  const int fill = g_fillByte.load();
  if (block && fill >= 0) std::memset(block, fill, size);
  return block;
}

void Release(void* block) { std::free(block); }

void FailAllocationsAfter(int successes) { g_successesLeft.store(successes < 0 ? -1 : successes); }

void FillUninitializedWith(int byte) { g_fillByte.store(byte < 0 ? -1 : byte & 0xFF); }

void MarkUsable(void* at, size_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_UNPOISON_MEMORY_REGION(at, bytes);
#else
  (void)at;
  (void)bytes;
#endif
}

void* WorkArea::Take(size_t count, size_t size) {
  if (count != 0 && size > SIZE_MAX / count) {
    used_ = SIZE_MAX;
    return nullptr;
  }
  const size_t start = AddSizes(used_, kAlign - 1) / kAlign * kAlign;
  size_t end = AddSizes(start, count * size);
#if defined(__SANITIZE_ADDRESS__)
  // A poisoned gap after every array keeps the sanitizer's watch on overruns inside one block.
  constexpr size_t kGap = kAlign;
  end = AddSizes(end, kGap);
#endif
  used_ = start == SIZE_MAX ? SIZE_MAX : end;
  // used_ has already advanced, so without a block the call still totals the bytes needed.
  if (!block_ || used_ > room_) return nullptr;
  uint8_t* at = block_ + start;
  // An earlier carving may have left a poisoned gap here.
  MarkUsable(at, count * size);
#if defined(__SANITIZE_ADDRESS__)
  ASAN_POISON_MEMORY_REGION(at + count * size, kGap);
#endif
  return at;
}

}  // namespace fpalgo
