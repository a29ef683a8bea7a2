#include "tq415/wiped_buffer.h"

#include <atomic>

namespace tq415 {
namespace {
std::atomic<int> g_live{0};
std::atomic<ReleaseObserver> g_observer{nullptr};
std::atomic<void*> g_observerContext{nullptr};
}  // namespace

WipedBuffer::WipedBuffer(size_t size) : data_(new uint8_t[size ? size : 1]()), size_(size) { ++g_live; }

WipedBuffer::~WipedBuffer() {
  volatile uint8_t* v = data_;
  for (size_t i = 0; i < size_; ++i) v[i] = 0;
  if (ReleaseObserver o = g_observer.load()) o(data_, size_, g_observerContext.load());
  delete[] data_;
  --g_live;
}

int LiveBuffers() { return g_live.load(); }

void SetReleaseObserver(ReleaseObserver observer, void* context) {
  g_observerContext = context;
  g_observer = observer;
}

}  // namespace tq415
