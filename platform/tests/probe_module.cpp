// A tiny shared library for the dynamic-loading tests: one exported function and its address.
#include "platform/callconv.h"

extern "C" int PLATFORM_STDCALL ProbeAdd(int a, int b) { return a + b; }
extern "C" const void* PLATFORM_STDCALL ProbeAddress() { return reinterpret_cast<const void*>(&ProbeAdd); }
