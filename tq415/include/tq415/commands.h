// The reader's command operations.  Each is one row of the command table: class byte, command
// byte, the parameters its arguments give, the way its answer is handed back and the check of its
// arguments.  Every one returns a card reader result code and leaves its outputs untouched on
// failure.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tq415 {

// A request frame is built in a buffer of this size: an APDU longer than the frame can carry is
// refused before any I/O (1014 bytes for Type A and B, 1015 for the contact cards).
constexpr size_t kRequestBytes = 1024;

// The absolute block of a Mifare card; false for an S70 sector or block outside the card.
uint8_t S50Block(int sector, int block);
bool S70Block(int sector, int block, uint8_t* absolute);

// The caller's handle variable: -107 when it is not -1 (nothing opened); 0 with the reader open
// in it or, none found, still -1.  Closing: 0, or -104 with the reader still open under the
// variable.  A null variable is refused with -1.
int OpenRU(int32_t* handle);
int CloseRU(int32_t* handle);

// Reader control.
int Reset(int32_t h, int code, uint8_t* out);
int Led1Control(int32_t h, int state);
int Led2Control(int32_t h, int state);
int IcCardPowerOn(int32_t h);
int IcCardPowerOff(int32_t h);
// The self-test's byte; an answer without it gives -102 and leaves out as it was.
int AutoTestICCard(int32_t h, uint8_t* out);

// Mifare UltraLight.
int ULDetectCard(int32_t h);
int ULGetCardID(int32_t h, uint8_t* out);
int ULReadBlock(int32_t h, int page, uint8_t* out);
int ULWriteBlock(int32_t h, int page, const uint8_t* data);
int ULHalt(int32_t h);

// Mifare S50 (s70 false) and S70 (s70 true): the same nine commands.
int MifareDetectCard(int32_t h, bool s70);
int MifareGetCardID(int32_t h, bool s70, uint8_t* out);
int MifareLoadSecKey(int32_t h, bool s70, int p1, int p2, const uint8_t* key);
int MifareReadBlock(int32_t h, bool s70, int sector, int block, uint8_t* out);
int MifareWriteBlock(int32_t h, bool s70, int sector, int block, const uint8_t* data);
int MifareInitValue(int32_t h, bool s70, int sector, int block, const uint8_t* value);
int MifareIncrement(int32_t h, bool s70, int sector, int block, const uint8_t* value);
int MifareDecrement(int32_t h, bool s70, int sector, int block, const uint8_t* value);
int MifareHalt(int32_t h, bool s70);

// ISO 14443 Type A (typeB false) and Type B (typeB true).
int TypeActivate(int32_t h, bool typeB, uint8_t* out, int32_t* outLen);
int TypeReadATR(int32_t h, bool typeB, uint8_t* out, int32_t* outLen);
int TypePPSRequest(int32_t h, bool typeB, const uint8_t* pps);
int TypeAPDU(int32_t h, bool typeB, int p, const uint8_t* in, int m, uint8_t* out, int32_t* outLen);
int TypeDeselect(int32_t h, bool typeB);
int TypeHalt(int32_t h, bool typeB);
// The second-generation ID card.
int SecondCardCode(int32_t h, uint8_t* out);
int SecondCardUid(int32_t h, uint8_t* out);
int SecondCardHalt(int32_t h);

// ISO 15693.
int V15693GetUid(int32_t h, uint8_t* out);
int V15693ReadData(int32_t h, int mode, const uint8_t* uid, int first, int count, uint8_t* out, uint8_t* last);
int V15693WriteData(int32_t h, int mode, const uint8_t* uid, int first, int count, const uint8_t* data);
int V15693ChooseCard(int32_t h, int mode, const uint8_t* uid);
int V15693GetMessage(int32_t h, int mode, const uint8_t* uid, uint8_t* out);
int V15693ReadSafeBit(int32_t h, int mode, const uint8_t* uid, int first, int count, uint8_t* last, uint8_t* out);
int V15693WriteDSFID(int32_t h, int mode, const uint8_t* uid, int dsfid);
int V15693WriteAFI(int32_t h, int mode, const uint8_t* uid, int afi);
int V15693LockBlock(int32_t h, int mode, const uint8_t* uid, int block);
int V15693LockAFI(int32_t h, int mode, const uint8_t* uid);
int V15693LockDSFID(int32_t h, int mode, const uint8_t* uid);

// Contact CPU card and SIM card: the ATR's first byte goes to first, the rest to atr, their number
// to atrLen (one byte for the CPU card); a warm-reset mode other than '0', '1', '2' is refused.
int CpuCardColdReset(int32_t h, uint8_t* first, uint8_t* atr, uint8_t* atrLen);
int SimColdReset(int32_t h, uint8_t* first, uint8_t* atr, int32_t* atrLen);
int CpuCardPowerOff(int32_t h);
int SimCardPowerOff(int32_t h);
int CpuCardWarmReset(int32_t h, int mode, uint8_t* first, uint8_t* atr, uint8_t* atrLen);
int SimWarmReset(int32_t h, int mode, uint8_t* first, uint8_t* atr, int32_t* atrLen);
// T=0 (t1 false) or T=1: the APDU's length comes ahead of its bytes here.
int ContactApdu(int32_t h, bool sim, bool t1, int m, const uint8_t* in, uint8_t* out, int32_t* outLen);
int SimSelect(int32_t h, int slot);

// SLE4442: a 3-byte card code.  The memory-card reads always write the length asked for (32
// bytes of protection bits, 4 of security memory, 264 of an AT45DB041 page, the three AT88SC1608
// fuses): the bytes that came, then zeros.
int Sle4442Reset(int32_t h);
int Sle4442VerifyCode(int32_t h, const uint8_t* code);
int Sle4442Read(int32_t h, int address, int len, uint8_t* out);
int Sle4442ReadProtectBits(int32_t h, uint8_t* out);
int Sle4442ReadSecurity(int32_t h, uint8_t* out);
int Sle4442Write(int32_t h, int address, int len, const uint8_t* data);
int Sle4442WriteProtectBits(int32_t h, int address, int len, const uint8_t* data);
int Sle4442ChangeCode(int32_t h, const uint8_t* code);

// SLE4428: a 2-byte card code, 16-bit addresses.
int Sle4428Reset(int32_t h);
int Sle4428VerifyCode(int32_t h, const uint8_t* code);
int Sle4428Read(int32_t h, int address, int len, uint8_t* out);
int Sle4428ReadProtectBits(int32_t h, int address, int len, uint8_t* out);
int Sle4428Write(int32_t h, int address, int len, const uint8_t* data);
int Sle4428WriteProtected(int32_t h, int address, int len, const uint8_t* data);
int Sle4428ChangeCode(int32_t h, const uint8_t* code);

// AT24Cxx (the arguments come type, address, length; the frame carries type, length, address)
// and AT45DB041, a page of 264 bytes at a time.
constexpr size_t kAt45PageBytes = 264;
int At24Read(int32_t h, int type, int address, int len, uint8_t* out);
int At24Write(int32_t h, int type, int address, int len, const uint8_t* data);
int At45Reset(int32_t h);
int At45Read(int32_t h, int page, uint8_t* out);
int At45Write(int32_t h, int page, const uint8_t* data);
// AT88SC102: a 2-byte security code; a new code's length follows from its zone ('0': 2 bytes,
// '1': 6, '2': 4), any other zone is refused before anything is sent.
int At88sc102Reset(int32_t h);
int At88sc102VerifyCode(int32_t h, const uint8_t* code);
int At88sc102Read(int32_t h, int address, int len, uint8_t* out);
int At88sc102Security1Erasure(int32_t h, int p1, int p2);
int At88sc102Security2ErasureApp1(int32_t h, const uint8_t* key);      // 6 bytes
int At88sc102Security2ErasureApp2(int32_t h, int p, const uint8_t* key);  // 4 bytes
int At88sc102Write(int32_t h, int address, int len, const uint8_t* data);
int At88sc102WriteCode(int32_t h, int zone, const uint8_t* code);
int At88sc102SetMode(int32_t h, int mode);
int At88sc102DisableEC2(int32_t h);
// AT88SC1604: 16-bit addresses, 2-byte codes chosen by zone.
int At88sc1604Reset(int32_t h);
int At88sc1604VerifyCode(int32_t h, int zone, const uint8_t* code);
int At88sc1604Read(int32_t h, int address, int len, uint8_t* out);
int At88sc1604Erase(int32_t h, int address, int len);
int At88sc1604Write(int32_t h, int address, int len, const uint8_t* data);
int At88sc1604WriteCode(int32_t h, int zone, const uint8_t* code);
int At88sc1604Personalize(int32_t h, int p);
// AT88SC1608: zone and address bytes, 3-byte codes, three fuse bytes, 8-byte authentication values.
int At88sc1608Reset(int32_t h);
int At88sc1608VerifyCode(int32_t h, int p, const uint8_t* code);
int At88sc1608Read(int32_t h, int zone, int address, int len, uint8_t* out);
int At88sc1608Write(int32_t h, int zone, int address, int len, const uint8_t* data);
int At88sc1608ReadFuses(int32_t h, uint8_t* f1, uint8_t* f2, uint8_t* f3);
int At88sc1608WriteFuses(int32_t h);
int At88sc1608InitAuth(int32_t h, const uint8_t* q);
int At88sc1608VerifyAuth(int32_t h, const uint8_t* q);
int At88sc1608WriteCode(int32_t h, int p, const uint8_t* code);

}  // namespace tq415
