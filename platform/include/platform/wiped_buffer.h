// A heap buffer that is zeroed before it is freed, for everything that holds key material,
// card codes or card data.  Live buffers are counted, so a test can see that none outlives its
// operation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

class WipedBuffer {
 public:
  explicit WipedBuffer(size_t size);
  ~WipedBuffer();
  WipedBuffer(const WipedBuffer&) = delete;
  WipedBuffer& operator=(const WipedBuffer&) = delete;

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  uint8_t& operator[](size_t i) { return data_[i]; }
  const uint8_t& operator[](size_t i) const { return data_[i]; }
  void Zero();

 private:
  uint8_t* data_;
  size_t size_;
};

// Zeroes memory in a way the compiler may not drop as a dead store.
void Wipe(void* p, size_t n);

// Buffers made and not yet freed.
int LiveBuffers();

}  // namespace platform
