// The exported operations: one line each around the core, which throws nothing.
#include "stripex.h"

#include "stripex/commands.h"

extern "C" {

unsigned char PLATFORM_STDCALL getVersion(unsigned char* version) { return stripex::GetVersion(version); }
unsigned char PLATFORM_STDCALL getData(unsigned char* data) { return stripex::GetData(data); }
unsigned char PLATFORM_STDCALL write3DESKey(const unsigned char* prefix, const unsigned char* key) {
  return stripex::Write3DesKey(prefix, key);
}
unsigned char PLATFORM_STDCALL redLedOn(void) { return stripex::RedLedOn(); }
unsigned char PLATFORM_STDCALL redLedOff(void) { return stripex::RedLedOff(); }
unsigned char PLATFORM_STDCALL turnBeepOn(int) { return stripex::TurnBeepOn(); }
unsigned char PLATFORM_STDCALL turnBeepOff(void) { return stripex::TurnBeepOff(); }
unsigned char PLATFORM_STDCALL setOutputOn(void) { return stripex::SetOutputOn(); }
unsigned char PLATFORM_STDCALL setOutputOff(void) { return stripex::SetOutputOff(); }
unsigned char PLATFORM_STDCALL writeDUKPTKey(const unsigned char* key, const unsigned char* ksn) {
  return stripex::WriteDukptKey(key, ksn);
}
unsigned char PLATFORM_STDCALL getDukptData(unsigned char* data) { return stripex::GetDukptData(data); }
unsigned char PLATFORM_STDCALL getDukpt_HSMData(unsigned char* data) { return stripex::GetDukptHsmData(data); }
unsigned char PLATFORM_STDCALL setWorkMode(int mode) { return stripex::SetWorkMode(mode); }
unsigned char PLATFORM_STDCALL setLock(void) { return stripex::SetLock(); }
unsigned char PLATFORM_STDCALL setUnLock(const unsigned char* code) { return stripex::SetUnlock(code); }
unsigned char PLATFORM_STDCALL setMaxSpeed(void) { return stripex::SetMaxSpeed(); }
unsigned char PLATFORM_STDCALL getPlainData(unsigned char* data) { return stripex::GetPlainData(data); }

}  // extern "C"
