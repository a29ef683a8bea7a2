#include "testing/freed_memory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace testing_support {
namespace {

// Each block carries its size in front of it, so a free knows how much to search.
constexpr size_t kHeader = 16;

std::atomic<const std::vector<std::vector<uint8_t>>*> g_patterns{nullptr};
std::atomic<int> g_scanned{0};
std::atomic<int> g_holding{0};
thread_local int t_outside = 0;
thread_local int t_failFrom = 0;
thread_local int t_counted = 0;
thread_local int t_failed = 0;

bool HoldsRun(const uint8_t* block, size_t size, const std::vector<uint8_t>& pattern) {
  const size_t run = pattern.size() < 4 ? pattern.size() : 4;
  if (run == 0 || size < run) return false;
  for (size_t start = 0; start + run <= pattern.size(); ++start)
    for (size_t i = 0; i + run <= size; ++i)
      if (std::memcmp(block + i, pattern.data() + start, run) == 0) return true;
  return false;
}

void* Allocate(size_t size) {
  if (t_failFrom > 0 && t_outside == 0 && ++t_counted >= t_failFrom) {
    ++t_failed;
    return nullptr;
  }
  void* base = std::malloc(size + kHeader);
  if (!base) return nullptr;
  std::memcpy(base, &size, sizeof size);
  return static_cast<uint8_t*>(base) + kHeader;
}

void Release(void* p) {
  if (!p) return;
  uint8_t* base = static_cast<uint8_t*>(p) - kHeader;
  size_t size = 0;
  std::memcpy(&size, base, sizeof size);
  if (const auto* patterns = g_patterns.load(); patterns && t_outside == 0) {
    ++g_scanned;
    for (const auto& pattern : *patterns) {
      if (HoldsRun(static_cast<const uint8_t*>(p), size, pattern)) {
        ++g_holding;
        break;
      }
    }
  }
  std::free(base);
}

void* AllocateOrThrow(size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}

// A device whose every call runs as outside the library.
class OutsideDevice : public platform::HidDevice {
 public:
  explicit OutsideDevice(std::unique_ptr<platform::HidDevice> inner) : inner_(std::move(inner)) {}
  ~OutsideDevice() override {
    OutsideLibrary outside;
    inner_.reset();
  }
  bool Attributes(platform::HidAttributes& out) override {
    OutsideLibrary outside;
    return inner_->Attributes(out);
  }
  bool Caps(platform::HidCaps& out) override {
    OutsideLibrary outside;
    return inner_->Caps(out);
  }
  platform::HidIo Write(const uint8_t* report, size_t length, uint32_t timeoutMs, uint32_t* bytesNow) override {
    OutsideLibrary outside;
    return inner_->Write(report, length, timeoutMs, bytesNow);
  }
  platform::HidIo Read(uint8_t* report, size_t length, uint32_t timeoutMs, uint32_t* bytesNow) override {
    OutsideLibrary outside;
    return inner_->Read(report, length, timeoutMs, bytesNow);
  }
  bool DiscardInput() override {
    OutsideLibrary outside;
    return inner_->DiscardInput();
  }
  bool Close() override {
    OutsideLibrary outside;
    return inner_->Close();
  }

 private:
  std::unique_ptr<platform::HidDevice> inner_;
};

}  // namespace

FreedMemoryScan::FreedMemoryScan(std::vector<std::vector<uint8_t>> patterns) : patterns_(std::move(patterns)) {
  g_scanned = 0;
  g_holding = 0;
  g_patterns = &patterns_;
}

FreedMemoryScan::~FreedMemoryScan() { g_patterns = nullptr; }

int FreedMemoryScan::Scanned() const { return g_scanned.load(); }
int FreedMemoryScan::Holding() const { return g_holding.load(); }

OutsideLibrary::OutsideLibrary() { ++t_outside; }
OutsideLibrary::~OutsideLibrary() { --t_outside; }

int FailAllocationsFrom(int n) {
  const int failed = t_failed;
  t_failFrom = n;
  t_counted = 0;
  t_failed = 0;
  return failed;
}

bool OutsideHidBus::Enumerate(std::vector<platform::HidInterface>& out) {
  OutsideLibrary outside;
  return inner_.Enumerate(out);
}

std::unique_ptr<platform::HidDevice> OutsideHidBus::Open(const std::string& path) {
  OutsideLibrary outside;
  std::unique_ptr<platform::HidDevice> inner = inner_.Open(path);
  if (!inner) return nullptr;
  return std::make_unique<OutsideDevice>(std::move(inner));
}

}  // namespace testing_support

// The program's allocation functions.
void* operator new(std::size_t size) { return testing_support::AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return testing_support::AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return testing_support::Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return testing_support::Allocate(size); }
void operator delete(void* p) noexcept { testing_support::Release(p); }
void operator delete[](void* p) noexcept { testing_support::Release(p); }
void operator delete(void* p, std::size_t) noexcept { testing_support::Release(p); }
void operator delete[](void* p, std::size_t) noexcept { testing_support::Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { testing_support::Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { testing_support::Release(p); }
