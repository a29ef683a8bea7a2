/* TQ415_DLL: the exported operations of the smart-card reader library.
 *
 * Every function uses the stdcall convention and returns a card reader result code: 0 success,
 * 1..255 the reader's error byte (ISO 15693: 0x100 + the next byte when the reader's byte is 1),
 * -1 another class byte in the answer, an argument refused before any I/O or a call the library
 * could not get the memory for, -101 .. -114 the
 * transport and handle codes below.  The handle lives in a variable of the caller, -1 when
 * closed; outputs are left untouched on every failure. */
#ifndef TQ415_H
#define TQ415_H

#include "platform/callconv.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TQ415_OK 0
#define TQ415_REFUSED (-1)
#define TQ415_NO_CAPS (-101)
#define TQ415_BAD_ANSWER_LENGTH (-102)
#define TQ415_NULL_HANDLE (-103)
#define TQ415_CLOSE_FAILED (-104)
#define TQ415_WRITE_TIMED_OUT (-105)
#define TQ415_READ_TIMED_OUT (-106)
#define TQ415_ALREADY_OPEN (-107)
#define TQ415_BAD_START (-108)
#define TQ415_ERROR_WITHOUT_CODE (-109)
#define TQ415_BAD_CHECK (-113)
#define TQ415_OUTSIDE_CARD (-114)

int PLATFORM_STDCALL TQ415_OpenRU(int* handle);
int PLATFORM_STDCALL TQ415_CloseRU(int* handle);
int PLATFORM_STDCALL TQ415_Reset(int h, int code, unsigned char* out);
int PLATFORM_STDCALL TQ415_Led1Control(int h, int state);
int PLATFORM_STDCALL TQ415_Led2Control(int h, int state);
int PLATFORM_STDCALL TQ415_IcCardPowerOn(int h);
int PLATFORM_STDCALL TQ415_IcCardPowerOff(int h);
int PLATFORM_STDCALL TQ415_AutoTestICCard(int h, unsigned char* out);
int PLATFORM_STDCALL TQ415_ULDetectCard(int h);
int PLATFORM_STDCALL TQ415_ULGetCardID(int h, unsigned char* out);
int PLATFORM_STDCALL TQ415_ULReadBlock(int h, int page, unsigned char* out);
int PLATFORM_STDCALL TQ415_ULWriteBlock(int h, int page, const unsigned char* data);
int PLATFORM_STDCALL TQ415_ULHalt(int h);
int PLATFORM_STDCALL TQ415_S50DetectCard(int h);
int PLATFORM_STDCALL TQ415_S50GetCardID(int h, unsigned char* out);
int PLATFORM_STDCALL TQ415_S50LoadSecKey(int h, int p1, int p2, const unsigned char* key);
int PLATFORM_STDCALL TQ415_S50ReadBlock(int h, int sector, int block, unsigned char* out);
int PLATFORM_STDCALL TQ415_S50WriteBlock(int h, int sector, int block, const unsigned char* data);
int PLATFORM_STDCALL TQ415_S50InitValue(int h, int sector, int block, const unsigned char* value);
int PLATFORM_STDCALL TQ415_S50Increment(int h, int sector, int block, const unsigned char* value);
int PLATFORM_STDCALL TQ415_S50Decrement(int h, int sector, int block, const unsigned char* value);
int PLATFORM_STDCALL TQ415_S50Halt(int h);
int PLATFORM_STDCALL TQ415_S70DetectCard(int h);
int PLATFORM_STDCALL TQ415_S70GetCardID(int h, unsigned char* out);
int PLATFORM_STDCALL TQ415_S70LoadSecKey(int h, int p1, int p2, const unsigned char* key);
int PLATFORM_STDCALL TQ415_S70ReadBlock(int h, int sector, int block, unsigned char* out);
int PLATFORM_STDCALL TQ415_S70WriteBlock(int h, int sector, int block, const unsigned char* data);
int PLATFORM_STDCALL TQ415_S70InitValue(int h, int sector, int block, const unsigned char* value);
int PLATFORM_STDCALL TQ415_S70Increment(int h, int sector, int block, const unsigned char* value);
int PLATFORM_STDCALL TQ415_S70Decrement(int h, int sector, int block, const unsigned char* value);
int PLATFORM_STDCALL TQ415_S70Halt(int h);
int PLATFORM_STDCALL TQ415_TypeA_Activate(int h, unsigned char* out, int* outLen);
int PLATFORM_STDCALL TQ415_TypeA_ReadATR(int h, unsigned char* out, int* outLen);
int PLATFORM_STDCALL TQ415_TypeA_PPSRequest(int h, const unsigned char* pps);
int PLATFORM_STDCALL TQ415_TypeA_APDU(int h, int p, const unsigned char* in, int m, unsigned char* out, int* outLen);
int PLATFORM_STDCALL TQ415_TypeA_Deselect(int h);
int PLATFORM_STDCALL TQ415_TypeA_Halt(int h);
int PLATFORM_STDCALL TQ415_TypeB_Activate(int h, unsigned char* out, int* outLen);
int PLATFORM_STDCALL TQ415_TypeB_ReadATR(int h, unsigned char* out, int* outLen);
int PLATFORM_STDCALL TQ415_TypeB_PPSRequest(int h, const unsigned char* pps);
int PLATFORM_STDCALL TQ415_TypeB_APDU(int h, int p, const unsigned char* in, int m, unsigned char* out, int* outLen);
int PLATFORM_STDCALL TQ415_TypeB_Deselect(int h);
int PLATFORM_STDCALL TQ415_TypeB_Halt(int h);
int PLATFORM_STDCALL TQ415_2ndCardCode(int h, unsigned char* out);
int PLATFORM_STDCALL TQ415_2ndCardUid(int h, unsigned char* out);
int PLATFORM_STDCALL TQ415_2ndCardHalt(int h);
int PLATFORM_STDCALL TQ415_15693GetUid(int h, unsigned char* out);
int PLATFORM_STDCALL TQ415_15693ReadData(int h, int mode, const unsigned char* uid, int first, int count, unsigned char* out, unsigned char* last);
int PLATFORM_STDCALL TQ415_15693WriteData(int h, int mode, const unsigned char* uid, int first, int count, const unsigned char* data, int);
int PLATFORM_STDCALL TQ415_15693ChooseCard(int h, int mode, const unsigned char* uid);
int PLATFORM_STDCALL TQ415_15693GetMessage(int h, int mode, const unsigned char* uid, unsigned char* out);
int PLATFORM_STDCALL TQ415_15693ReadSafeBit(int h, int mode, const unsigned char* uid, int first, int count, unsigned char* last, unsigned char* out);
int PLATFORM_STDCALL TQ415_15693WriteDSFID(int h, int mode, const unsigned char* uid, int dsfid);
int PLATFORM_STDCALL TQ415_15693WriteAFI(int h, int mode, const unsigned char* uid, int afi);
int PLATFORM_STDCALL TQ415_15693LockBlock(int h, int mode, const unsigned char* uid, int block);
int PLATFORM_STDCALL TQ415_15693LockAFI(int h, int mode, const unsigned char* uid);
int PLATFORM_STDCALL TQ415_15693LockDSFID(int h, int mode, const unsigned char* uid);
int PLATFORM_STDCALL TQ415_CpuCardColdReset(int h, unsigned char* first, unsigned char* atr, unsigned char* atrLen);
int PLATFORM_STDCALL TQ415_CpuCardPowerOff(int h);
int PLATFORM_STDCALL TQ415_CpuCardWarmReset(int h, int mode, unsigned char* first, unsigned char* atr, unsigned char* atrLen);
int PLATFORM_STDCALL TQ415_CPUT0APDU(int h, int m, const unsigned char* in, unsigned char* out, int* outLen);
int PLATFORM_STDCALL TQ415_CPUT1APDU(int h, int m, const unsigned char* in, unsigned char* out, int* outLen);
int PLATFORM_STDCALL TQ415_SimColdReset(int h, unsigned char* first, unsigned char* atr, int* atrLen);
int PLATFORM_STDCALL TQ415_SimCardPowerOff(int h);
int PLATFORM_STDCALL TQ415_SimWarmReset(int h, int mode, unsigned char* first, unsigned char* atr, int* atrLen);
int PLATFORM_STDCALL TQ415_SimT0APDU(int h, int m, const unsigned char* in, unsigned char* out, int* outLen);
int PLATFORM_STDCALL TQ415_SimT1APDU(int h, int m, const unsigned char* in, unsigned char* out, int* outLen);
int PLATFORM_STDCALL TQ415_SimSelect(int h, int slot);
int PLATFORM_STDCALL TQ415_SLE4442Reset(int h);
int PLATFORM_STDCALL TQ415_SLE4442VerifyPWD(int h, const unsigned char* code);
int PLATFORM_STDCALL TQ415_SLE4442Read(int h, int address, int len, unsigned char* out);
int PLATFORM_STDCALL TQ415_SLE4442ReadProtectBit(int h, unsigned char* out);
int PLATFORM_STDCALL TQ415_SLE4442ReadSafety(int h, unsigned char* out);
int PLATFORM_STDCALL TQ415_SLE4442Write(int h, int address, int len, const unsigned char* data);
int PLATFORM_STDCALL TQ415_SLE4442WriteProtectBit(int h, int address, int len, const unsigned char* data);
int PLATFORM_STDCALL TQ415_SLE4442ChangePWD(int h, const unsigned char* code);
int PLATFORM_STDCALL TQ415_AT24CXXRead(int h, int type, int address, int len, unsigned char* out);
int PLATFORM_STDCALL TQ415_AT24CXXWrite(int h, int type, int address, int len, const unsigned char* data);
int PLATFORM_STDCALL TQ415_AT45DB041Reset(int h);
int PLATFORM_STDCALL TQ415_AT45DB041Read(int h, int page, unsigned char* out);
int PLATFORM_STDCALL TQ415_AT45DB041Write(int h, int page, const unsigned char* data);
int PLATFORM_STDCALL TQ415_Sle4428Reset(int h);
int PLATFORM_STDCALL TQ415_Sle4428VerifyPWD(int h, const unsigned char* code);
int PLATFORM_STDCALL TQ415_Sle4428Read(int h, int address, int len, unsigned char* out);
int PLATFORM_STDCALL TQ415_Sle4428ReadProtectBit(int h, int address, int len, unsigned char* out);
int PLATFORM_STDCALL TQ415_Sle4428Write(int h, int address, int len, const unsigned char* data);
int PLATFORM_STDCALL TQ415_Sle4428WriteP(int h, int address, int len, const unsigned char* data);
int PLATFORM_STDCALL TQ415_Sle4428ChangePWD(int h, const unsigned char* code);
int PLATFORM_STDCALL TQ415_AT88SC102Reset(int h);
int PLATFORM_STDCALL TQ415_AT88SC102VerifyPWD(int h, const unsigned char* code);
int PLATFORM_STDCALL TQ415_AT88SC102Read(int h, int address, int len, unsigned char* out);
int PLATFORM_STDCALL TQ415_AT88SC102Security1Erasure(int h, int p1, int p2);
int PLATFORM_STDCALL TQ415_AT88SC102Security2ErasureApp1(int h, const unsigned char* key);
int PLATFORM_STDCALL TQ415_AT88SC102Security2ErasureApp2(int h, int p, const unsigned char* key);
int PLATFORM_STDCALL TQ415_AT88SC102Write(int h, int address, int len, const unsigned char* data);
int PLATFORM_STDCALL TQ415_AT88SC102WritePWD(int h, int zone, const unsigned char* code);
int PLATFORM_STDCALL TQ415_AT88SC102SetMode(int h, int mode);
int PLATFORM_STDCALL TQ415_AT88SC102DisableEC2(int h);
int PLATFORM_STDCALL TQ415_AT88SC1604Reset(int h);
int PLATFORM_STDCALL TQ415_AT88SC1604VerifyPWD(int h, int zone, const unsigned char* code);
int PLATFORM_STDCALL TQ415_AT88SC1604Read(int h, int address, int len, unsigned char* out);
int PLATFORM_STDCALL TQ415_AT88SC1604Erasure(int h, int address, int len);
int PLATFORM_STDCALL TQ415_AT88SC1604Write(int h, int address, int len, const unsigned char* data);
int PLATFORM_STDCALL TQ415_AT88SC1604WritePWD(int h, int zone, const unsigned char* code);
int PLATFORM_STDCALL TQ415_AT88SC1604Personalization(int h, int p);
int PLATFORM_STDCALL TQ415_AT88SC1608Reset(int h);
int PLATFORM_STDCALL TQ415_AT88SC1608VerifyPWD(int h, int p, const unsigned char* code);
int PLATFORM_STDCALL TQ415_AT88SC1608Read(int h, int zone, int address, int len, unsigned char* out);
int PLATFORM_STDCALL TQ415_AT88SC1608Write(int h, int zone, int address, int len, const unsigned char* data);
int PLATFORM_STDCALL TQ415_AT88SC1608ReadFUSE(int h, unsigned char* f1, unsigned char* f2, unsigned char* f3);
int PLATFORM_STDCALL TQ415_AT88SC1608WriteFUSE(int h);
int PLATFORM_STDCALL TQ415_AT88SC1608InitAuth(int h, const unsigned char* q);
int PLATFORM_STDCALL TQ415_AT88SC1608VerifyAuth(int h, const unsigned char* q);
int PLATFORM_STDCALL TQ415_AT88SC1608WritePWD(int h, int p, const unsigned char* code);

#ifdef __cplusplus
}
#endif

#endif
