// The exported operations: one line each around the core.  The core's allocations can throw;
// nothing may leave a stdcall export, so each one catches at its frame and refuses the call.
#include "tq415.h"

#include <cstdint>

#include "tq415/commands.h"

extern "C" {

int PLATFORM_STDCALL TQ415_OpenRU(int* handle) try { return tq415::OpenRU(reinterpret_cast<int32_t*>(handle)); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_CloseRU(int* handle) try { return tq415::CloseRU(reinterpret_cast<int32_t*>(handle)); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_Reset(int h, int code, unsigned char* out) try { return tq415::Reset(h, code, out); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_Led1Control(int h, int state) try { return tq415::Led1Control(h, state); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_Led2Control(int h, int state) try { return tq415::Led2Control(h, state); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_IcCardPowerOn(int h) try { return tq415::IcCardPowerOn(h); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_IcCardPowerOff(int h) try { return tq415::IcCardPowerOff(h); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_AutoTestICCard(int h, unsigned char* out) try { return tq415::AutoTestICCard(h, out); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_ULDetectCard(int h) try { return tq415::ULDetectCard(h); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_ULGetCardID(int h, unsigned char* out) try { return tq415::ULGetCardID(h, out); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_ULReadBlock(int h, int page, unsigned char* out) try { return tq415::ULReadBlock(h, page, out); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_ULWriteBlock(int h, int page, const unsigned char* data) try { return tq415::ULWriteBlock(h, page, data); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_ULHalt(int h) try { return tq415::ULHalt(h); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_S50DetectCard(int h) try { return tq415::MifareDetectCard(h, false); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_S50GetCardID(int h, unsigned char* out) try { return tq415::MifareGetCardID(h, false, out); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_S50LoadSecKey(int h, int p1, int p2, const unsigned char* key) try { return tq415::MifareLoadSecKey(h, false, p1, p2, key); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_S50ReadBlock(int h, int sector, int block, unsigned char* out) try { return tq415::MifareReadBlock(h, false, sector, block, out); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_S50WriteBlock(int h, int sector, int block, const unsigned char* data) try { return tq415::MifareWriteBlock(h, false, sector, block, data); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_S50InitValue(int h, int sector, int block, const unsigned char* value) try { return tq415::MifareInitValue(h, false, sector, block, value); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_S50Increment(int h, int sector, int block, const unsigned char* value) try { return tq415::MifareIncrement(h, false, sector, block, value); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_S50Decrement(int h, int sector, int block, const unsigned char* value) try { return tq415::MifareDecrement(h, false, sector, block, value); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_S50Halt(int h) try { return tq415::MifareHalt(h, false); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_S70DetectCard(int h) try { return tq415::MifareDetectCard(h, true); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_S70GetCardID(int h, unsigned char* out) try { return tq415::MifareGetCardID(h, true, out); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_S70LoadSecKey(int h, int p1, int p2, const unsigned char* key) try { return tq415::MifareLoadSecKey(h, true, p1, p2, key); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_S70ReadBlock(int h, int sector, int block, unsigned char* out) try { return tq415::MifareReadBlock(h, true, sector, block, out); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_S70WriteBlock(int h, int sector, int block, const unsigned char* data) try { return tq415::MifareWriteBlock(h, true, sector, block, data); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_S70InitValue(int h, int sector, int block, const unsigned char* value) try { return tq415::MifareInitValue(h, true, sector, block, value); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_S70Increment(int h, int sector, int block, const unsigned char* value) try { return tq415::MifareIncrement(h, true, sector, block, value); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_S70Decrement(int h, int sector, int block, const unsigned char* value) try { return tq415::MifareDecrement(h, true, sector, block, value); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_S70Halt(int h) try { return tq415::MifareHalt(h, true); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_TypeA_Activate(int h, unsigned char* out, int* outLen) try { return tq415::TypeActivate(h, false, out, reinterpret_cast<int32_t*>(outLen)); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_TypeA_ReadATR(int h, unsigned char* out, int* outLen) try { return tq415::TypeReadATR(h, false, out, reinterpret_cast<int32_t*>(outLen)); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_TypeA_PPSRequest(int h, const unsigned char* pps) try { return tq415::TypePPSRequest(h, false, pps); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_TypeA_APDU(int h, int p, const unsigned char* in, int m, unsigned char* out, int* outLen) try { return tq415::TypeAPDU(h, false, p, in, m, out, reinterpret_cast<int32_t*>(outLen)); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_TypeA_Deselect(int h) try { return tq415::TypeDeselect(h, false); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_TypeA_Halt(int h) try { return tq415::TypeHalt(h, false); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_TypeB_Activate(int h, unsigned char* out, int* outLen) try { return tq415::TypeActivate(h, true, out, reinterpret_cast<int32_t*>(outLen)); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_TypeB_ReadATR(int h, unsigned char* out, int* outLen) try { return tq415::TypeReadATR(h, true, out, reinterpret_cast<int32_t*>(outLen)); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_TypeB_PPSRequest(int h, const unsigned char* pps) try { return tq415::TypePPSRequest(h, true, pps); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_TypeB_APDU(int h, int p, const unsigned char* in, int m, unsigned char* out, int* outLen) try { return tq415::TypeAPDU(h, true, p, in, m, out, reinterpret_cast<int32_t*>(outLen)); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_TypeB_Deselect(int h) try { return tq415::TypeDeselect(h, true); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_TypeB_Halt(int h) try { return tq415::TypeHalt(h, true); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_2ndCardCode(int h, unsigned char* out) try { return tq415::SecondCardCode(h, out); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_2ndCardUid(int h, unsigned char* out) try { return tq415::SecondCardUid(h, out); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_2ndCardHalt(int h) try { return tq415::SecondCardHalt(h); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_15693GetUid(int h, unsigned char* out) try { return tq415::V15693GetUid(h, out); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_15693ReadData(int h, int mode, const unsigned char* uid, int first, int count, unsigned char* out, unsigned char* last) try { return tq415::V15693ReadData(h, mode, uid, first, count, out, last); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_15693WriteData(int h, int mode, const unsigned char* uid, int first, int count, const unsigned char* data, int) try { return tq415::V15693WriteData(h, mode, uid, first, count, data); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_15693ChooseCard(int h, int mode, const unsigned char* uid) try { return tq415::V15693ChooseCard(h, mode, uid); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_15693GetMessage(int h, int mode, const unsigned char* uid, unsigned char* out) try { return tq415::V15693GetMessage(h, mode, uid, out); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_15693ReadSafeBit(int h, int mode, const unsigned char* uid, int first, int count, unsigned char* last, unsigned char* out) try { return tq415::V15693ReadSafeBit(h, mode, uid, first, count, last, out); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_15693WriteDSFID(int h, int mode, const unsigned char* uid, int dsfid) try { return tq415::V15693WriteDSFID(h, mode, uid, dsfid); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_15693WriteAFI(int h, int mode, const unsigned char* uid, int afi) try { return tq415::V15693WriteAFI(h, mode, uid, afi); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_15693LockBlock(int h, int mode, const unsigned char* uid, int block) try { return tq415::V15693LockBlock(h, mode, uid, block); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_15693LockAFI(int h, int mode, const unsigned char* uid) try { return tq415::V15693LockAFI(h, mode, uid); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_15693LockDSFID(int h, int mode, const unsigned char* uid) try { return tq415::V15693LockDSFID(h, mode, uid); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_CpuCardColdReset(int h, unsigned char* first, unsigned char* atr, unsigned char* atrLen) try { return tq415::CpuCardColdReset(h, first, atr, atrLen); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_CpuCardPowerOff(int h) try { return tq415::CpuCardPowerOff(h); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_CpuCardWarmReset(int h, int mode, unsigned char* first, unsigned char* atr, unsigned char* atrLen) try { return tq415::CpuCardWarmReset(h, mode, first, atr, atrLen); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_CPUT0APDU(int h, int m, const unsigned char* in, unsigned char* out, int* outLen) try { return tq415::ContactApdu(h, false, false, m, in, out, reinterpret_cast<int32_t*>(outLen)); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_CPUT1APDU(int h, int m, const unsigned char* in, unsigned char* out, int* outLen) try { return tq415::ContactApdu(h, false, true, m, in, out, reinterpret_cast<int32_t*>(outLen)); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_SimColdReset(int h, unsigned char* first, unsigned char* atr, int* atrLen) try { return tq415::SimColdReset(h, first, atr, reinterpret_cast<int32_t*>(atrLen)); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_SimCardPowerOff(int h) try { return tq415::SimCardPowerOff(h); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_SimWarmReset(int h, int mode, unsigned char* first, unsigned char* atr, int* atrLen) try { return tq415::SimWarmReset(h, mode, first, atr, reinterpret_cast<int32_t*>(atrLen)); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_SimT0APDU(int h, int m, const unsigned char* in, unsigned char* out, int* outLen) try { return tq415::ContactApdu(h, true, false, m, in, out, reinterpret_cast<int32_t*>(outLen)); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_SimT1APDU(int h, int m, const unsigned char* in, unsigned char* out, int* outLen) try { return tq415::ContactApdu(h, true, true, m, in, out, reinterpret_cast<int32_t*>(outLen)); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_SimSelect(int h, int slot) try { return tq415::SimSelect(h, slot); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_SLE4442Reset(int h) try { return tq415::Sle4442Reset(h); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_SLE4442VerifyPWD(int h, const unsigned char* code) try { return tq415::Sle4442VerifyCode(h, code); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_SLE4442Read(int h, int address, int len, unsigned char* out) try { return tq415::Sle4442Read(h, address, len, out); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_SLE4442ReadProtectBit(int h, unsigned char* out) try { return tq415::Sle4442ReadProtectBits(h, out); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_SLE4442ReadSafety(int h, unsigned char* out) try { return tq415::Sle4442ReadSecurity(h, out); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_SLE4442Write(int h, int address, int len, const unsigned char* data) try { return tq415::Sle4442Write(h, address, len, data); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_SLE4442WriteProtectBit(int h, int address, int len, const unsigned char* data) try { return tq415::Sle4442WriteProtectBits(h, address, len, data); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_SLE4442ChangePWD(int h, const unsigned char* code) try { return tq415::Sle4442ChangeCode(h, code); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_AT24CXXRead(int h, int type, int address, int len, unsigned char* out) try { return tq415::At24Read(h, type, address, len, out); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_AT24CXXWrite(int h, int type, int address, int len, const unsigned char* data) try { return tq415::At24Write(h, type, address, len, data); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_AT45DB041Reset(int h) try { return tq415::At45Reset(h); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_AT45DB041Read(int h, int page, unsigned char* out) try { return tq415::At45Read(h, page, out); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_AT45DB041Write(int h, int page, const unsigned char* data) try { return tq415::At45Write(h, page, data); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_Sle4428Reset(int h) try { return tq415::Sle4428Reset(h); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_Sle4428VerifyPWD(int h, const unsigned char* code) try { return tq415::Sle4428VerifyCode(h, code); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_Sle4428Read(int h, int address, int len, unsigned char* out) try { return tq415::Sle4428Read(h, address, len, out); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_Sle4428ReadProtectBit(int h, int address, int len, unsigned char* out) try { return tq415::Sle4428ReadProtectBits(h, address, len, out); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_Sle4428Write(int h, int address, int len, const unsigned char* data) try { return tq415::Sle4428Write(h, address, len, data); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_Sle4428WriteP(int h, int address, int len, const unsigned char* data) try { return tq415::Sle4428WriteProtected(h, address, len, data); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_Sle4428ChangePWD(int h, const unsigned char* code) try { return tq415::Sle4428ChangeCode(h, code); } catch (...) { return TQ415_REFUSED; }

int PLATFORM_STDCALL TQ415_AT88SC102Reset(int h) try { return tq415::At88sc102Reset(h); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_AT88SC102VerifyPWD(int h, const unsigned char* code) try { return tq415::At88sc102VerifyCode(h, code); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_AT88SC102Read(int h, int address, int len, unsigned char* out) try { return tq415::At88sc102Read(h, address, len, out); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_AT88SC102Security1Erasure(int h, int p1, int p2) try { return tq415::At88sc102Security1Erasure(h, p1, p2); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_AT88SC102Security2ErasureApp1(int h, const unsigned char* key) try { return tq415::At88sc102Security2ErasureApp1(h, key); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_AT88SC102Security2ErasureApp2(int h, int p, const unsigned char* key) try { return tq415::At88sc102Security2ErasureApp2(h, p, key); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_AT88SC102Write(int h, int address, int len, const unsigned char* data) try { return tq415::At88sc102Write(h, address, len, data); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_AT88SC102WritePWD(int h, int zone, const unsigned char* code) try { return tq415::At88sc102WriteCode(h, zone, code); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_AT88SC102SetMode(int h, int mode) try { return tq415::At88sc102SetMode(h, mode); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_AT88SC102DisableEC2(int h) try { return tq415::At88sc102DisableEC2(h); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_AT88SC1604Reset(int h) try { return tq415::At88sc1604Reset(h); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_AT88SC1604VerifyPWD(int h, int zone, const unsigned char* code) try { return tq415::At88sc1604VerifyCode(h, zone, code); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_AT88SC1604Read(int h, int address, int len, unsigned char* out) try { return tq415::At88sc1604Read(h, address, len, out); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_AT88SC1604Erasure(int h, int address, int len) try { return tq415::At88sc1604Erase(h, address, len); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_AT88SC1604Write(int h, int address, int len, const unsigned char* data) try { return tq415::At88sc1604Write(h, address, len, data); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_AT88SC1604WritePWD(int h, int zone, const unsigned char* code) try { return tq415::At88sc1604WriteCode(h, zone, code); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_AT88SC1604Personalization(int h, int p) try { return tq415::At88sc1604Personalize(h, p); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_AT88SC1608Reset(int h) try { return tq415::At88sc1608Reset(h); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_AT88SC1608VerifyPWD(int h, int p, const unsigned char* code) try { return tq415::At88sc1608VerifyCode(h, p, code); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_AT88SC1608Read(int h, int zone, int address, int len, unsigned char* out) try { return tq415::At88sc1608Read(h, zone, address, len, out); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_AT88SC1608Write(int h, int zone, int address, int len, const unsigned char* data) try { return tq415::At88sc1608Write(h, zone, address, len, data); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_AT88SC1608ReadFUSE(int h, unsigned char* f1, unsigned char* f2, unsigned char* f3) try { return tq415::At88sc1608ReadFuses(h, f1, f2, f3); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_AT88SC1608WriteFUSE(int h) try { return tq415::At88sc1608WriteFuses(h); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_AT88SC1608InitAuth(int h, const unsigned char* q) try { return tq415::At88sc1608InitAuth(h, q); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_AT88SC1608VerifyAuth(int h, const unsigned char* q) try { return tq415::At88sc1608VerifyAuth(h, q); } catch (...) { return TQ415_REFUSED; }
int PLATFORM_STDCALL TQ415_AT88SC1608WritePWD(int h, int p, const unsigned char* code) try { return tq415::At88sc1608WriteCode(h, p, code); } catch (...) { return TQ415_REFUSED; }

}  // extern "C"
