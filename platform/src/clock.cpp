/*
 * Sends time reads and sleeps to the clock last given to SetClock, or to the system backend while
 * that is null.
 */
#include "platform/clock.h"

#include "backend.h"

namespace platform {
namespace {
std::atomic<Clock*> g_clock{nullptr};
}

uint64_t NowMs() {
  Clock* c = g_clock.load();
  return c ? c->NowMs() : backend::SystemNowMs();
}

void SleepMs(uint32_t ms) {
  Clock* c = g_clock.load();
  if (c)
    c->SleepMs(ms);
  else
    backend::SystemSleepMs(ms);
}

Clock* SetClock(Clock* clock) { return g_clock.exchange(clock); }

}  // namespace platform
