// The calling thread's last error code, in the Windows numbering on every backend (on Windows it
// is the system's own; elsewhere a value per thread that only these calls touch).
#pragma once

#include <cstdint>

namespace platform {

constexpr uint32_t kErrorInvalidParameter = 87;

void SetLastSystemError(uint32_t code);
uint32_t LastSystemError();

}  // namespace platform
