#include "tq415/wiped_buffer.h"

#include <atomic>

namespace tq415 {
namespace {
std::atomic<int> g_live{0};
}  // namespace

WipedBuffer::WipedBuffer(size_t size) : data_(new uint8_t[size ? size : 1]()), size_(size) { ++g_live; }

WipedBuffer::~WipedBuffer() {
  volatile uint8_t* v = data_;
  for (size_t i = 0; i < size_; ++i) v[i] = 0;
  delete[] data_;
  --g_live;
}

int LiveBuffers() { return g_live.load(); }

}  // namespace tq415
