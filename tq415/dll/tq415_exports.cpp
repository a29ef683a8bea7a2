// The exported operations: one line each around the core, which throws nothing.
#include "tq415.h"

#include <cstdint>

#include "tq415/commands.h"

extern "C" {

int PLATFORM_STDCALL TQ415_OpenRU(int* handle) { return tq415::OpenRU(reinterpret_cast<int32_t*>(handle)); }
int PLATFORM_STDCALL TQ415_CloseRU(int* handle) { return tq415::CloseRU(reinterpret_cast<int32_t*>(handle)); }
int PLATFORM_STDCALL TQ415_Reset(int h, int code, unsigned char* out) { return tq415::Reset(h, code, out); }
int PLATFORM_STDCALL TQ415_Led1Control(int h, int state) { return tq415::Led1Control(h, state); }
int PLATFORM_STDCALL TQ415_Led2Control(int h, int state) { return tq415::Led2Control(h, state); }
int PLATFORM_STDCALL TQ415_IcCardPowerOn(int h) { return tq415::IcCardPowerOn(h); }
int PLATFORM_STDCALL TQ415_IcCardPowerOff(int h) { return tq415::IcCardPowerOff(h); }
int PLATFORM_STDCALL TQ415_AutoTestICCard(int h, unsigned char* out) { return tq415::AutoTestICCard(h, out); }
int PLATFORM_STDCALL TQ415_ULDetectCard(int h) { return tq415::ULDetectCard(h); }
int PLATFORM_STDCALL TQ415_ULGetCardID(int h, unsigned char* out) { return tq415::ULGetCardID(h, out); }
int PLATFORM_STDCALL TQ415_ULReadBlock(int h, int page, unsigned char* out) { return tq415::ULReadBlock(h, page, out); }
int PLATFORM_STDCALL TQ415_ULWriteBlock(int h, int page, const unsigned char* data) { return tq415::ULWriteBlock(h, page, data); }
int PLATFORM_STDCALL TQ415_ULHalt(int h) { return tq415::ULHalt(h); }
int PLATFORM_STDCALL TQ415_S50DetectCard(int h) { return tq415::MifareDetectCard(h, false); }
int PLATFORM_STDCALL TQ415_S50GetCardID(int h, unsigned char* out) { return tq415::MifareGetCardID(h, false, out); }
int PLATFORM_STDCALL TQ415_S50LoadSecKey(int h, int p1, int p2, const unsigned char* key) { return tq415::MifareLoadSecKey(h, false, p1, p2, key); }
int PLATFORM_STDCALL TQ415_S50ReadBlock(int h, int sector, int block, unsigned char* out) { return tq415::MifareReadBlock(h, false, sector, block, out); }
int PLATFORM_STDCALL TQ415_S50WriteBlock(int h, int sector, int block, const unsigned char* data) { return tq415::MifareWriteBlock(h, false, sector, block, data); }
int PLATFORM_STDCALL TQ415_S50InitValue(int h, int sector, int block, const unsigned char* value) { return tq415::MifareInitValue(h, false, sector, block, value); }
int PLATFORM_STDCALL TQ415_S50Increment(int h, int sector, int block, const unsigned char* value) { return tq415::MifareIncrement(h, false, sector, block, value); }
int PLATFORM_STDCALL TQ415_S50Decrement(int h, int sector, int block, const unsigned char* value) { return tq415::MifareDecrement(h, false, sector, block, value); }
int PLATFORM_STDCALL TQ415_S50Halt(int h) { return tq415::MifareHalt(h, false); }
int PLATFORM_STDCALL TQ415_S70DetectCard(int h) { return tq415::MifareDetectCard(h, true); }
int PLATFORM_STDCALL TQ415_S70GetCardID(int h, unsigned char* out) { return tq415::MifareGetCardID(h, true, out); }
int PLATFORM_STDCALL TQ415_S70LoadSecKey(int h, int p1, int p2, const unsigned char* key) { return tq415::MifareLoadSecKey(h, true, p1, p2, key); }
int PLATFORM_STDCALL TQ415_S70ReadBlock(int h, int sector, int block, unsigned char* out) { return tq415::MifareReadBlock(h, true, sector, block, out); }
int PLATFORM_STDCALL TQ415_S70WriteBlock(int h, int sector, int block, const unsigned char* data) { return tq415::MifareWriteBlock(h, true, sector, block, data); }
int PLATFORM_STDCALL TQ415_S70InitValue(int h, int sector, int block, const unsigned char* value) { return tq415::MifareInitValue(h, true, sector, block, value); }
int PLATFORM_STDCALL TQ415_S70Increment(int h, int sector, int block, const unsigned char* value) { return tq415::MifareIncrement(h, true, sector, block, value); }
int PLATFORM_STDCALL TQ415_S70Decrement(int h, int sector, int block, const unsigned char* value) { return tq415::MifareDecrement(h, true, sector, block, value); }
int PLATFORM_STDCALL TQ415_S70Halt(int h) { return tq415::MifareHalt(h, true); }
int PLATFORM_STDCALL TQ415_TypeA_Activate(int h, unsigned char* out, int* outLen) { return tq415::TypeActivate(h, false, out, reinterpret_cast<int32_t*>(outLen)); }
int PLATFORM_STDCALL TQ415_TypeA_ReadATR(int h, unsigned char* out, int* outLen) { return tq415::TypeReadATR(h, false, out, reinterpret_cast<int32_t*>(outLen)); }
int PLATFORM_STDCALL TQ415_TypeA_PPSRequest(int h, const unsigned char* pps) { return tq415::TypePPSRequest(h, false, pps); }
int PLATFORM_STDCALL TQ415_TypeA_APDU(int h, int p, const unsigned char* in, int m, unsigned char* out, int* outLen) { return tq415::TypeAPDU(h, false, p, in, m, out, reinterpret_cast<int32_t*>(outLen)); }
int PLATFORM_STDCALL TQ415_TypeA_Deselect(int h) { return tq415::TypeDeselect(h, false); }
int PLATFORM_STDCALL TQ415_TypeA_Halt(int h) { return tq415::TypeHalt(h, false); }
int PLATFORM_STDCALL TQ415_TypeB_Activate(int h, unsigned char* out, int* outLen) { return tq415::TypeActivate(h, true, out, reinterpret_cast<int32_t*>(outLen)); }
int PLATFORM_STDCALL TQ415_TypeB_ReadATR(int h, unsigned char* out, int* outLen) { return tq415::TypeReadATR(h, true, out, reinterpret_cast<int32_t*>(outLen)); }
int PLATFORM_STDCALL TQ415_TypeB_PPSRequest(int h, const unsigned char* pps) { return tq415::TypePPSRequest(h, true, pps); }
int PLATFORM_STDCALL TQ415_TypeB_APDU(int h, int p, const unsigned char* in, int m, unsigned char* out, int* outLen) { return tq415::TypeAPDU(h, true, p, in, m, out, reinterpret_cast<int32_t*>(outLen)); }
int PLATFORM_STDCALL TQ415_TypeB_Deselect(int h) { return tq415::TypeDeselect(h, true); }
int PLATFORM_STDCALL TQ415_TypeB_Halt(int h) { return tq415::TypeHalt(h, true); }
int PLATFORM_STDCALL TQ415_2ndCardCode(int h, unsigned char* out) { return tq415::SecondCardCode(h, out); }
int PLATFORM_STDCALL TQ415_2ndCardUid(int h, unsigned char* out) { return tq415::SecondCardUid(h, out); }
int PLATFORM_STDCALL TQ415_2ndCardHalt(int h) { return tq415::SecondCardHalt(h); }
int PLATFORM_STDCALL TQ415_15693GetUid(int h, unsigned char* out) { return tq415::V15693GetUid(h, out); }
int PLATFORM_STDCALL TQ415_15693ReadData(int h, int mode, const unsigned char* uid, int first, int count, unsigned char* out, unsigned char* last) { return tq415::V15693ReadData(h, mode, uid, first, count, out, last); }
int PLATFORM_STDCALL TQ415_15693WriteData(int h, int mode, const unsigned char* uid, int first, int count, const unsigned char* data, int) { return tq415::V15693WriteData(h, mode, uid, first, count, data); }
int PLATFORM_STDCALL TQ415_15693ChooseCard(int h, int mode, const unsigned char* uid) { return tq415::V15693ChooseCard(h, mode, uid); }
int PLATFORM_STDCALL TQ415_15693GetMessage(int h, int mode, const unsigned char* uid, unsigned char* out) { return tq415::V15693GetMessage(h, mode, uid, out); }
int PLATFORM_STDCALL TQ415_15693ReadSafeBit(int h, int mode, const unsigned char* uid, int first, int count, unsigned char* last, unsigned char* out) { return tq415::V15693ReadSafeBit(h, mode, uid, first, count, last, out); }
int PLATFORM_STDCALL TQ415_15693WriteDSFID(int h, int mode, const unsigned char* uid, int dsfid) { return tq415::V15693WriteDSFID(h, mode, uid, dsfid); }
int PLATFORM_STDCALL TQ415_15693WriteAFI(int h, int mode, const unsigned char* uid, int afi) { return tq415::V15693WriteAFI(h, mode, uid, afi); }
int PLATFORM_STDCALL TQ415_15693LockBlock(int h, int mode, const unsigned char* uid, int block) { return tq415::V15693LockBlock(h, mode, uid, block); }
int PLATFORM_STDCALL TQ415_15693LockAFI(int h, int mode, const unsigned char* uid) { return tq415::V15693LockAFI(h, mode, uid); }
int PLATFORM_STDCALL TQ415_15693LockDSFID(int h, int mode, const unsigned char* uid) { return tq415::V15693LockDSFID(h, mode, uid); }
int PLATFORM_STDCALL TQ415_CpuCardColdReset(int h, unsigned char* first, unsigned char* atr, unsigned char* atrLen) { return tq415::CpuCardColdReset(h, first, atr, atrLen); }
int PLATFORM_STDCALL TQ415_CpuCardPowerOff(int h) { return tq415::CpuCardPowerOff(h); }
int PLATFORM_STDCALL TQ415_CpuCardWarmReset(int h, int mode, unsigned char* first, unsigned char* atr, unsigned char* atrLen) { return tq415::CpuCardWarmReset(h, mode, first, atr, atrLen); }
int PLATFORM_STDCALL TQ415_CPUT0APDU(int h, int m, const unsigned char* in, unsigned char* out, int* outLen) { return tq415::ContactApdu(h, false, false, m, in, out, reinterpret_cast<int32_t*>(outLen)); }
int PLATFORM_STDCALL TQ415_CPUT1APDU(int h, int m, const unsigned char* in, unsigned char* out, int* outLen) { return tq415::ContactApdu(h, false, true, m, in, out, reinterpret_cast<int32_t*>(outLen)); }
int PLATFORM_STDCALL TQ415_SimColdReset(int h, unsigned char* first, unsigned char* atr, int* atrLen) { return tq415::SimColdReset(h, first, atr, reinterpret_cast<int32_t*>(atrLen)); }
int PLATFORM_STDCALL TQ415_SimCardPowerOff(int h) { return tq415::SimCardPowerOff(h); }
int PLATFORM_STDCALL TQ415_SimWarmReset(int h, int mode, unsigned char* first, unsigned char* atr, int* atrLen) { return tq415::SimWarmReset(h, mode, first, atr, reinterpret_cast<int32_t*>(atrLen)); }
int PLATFORM_STDCALL TQ415_SimT0APDU(int h, int m, const unsigned char* in, unsigned char* out, int* outLen) { return tq415::ContactApdu(h, true, false, m, in, out, reinterpret_cast<int32_t*>(outLen)); }
int PLATFORM_STDCALL TQ415_SimT1APDU(int h, int m, const unsigned char* in, unsigned char* out, int* outLen) { return tq415::ContactApdu(h, true, true, m, in, out, reinterpret_cast<int32_t*>(outLen)); }
int PLATFORM_STDCALL TQ415_SimSelect(int h, int slot) { return tq415::SimSelect(h, slot); }
int PLATFORM_STDCALL TQ415_SLE4442Reset(int h) { return tq415::Sle4442Reset(h); }
int PLATFORM_STDCALL TQ415_SLE4442VerifyPWD(int h, const unsigned char* code) { return tq415::Sle4442VerifyCode(h, code); }
int PLATFORM_STDCALL TQ415_SLE4442Read(int h, int address, int len, unsigned char* out) { return tq415::Sle4442Read(h, address, len, out); }
int PLATFORM_STDCALL TQ415_SLE4442ReadProtectBit(int h, unsigned char* out) { return tq415::Sle4442ReadProtectBits(h, out); }
int PLATFORM_STDCALL TQ415_SLE4442ReadSafety(int h, unsigned char* out) { return tq415::Sle4442ReadSecurity(h, out); }
int PLATFORM_STDCALL TQ415_SLE4442Write(int h, int address, int len, const unsigned char* data) { return tq415::Sle4442Write(h, address, len, data); }
int PLATFORM_STDCALL TQ415_SLE4442WriteProtectBit(int h, int address, int len, const unsigned char* data) { return tq415::Sle4442WriteProtectBits(h, address, len, data); }
int PLATFORM_STDCALL TQ415_SLE4442ChangePWD(int h, const unsigned char* code) { return tq415::Sle4442ChangeCode(h, code); }
int PLATFORM_STDCALL TQ415_AT24CXXRead(int h, int type, int address, int len, unsigned char* out) { return tq415::At24Read(h, type, address, len, out); }
int PLATFORM_STDCALL TQ415_AT24CXXWrite(int h, int type, int address, int len, const unsigned char* data) { return tq415::At24Write(h, type, address, len, data); }
int PLATFORM_STDCALL TQ415_AT45DB041Reset(int h) { return tq415::At45Reset(h); }
int PLATFORM_STDCALL TQ415_AT45DB041Read(int h, int page, unsigned char* out) { return tq415::At45Read(h, page, out); }
int PLATFORM_STDCALL TQ415_AT45DB041Write(int h, int page, const unsigned char* data) { return tq415::At45Write(h, page, data); }
int PLATFORM_STDCALL TQ415_Sle4428Reset(int h) { return tq415::Sle4428Reset(h); }
int PLATFORM_STDCALL TQ415_Sle4428VerifyPWD(int h, const unsigned char* code) { return tq415::Sle4428VerifyCode(h, code); }
int PLATFORM_STDCALL TQ415_Sle4428Read(int h, int address, int len, unsigned char* out) { return tq415::Sle4428Read(h, address, len, out); }
int PLATFORM_STDCALL TQ415_Sle4428ReadProtectBit(int h, int address, int len, unsigned char* out) { return tq415::Sle4428ReadProtectBits(h, address, len, out); }
int PLATFORM_STDCALL TQ415_Sle4428Write(int h, int address, int len, const unsigned char* data) { return tq415::Sle4428Write(h, address, len, data); }
int PLATFORM_STDCALL TQ415_Sle4428WriteP(int h, int address, int len, const unsigned char* data) { return tq415::Sle4428WriteProtected(h, address, len, data); }
int PLATFORM_STDCALL TQ415_Sle4428ChangePWD(int h, const unsigned char* code) { return tq415::Sle4428ChangeCode(h, code); }

int PLATFORM_STDCALL TQ415_AT88SC102Reset(int h) { return tq415::At88sc102Reset(h); }
int PLATFORM_STDCALL TQ415_AT88SC102VerifyPWD(int h, const unsigned char* code) { return tq415::At88sc102VerifyCode(h, code); }
int PLATFORM_STDCALL TQ415_AT88SC102Read(int h, int address, int len, unsigned char* out) { return tq415::At88sc102Read(h, address, len, out); }
int PLATFORM_STDCALL TQ415_AT88SC102Security1Erasure(int h, int p1, int p2) { return tq415::At88sc102Security1Erasure(h, p1, p2); }
int PLATFORM_STDCALL TQ415_AT88SC102Security2ErasureApp1(int h, const unsigned char* key) { return tq415::At88sc102Security2ErasureApp1(h, key); }
int PLATFORM_STDCALL TQ415_AT88SC102Security2ErasureApp2(int h, int p, const unsigned char* key) { return tq415::At88sc102Security2ErasureApp2(h, p, key); }
int PLATFORM_STDCALL TQ415_AT88SC102Write(int h, int address, int len, const unsigned char* data) { return tq415::At88sc102Write(h, address, len, data); }
int PLATFORM_STDCALL TQ415_AT88SC102WritePWD(int h, int zone, const unsigned char* code) { return tq415::At88sc102WriteCode(h, zone, code); }
int PLATFORM_STDCALL TQ415_AT88SC102SetMode(int h, int mode) { return tq415::At88sc102SetMode(h, mode); }
int PLATFORM_STDCALL TQ415_AT88SC102DisableEC2(int h) { return tq415::At88sc102DisableEC2(h); }
int PLATFORM_STDCALL TQ415_AT88SC1604Reset(int h) { return tq415::At88sc1604Reset(h); }
int PLATFORM_STDCALL TQ415_AT88SC1604VerifyPWD(int h, int zone, const unsigned char* code) { return tq415::At88sc1604VerifyCode(h, zone, code); }
int PLATFORM_STDCALL TQ415_AT88SC1604Read(int h, int address, int len, unsigned char* out) { return tq415::At88sc1604Read(h, address, len, out); }
int PLATFORM_STDCALL TQ415_AT88SC1604Erasure(int h, int address, int len) { return tq415::At88sc1604Erase(h, address, len); }
int PLATFORM_STDCALL TQ415_AT88SC1604Write(int h, int address, int len, const unsigned char* data) { return tq415::At88sc1604Write(h, address, len, data); }
int PLATFORM_STDCALL TQ415_AT88SC1604WritePWD(int h, int zone, const unsigned char* code) { return tq415::At88sc1604WriteCode(h, zone, code); }
int PLATFORM_STDCALL TQ415_AT88SC1604Personalization(int h, int p) { return tq415::At88sc1604Personalize(h, p); }
int PLATFORM_STDCALL TQ415_AT88SC1608Reset(int h) { return tq415::At88sc1608Reset(h); }
int PLATFORM_STDCALL TQ415_AT88SC1608VerifyPWD(int h, int p, const unsigned char* code) { return tq415::At88sc1608VerifyCode(h, p, code); }
int PLATFORM_STDCALL TQ415_AT88SC1608Read(int h, int zone, int address, int len, unsigned char* out) { return tq415::At88sc1608Read(h, zone, address, len, out); }
int PLATFORM_STDCALL TQ415_AT88SC1608Write(int h, int zone, int address, int len, const unsigned char* data) { return tq415::At88sc1608Write(h, zone, address, len, data); }
int PLATFORM_STDCALL TQ415_AT88SC1608ReadFUSE(int h, unsigned char* f1, unsigned char* f2, unsigned char* f3) { return tq415::At88sc1608ReadFuses(h, f1, f2, f3); }
int PLATFORM_STDCALL TQ415_AT88SC1608WriteFUSE(int h) { return tq415::At88sc1608WriteFuses(h); }
int PLATFORM_STDCALL TQ415_AT88SC1608InitAuth(int h, const unsigned char* q) { return tq415::At88sc1608InitAuth(h, q); }
int PLATFORM_STDCALL TQ415_AT88SC1608VerifyAuth(int h, const unsigned char* q) { return tq415::At88sc1608VerifyAuth(h, q); }
int PLATFORM_STDCALL TQ415_AT88SC1608WritePWD(int h, int p, const unsigned char* code) { return tq415::At88sc1608WriteCode(h, p, code); }

}  // extern "C"
