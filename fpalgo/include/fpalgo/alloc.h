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
// Test control: every block AllocateUninitialized hands out is first filled with the byte
// (0..255), so that a read before a write shows; a negative value turns it off.
void FillUninitializedWith(int byte);

// Where a stage's working arrays come from.  By default each array is an allocation of its own,
// zero-filled.  Given a block, the arrays are carved from it one after another, each 16-byte
// aligned and with undefined contents, so the stage writes every byte before it reads it; a
// measuring area hands out nothing and only adds up the bytes a block must hold.
class WorkArea {
 public:
  static constexpr size_t kAlign = 16;

  WorkArea() = default;
  WorkArea(uint8_t* block, size_t bytes) : block_(block), room_(bytes), carving_(true) {}
  static WorkArea Measuring() {
    WorkArea area;
    area.carving_ = true;
    area.room_ = SIZE_MAX;
    return area;
  }

  // A stage's area: the caller's block when one is given, else allocations of the stage's own.
  static WorkArea For(uint8_t* work, size_t workBytes) { return work ? WorkArea(work, workBytes) : WorkArea(); }
  // The bytes a block must hold for memory.Allocate(args..., &area).
  template <typename Memory, typename... Args>
  static size_t Measure(Args... args) {
    WorkArea area = Measuring();
    Memory memory;
    if (!memory.Allocate(args..., &area)) return 0;
    return area.used();
  }

  bool carving() const { return carving_; }
  bool measuring() const { return carving_ && !block_; }
  // Bytes taken so far, SIZE_MAX once a size has overflowed.
  size_t used() const { return used_; }

  // Room for count elements of size bytes from the block: null when measuring, when the block
  // is too small or when the size overflows (used() is then SIZE_MAX).
  void* Take(size_t count, size_t size);

 private:
  uint8_t* block_ = nullptr;
  size_t room_ = 0;
  size_t used_ = 0;
  bool carving_ = false;
};

// a + b, or SIZE_MAX when that overflows (SIZE_MAX stays SIZE_MAX).
inline size_t AddSizes(size_t a, size_t b) { return a > SIZE_MAX - b ? SIZE_MAX : a + b; }

// Tells the address sanitizer that bytes of a block once carved into arrays (with poisoned gaps
// between them) are one array now; nothing without the sanitizer.
void MarkUsable(void* at, size_t bytes);

// Working memory of a stage: the caller's block when one is given, which must hold need bytes,
// else a block of its own (contents undefined), freed on destruction.  get() is null when the
// given block is too small or memory runs out, and when nothing is needed.
class WorkBlock {
 public:
  WorkBlock(uint8_t* given, size_t givenBytes, size_t need) {
    if (need == 0) return;  // nothing needed: get() stays null
    if (given) {
      data_ = givenBytes >= need ? given : nullptr;
      if (data_) MarkUsable(data_, need);
    }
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
