// What both adapters share behind their exports: the implementation interface each fills, and the
// module state of one adapter library (the start count and the singleton) with one framed call
// per export.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "ridgel.h"

namespace ridgel {

// One adapter's implementation; every call but the constructor may fail with -1.
class Impl {
 public:
  virtual ~Impl() = default;
  virtual int Init() = 0;    // start-up: 0 or -1
  virtual int Deinit() = 0;  // shut-down: 0 or -1
  virtual int GetRidgelTemplate(RidgelCallback callback, void* user) = 0;
  virtual int StopGetRidgelTemplate() = 0;
  virtual int GetRidgelTemplateData(char* buffer) = 0;
  virtual int GetRidgelFeature(RidgelCallback callback, void* user) = 0;
  virtual int StopGetRidgelFeature() = 0;
  virtual int GetRidgelFeatureData(char* buffer) = 0;
  virtual void* GetRidgelImage() = 0;
  virtual int Verify(const char* templateData, const char* featureData) = 0;
  virtual int ImageMatch(const unsigned char* image, const char* featureData) = 0;
};

// The start count and the singleton of one adapter library.  Plain state without a lock: the host
// starts and ends the adapter from one thread at a time.  Every call is noexcept: an exception
// inside becomes the call's failure result.
class Module {
 public:
  using Factory = std::function<std::unique_ptr<Impl>()>;
  explicit Module(Factory factory);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  int InitRidgel() noexcept;
  int DeinitRidgel() noexcept;
  int GetRidgelTemplate(RidgelCallback callback, void* user) noexcept;
  int StopGetRidgelTemplate() noexcept;
  int GetRidgelTemplateData(char* buffer) noexcept;
  int GetRidgelFeature(RidgelCallback callback, void* user) noexcept;
  int StopGetRidgelFeature() noexcept;
  int GetRidgelFeatureData(char* buffer) noexcept;
  void* GetRidgelImage() noexcept;
  int RidgelVerify(const char* templateData, const char* featureData) noexcept;
  int RidgelImageMatch(const unsigned char* image, const char* featureData) noexcept;

  int32_t Count() const { return count_; }
  bool Started() const { return singleton_ != nullptr; }

 private:
  bool CreateRidgelImpl();
  // Runs body on the singleton; failure without one or when body throws.
  template <typename R, typename Body>
  R Dispatch(R failure, Body&& body) noexcept {
    try {
      return singleton_ ? body(*singleton_) : failure;
    } catch (...) {
      return failure;
    }
  }

  Factory factory_;
  std::unique_ptr<Impl> singleton_;
  int32_t count_ = 0;
};

}  // namespace ridgel
