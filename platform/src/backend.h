// What each operating-system backend provides beside the classes of the public headers.
#pragma once

#include <cstdint>

namespace platform::backend {

uint64_t SystemNowMs();
void SystemSleepMs(uint32_t ms);

}  // namespace platform::backend
