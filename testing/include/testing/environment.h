// Sets (or removes, with nullopt) an environment variable for the lifetime of the object and puts
// the earlier value back afterwards.
#pragma once

#include <optional>
#include <string>

#include "platform/environment.h"

namespace testing_support {

class ScopedEnvironmentValue {
 public:
  ScopedEnvironmentValue(std::wstring name, const std::optional<std::wstring>& value)
      : name_(std::move(name)), previous_(platform::GetEnvironmentValue(name_)) {
    platform::SetEnvironmentValue(name_, value);
  }
  ~ScopedEnvironmentValue() { platform::SetEnvironmentValue(name_, previous_); }
  ScopedEnvironmentValue(const ScopedEnvironmentValue&) = delete;
  ScopedEnvironmentValue& operator=(const ScopedEnvironmentValue&) = delete;

 private:
  std::wstring name_;
  std::optional<std::wstring> previous_;
};

}  // namespace testing_support
