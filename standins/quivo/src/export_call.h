// The frame of every exported function: the call's line in the log, and a wall that keeps any
// exception (only a failed allocation is possible) from unwinding into the host.
#pragma once

#include <string>
#include <type_traits>

#include "call_log.h"
#include "sim.h"

namespace quivo {

inline std::string FormatResult(int v) { return Format(v); }
inline std::string FormatResult(uint32_t v) { return Format(v); }
inline std::string FormatResult(void* v) { return Format(Ptr{v}); }
inline std::string FormatResult(wchar_t* v) { return Format(TextOf(v)); }

// Logs name(args), runs body, completes the line with the result and returns it; failure is
// returned when body throws.
template <typename R, typename Body, typename... A>
R Logged(const char* name, R failure, Body&& body, const A&... args) noexcept {
  try {
    CallLog& log = Sim::Instance().Log();
    const CallLog::Slot slot = log.Begin(CallText(name, args...));
    R result = body();
    log.End(slot, FormatResult(result));
    return result;
  } catch (...) {
    return failure;
  }
}

// The same for a call without a result.
template <typename Body, typename... A>
void LoggedVoid(const char* name, Body&& body, const A&... args) noexcept {
  try {
    Sim::Instance().Log().Begin(CallText(name, args...));
    body();
  } catch (...) {
  }
}

}  // namespace quivo
