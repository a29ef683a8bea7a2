// The load and unload hooks of a shared library.  PLATFORM_LIBRARY_MAIN(attach, detach) names two
// functions `bool attach()` and `void detach()`: attach runs when the library is loaded into the
// process, detach when it is unloaded.  On Windows a false attach makes the load fail; a Linux
// loader has no such answer, so there a failed attach only leaves the library without its state.
#pragma once

#if defined(_WIN32)
// DllMain with the fundamental types its Windows types stand for, so no system header is needed here.
#define PLATFORM_LIBRARY_MAIN(attach, detach)                                                   \
  extern "C" int __stdcall DllMain(void*, unsigned long reason, void*) {                        \
    if (reason == 1 /* process attach */) return (attach)() ? 1 : 0;                           \
    if (reason == 0 /* process detach */) (detach)();                                          \
    return 1;                                                                                  \
  }
#else
#define PLATFORM_LIBRARY_MAIN(attach, detach)                                                   \
  __attribute__((constructor)) static void PlatformLibraryAttach() { (void)(attach)(); }       \
  __attribute__((destructor)) static void PlatformLibraryDetach() { (detach)(); }
#endif
