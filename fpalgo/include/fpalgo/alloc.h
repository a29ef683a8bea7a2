// Working memory of the algorithm.  Every allocation of the core goes through here and reports
// failure by a null result (never an exception), so an export can answer -2 instead of crashing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace fpalgo {

// Zero-filled block of size bytes, or nullptr.  Free with Release.
void* AllocateZeroed(size_t size);
// Block of size bytes with undefined contents, or nullptr: for working memory that is always
// written before it is read, so that nothing is cleared for nothing.  Free with Release.
void* AllocateUninitialized(size_t size);
void Release(void* block);

// Test control: the next `successes` allocations succeed and every one after them fails;
// a negative value turns the injected failures off.  Not exported from the DLL.
void FailAllocationsAfter(int successes);

// Working memory of a stage: the caller's block when one is given, which must hold need bytes,
// else a block of its own (contents undefined), freed on destruction.  get() is null when the
// given block is too small or memory runs out, and when nothing is needed.
class WorkBlock {
 public:
  WorkBlock(uint8_t* given, size_t givenBytes, size_t need) {
    if (need == 0) return;  // nothing needed: get() stays null
    if (given)
      data_ = givenBytes >= need ? given : nullptr;
    else
      data_ = own_ = static_cast<uint8_t*>(AllocateUninitialized(need));
  }
  ~WorkBlock() { Release(own_); }
  WorkBlock(const WorkBlock&) = delete;
  WorkBlock& operator=(const WorkBlock&) = delete;
  uint8_t* get() const { return data_; }

 private:
  uint8_t* data_ = nullptr;
  uint8_t* own_ = nullptr;
};

// Allocates and constructs a T, or nullptr.
template <typename T>
T* AllocateObject() {
  void* p = AllocateZeroed(sizeof(T));
  return p ? new (p) T() : nullptr;
}

template <typename T>
void ReleaseObject(T* object) {
  if (!object) return;
  object->~T();
  Release(object);
}

}  // namespace fpalgo
