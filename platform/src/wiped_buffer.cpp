#include "platform/wiped_buffer.h"

#include <atomic>
#include <new>

namespace platform {
namespace {
std::atomic<int> g_live{0};
}  // namespace

void Wipe(void* p, size_t n) {
  volatile uint8_t* v = static_cast<volatile uint8_t*>(p);
  for (size_t i = 0; i < n; ++i) v[i] = 0;
}

WipedBuffer::WipedBuffer(size_t size) : data_(new uint8_t[size ? size : 1]()), size_(size) { ++g_live; }

WipedBuffer::~WipedBuffer() {
  Wipe(data_, size_);
  delete[] data_;
  --g_live;
}

void WipedBuffer::Zero() { Wipe(data_, size_); }

int LiveBuffers() { return g_live.load(); }

}  // namespace platform
