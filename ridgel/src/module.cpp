#include "ridgel/module.h"

#include <utility>

#include "qv.h"

namespace ridgel {

Module::Module(Factory factory) : factory_(std::move(factory)) {}

Module::~Module() = default;

bool Module::CreateRidgelImpl() {
  if (singleton_) return false;
  singleton_ = factory_ ? factory_() : nullptr;
  if (!singleton_) return false;
  if (singleton_->Init() != 0) {
    singleton_.reset();
    return false;
  }
  return true;
}

int Module::InitRidgel() noexcept {
  try {
    if (count_ == 0 && !CreateRidgelImpl()) return -1;
  } catch (...) {
    singleton_.reset();
    return -1;
  }
  ++count_;
  return 0;
}

int Module::DeinitRidgel() noexcept {
  if (count_ <= 0) return -1;
  if (count_ == 1) {
    if (!singleton_) return -1;
    try {
      if (singleton_->Deinit() != 0) return -1;
    } catch (...) {
      return -1;
    }
    singleton_.reset();
  }
  --count_;
  return 0;
}

int Module::GetRidgelTemplate(RidgelCallback callback, void* user) noexcept {
  return Dispatch(-1, [&](Impl& impl) { return impl.GetRidgelTemplate(callback, user); });
}

int Module::StopGetRidgelTemplate() noexcept {
  return Dispatch(-1, [](Impl& impl) { return impl.StopGetRidgelTemplate(); });
}

int Module::GetRidgelTemplateData(char* buffer) noexcept {
  return Dispatch(-1, [&](Impl& impl) { return impl.GetRidgelTemplateData(buffer); });
}

int Module::GetRidgelFeature(RidgelCallback callback, void* user) noexcept {
  return Dispatch(-1, [&](Impl& impl) { return impl.GetRidgelFeature(callback, user); });
}

int Module::StopGetRidgelFeature() noexcept {
  return Dispatch(-1, [](Impl& impl) { return impl.StopGetRidgelFeature(); });
}

int Module::GetRidgelFeatureData(char* buffer) noexcept {
  return Dispatch(-1, [&](Impl& impl) { return impl.GetRidgelFeatureData(buffer); });
}

void* Module::GetRidgelImage() noexcept {
  return Dispatch(static_cast<void*>(nullptr), [](Impl& impl) { return impl.GetRidgelImage(); });
}

int Module::RidgelVerify(const char* templateData, const char* featureData) noexcept {
  return Dispatch(-1, [&](Impl& impl) { return impl.Verify(templateData, featureData); });
}

int Module::RidgelImageMatch(const unsigned char* image, const char* featureData) noexcept {
  return Dispatch(-1, [&](Impl& impl) {
    qvWriteInfo(4, "[%s][%s]", "RidgelImageMatch", "what f*k3");
    return impl.ImageMatch(image, featureData);
  });
}

}  // namespace ridgel
