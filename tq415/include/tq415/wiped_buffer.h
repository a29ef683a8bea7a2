// A zero-filled heap buffer that is wiped before it is freed: request frames carry keys and
// answers carry card codes.  Live buffers are counted so a test sees that none outlives its call.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tq415 {

class WipedBuffer {
 public:
  explicit WipedBuffer(size_t size);
  ~WipedBuffer();
  WipedBuffer(const WipedBuffer&) = delete;
  WipedBuffer& operator=(const WipedBuffer&) = delete;

  uint8_t* data() { return data_; }
  size_t size() const { return size_; }
  uint8_t& operator[](size_t i) { return data_[i]; }

 private:
  uint8_t* data_;
  size_t size_;
};

int LiveBuffers();

// Called with each buffer as it is released, after the wipe (tests see what is left in it).
using ReleaseObserver = void (*)(const uint8_t* data, size_t size, void* context);
void SetReleaseObserver(ReleaseObserver observer, void* context);

}  // namespace tq415
