/*
 * A growable, move-only-by-transfer byte string that owns one heap block with room for a
 * terminator beyond its capacity. Append grows through Reserve, and both leave the content
 * unchanged when they return false.
 */
#include "wsq/text.h"

#include <cstring>

#include "fpalgo/alloc.h"

namespace fpalgo {
namespace wsq {

Text::~Text() { Release(data_); }

Text::Text(Text&& other) noexcept : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
  // Emptied so that its destructor does not release the block a second time.
  other.data_ = nullptr;
  other.size_ = other.capacity_ = 0;
}

Text& Text::operator=(Text&& other) noexcept {
  if (this != &other) {
    Release(data_);
    data_ = other.data_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.data_ = nullptr;
    other.size_ = other.capacity_ = 0;
  }
  return *this;
}

bool Text::Reserve(size_t capacity) {
  if (capacity <= capacity_ && data_) return true;
  // Catches the wrap to 0 at the largest size_t.
  if (capacity + 1 < capacity) return false;
  char* block = static_cast<char*>(AllocateZeroed(capacity + 1));
  if (!block) return false;
  if (size_) std::memcpy(block, data_, size_);
  Release(data_);
  data_ = block;
  capacity_ = capacity;
  return true;
}

bool Text::Append(const char* bytes, size_t count) {
  // Keeps the sums below from overflowing.
  if (count > static_cast<size_t>(-1) / 2 - size_) return false;
  if (size_ + count > capacity_ || !data_) {
    // Doubling keeps repeated appends cheap: 16 grows to 32, or straight to the needed size if
    // that is larger.
    size_t grown = capacity_ < 16 ? 16 : capacity_ * 2;
    if (grown < size_ + count) grown = size_ + count;
    if (!Reserve(grown)) return false;
  }
  if (count) std::memcpy(data_ + size_, bytes, count);
  size_ += count;
  data_[size_] = '\0';
  return true;
}

char* DuplicateString(const char* text) {
  const size_t n = std::strlen(text);
  char* copy = static_cast<char*>(AllocateZeroed(n + 1));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

}  // namespace wsq
}  // namespace fpalgo
