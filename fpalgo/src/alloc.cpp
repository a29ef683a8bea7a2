#include "fpalgo/alloc.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace fpalgo {
namespace {
std::atomic<int> g_successesLeft{-1};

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
  return std::calloc(1, size == 0 ? 1 : size);
}

void* AllocateUninitialized(size_t size) {
  if (InjectedFailure()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void Release(void* block) { std::free(block); }

void FailAllocationsAfter(int successes) { g_successesLeft.store(successes < 0 ? -1 : successes); }

}  // namespace fpalgo
