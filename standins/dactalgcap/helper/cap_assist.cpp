#include "cap_assist.h"

extern "C" int PLATFORM_STDCALL CapAssist_Ready(void) { return 1; }
