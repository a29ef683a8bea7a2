// Calling conventions of the exported C functions.  On 32-bit Windows they decide who removes the
// arguments; elsewhere there is one convention and the macros are empty.
#pragma once

#if defined(_WIN32) && !defined(_WIN64)
#define PLATFORM_STDCALL __stdcall
#define PLATFORM_CDECL __cdecl
#else
#define PLATFORM_STDCALL
#define PLATFORM_CDECL
#endif
