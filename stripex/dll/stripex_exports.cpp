// The exported operations: one line each around the core.  The core's allocations can throw;
// nothing may leave a stdcall export, so each one catches at its frame and refuses the call.
#include "stripex.h"

#include "stripex/commands.h"

extern "C" {

unsigned char PLATFORM_STDCALL getVersion(unsigned char* version) try { return stripex::GetVersion(version); } catch (...) { return STRIPEX_REFUSED; }
unsigned char PLATFORM_STDCALL getData(unsigned char* data) try { return stripex::GetData(data); } catch (...) { return STRIPEX_REFUSED; }
unsigned char PLATFORM_STDCALL write3DESKey(const unsigned char* prefix, const unsigned char* key) try {
  return stripex::Write3DesKey(prefix, key);
} catch (...) {
  return STRIPEX_REFUSED;
}
unsigned char PLATFORM_STDCALL redLedOn(void) try { return stripex::RedLedOn(); } catch (...) { return STRIPEX_REFUSED; }
unsigned char PLATFORM_STDCALL redLedOff(void) try { return stripex::RedLedOff(); } catch (...) { return STRIPEX_REFUSED; }
unsigned char PLATFORM_STDCALL turnBeepOn(int) try { return stripex::TurnBeepOn(); } catch (...) { return STRIPEX_REFUSED; }
unsigned char PLATFORM_STDCALL turnBeepOff(void) try { return stripex::TurnBeepOff(); } catch (...) { return STRIPEX_REFUSED; }
unsigned char PLATFORM_STDCALL setOutputOn(void) try { return stripex::SetOutputOn(); } catch (...) { return STRIPEX_REFUSED; }
unsigned char PLATFORM_STDCALL setOutputOff(void) try { return stripex::SetOutputOff(); } catch (...) { return STRIPEX_REFUSED; }
unsigned char PLATFORM_STDCALL writeDUKPTKey(const unsigned char* key, const unsigned char* ksn) try {
  return stripex::WriteDukptKey(key, ksn);
} catch (...) {
  return STRIPEX_REFUSED;
}
unsigned char PLATFORM_STDCALL getDukptData(unsigned char* data) try { return stripex::GetDukptData(data); } catch (...) { return STRIPEX_REFUSED; }
unsigned char PLATFORM_STDCALL getDukpt_HSMData(unsigned char* data) try { return stripex::GetDukptHsmData(data); } catch (...) { return STRIPEX_REFUSED; }
unsigned char PLATFORM_STDCALL setWorkMode(int mode) try { return stripex::SetWorkMode(mode); } catch (...) { return STRIPEX_REFUSED; }
unsigned char PLATFORM_STDCALL setLock(void) try { return stripex::SetLock(); } catch (...) { return STRIPEX_REFUSED; }
unsigned char PLATFORM_STDCALL setUnLock(const unsigned char* code) try { return stripex::SetUnlock(code); } catch (...) { return STRIPEX_REFUSED; }
unsigned char PLATFORM_STDCALL setMaxSpeed(void) try { return stripex::SetMaxSpeed(); } catch (...) { return STRIPEX_REFUSED; }
unsigned char PLATFORM_STDCALL getPlainData(unsigned char* data) try { return stripex::GetPlainData(data); } catch (...) { return STRIPEX_REFUSED; }

}  // extern "C"
