// Every command of the table: its request bytes, a scripted answer and what it hands back,
// crossed with the faults every command must survive with its outputs untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "tq415_fixture.h"

namespace {

struct Outs {
  uint8_t out[1100];
  int32_t len = -5;
  uint8_t last = 0xEE;
  uint8_t lenByte = 0xEE;
  Outs() { std::memset(out, 0xEE, sizeof out); }
};

const uint8_t kKey[6] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
const uint8_t kBlock[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
const uint8_t kValue[4] = {0x30, 0x31, 0x32, 0x33};
const uint8_t kUid[8] = {0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27};
const uint8_t kCode[3] = {0x5A, 0x3C, 0x96};  // invented
const uint8_t kPage[264] = {0x01, 0x02, 0x03};
const uint8_t kPps[2] = {0x11, 0x13};
const uint8_t kApdu[5] = {0x00, 0x84, 0x00, 0x00, 0x08};
const uint8_t kAuth[8] = {0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78};  // invented
const Bytes kAnswer = {0x90, 0x00, 0x61};

// The memory-card reads write the length asked for: the three bytes of kAnswer, then zeros.
Bytes ReadOf(size_t length) {
  Bytes b(length, 0);
  std::copy(kAnswer.begin(), kAnswer.begin() + std::min(length, kAnswer.size()), b.begin());
  b.push_back(0xEE);
  return b;
}

Bytes Cat(Bytes a, const uint8_t* b, size_t n) {
  a.insert(a.end(), b, b + n);
  return a;
}

struct Row {
  std::string name;
  std::function<int(int32_t, Outs&)> call;
  Bytes request;
  // What a success with data kAnswer hands back: bytes at out, the length, the trailing byte.
  Bytes out;
  int32_t len;
  int last;
  int lenByte = -1;  // a length handed back in one byte
};

const Bytes kNone;
Bytes Addr(bool addressed) { return addressed ? Cat({0x22}, kUid, 8) : Bytes{0x02}; }

std::vector<Row> Rows() {
  std::vector<Row> r = {
      {"Reset", [](int32_t h, Outs& o) { return tq415::Reset(h, 0x41, o.out); }, Frame('0', 0x41, {}),
       {0x90, 0x00, 0x61, 0x00, 0xEE}, -5, -1},
      {"Led1", [](int32_t h, Outs&) { return tq415::Led1Control(h, 0x131); }, Frame('7', 0x31, {}), kNone, -5, -1},
      {"Led2", [](int32_t h, Outs&) { return tq415::Led2Control(h, 0x31); }, Frame('8', 0x31, {}), kNone, -5, -1},
      {"PowerOn", [](int32_t h, Outs&) { return tq415::IcCardPowerOn(h); }, Frame('E', '0', {}), kNone, -5, -1},
      {"PowerOff", [](int32_t h, Outs&) { return tq415::IcCardPowerOff(h); }, Frame('E', '1', {}), kNone, -5, -1},
      {"AutoTest", [](int32_t h, Outs& o) { return tq415::AutoTestICCard(h, o.out); }, Frame('4', '0', {}),
       {0x90, 0xEE}, -5, -1},
      {"ULDetect", [](int32_t h, Outs&) { return tq415::ULDetectCard(h); }, Frame('1', '0', {}), kNone, -5, -1},
      {"ULGetCardID", [](int32_t h, Outs& o) { return tq415::ULGetCardID(h, o.out); }, Frame('1', '1', {}),
       {0x90, 0x00, 0x61, 0xEE}, -5, -1},
      {"ULRead", [](int32_t h, Outs& o) { return tq415::ULReadBlock(h, 5, o.out); }, Frame('1', '2', {5}),
       {0x90, 0x00, 0x61, 0xEE}, -5, -1},
      {"ULWrite", [](int32_t h, Outs&) { return tq415::ULWriteBlock(h, 6, kBlock); },
       Frame('1', '3', Cat({6}, kBlock, 16)), kNone, -5, -1},
      {"ULHalt", [](int32_t h, Outs&) { return tq415::ULHalt(h); }, Frame('1', '4', {}), kNone, -5, -1},
  };
  for (bool s70 : {false, true}) {
    const uint8_t c = s70 ? '3' : '2';
    const std::string p = s70 ? "S70" : "S50";
    auto add = [&](const char* n, std::function<int(int32_t, Outs&)> f, Bytes req, Bytes out) {
      r.push_back({p + n, f, req, out, -5, -1});
    };
    add("Detect", [s70](int32_t h, Outs&) { return tq415::MifareDetectCard(h, s70); }, Frame(c, '0', {}), kNone);
    add("GetCardID", [s70](int32_t h, Outs& o) { return tq415::MifareGetCardID(h, s70, o.out); }, Frame(c, '1', {}),
        {0x90, 0x00, 0x61, 0xEE});
    add("LoadKey", [s70](int32_t h, Outs&) { return tq415::MifareLoadSecKey(h, s70, 0x160, 0x01, kKey); },
        Frame(c, '2', Cat({0x60, 0x01}, kKey, 6)), kNone);
    add("Read", [s70](int32_t h, Outs& o) { return tq415::MifareReadBlock(h, s70, 5, 2, o.out); },
        Frame(c, '3', {0x16}), {0x90, 0x00, 0x61, 0xEE});
    add("Write", [s70](int32_t h, Outs&) { return tq415::MifareWriteBlock(h, s70, 5, 2, kBlock); },
        Frame(c, '4', Cat({0x16}, kBlock, 16)), kNone);
    add("InitValue", [s70](int32_t h, Outs&) { return tq415::MifareInitValue(h, s70, 5, 2, kValue); },
        Frame(c, '5', {0x16, 0x30, 0x31, 0x32, 0x33, 0xCF, 0xCE, 0xCD, 0xCC, 0x30, 0x31, 0x32, 0x33, 0x16, 0xE9, 0x16, 0xE9}),
        kNone);
    add("Increment", [s70](int32_t h, Outs&) { return tq415::MifareIncrement(h, s70, 5, 2, kValue); },
        Frame(c, '6', Cat({0x16}, kValue, 4)), kNone);
    add("Decrement", [s70](int32_t h, Outs&) { return tq415::MifareDecrement(h, s70, 5, 2, kValue); },
        Frame(c, '7', Cat({0x16}, kValue, 4)), kNone);
    add("Halt", [s70](int32_t h, Outs&) { return tq415::MifareHalt(h, s70); }, Frame(c, '8', {}), kNone);
  }
  for (bool b : {false, true}) {
    const uint8_t c = b ? 'H' : '5';
    const std::string p = b ? "TypeB" : "TypeA";
    auto add = [&](const char* n, std::function<int(int32_t, Outs&)> f, Bytes req, Bytes out, int32_t len) {
      r.push_back({p + n, f, req, out, len, -1});
    };
    add("Activate", [b](int32_t h, Outs& o) { return tq415::TypeActivate(h, b, o.out, &o.len); }, Frame(c, '0', {}),
        {0x90, 0x00, 0x61, 0xEE}, 3);
    add("ReadATR", [b](int32_t h, Outs& o) { return tq415::TypeReadATR(h, b, o.out, &o.len); }, Frame(c, '1', {}),
        {0x90, 0x00, 0x61, 0xEE}, 3);
    add("PPS", [b](int32_t h, Outs&) { return tq415::TypePPSRequest(h, b, kPps); }, Frame(c, '2', {0x11, 0x13}),
        kNone, -5);
    add("APDU", [b](int32_t h, Outs& o) { return tq415::TypeAPDU(h, b, 0x21, kApdu, 5, o.out, &o.len); },
        Frame(c, '3', Cat({0x21, 0x00, 0x05}, kApdu, 5)), {0x00, 0x61, 0xEE}, 2);
    add("Deselect", [b](int32_t h, Outs&) { return tq415::TypeDeselect(h, b); }, Frame(c, '4', {}), kNone, -5);
    add("Halt", [b](int32_t h, Outs&) { return tq415::TypeHalt(h, b); }, Frame(c, '5', {}), kNone, -5);
  }
  const std::vector<Row> more = {
      {"CardCode", [](int32_t h, Outs& o) { return tq415::SecondCardCode(h, o.out); }, Frame('I', '0', {}),
       {0x90, 0x00, 0x61, 0xEE}, -5, -1},
      {"CardUid", [](int32_t h, Outs& o) { return tq415::SecondCardUid(h, o.out); }, Frame('I', '1', {}),
       {0x90, 0x00, 0x61, 0xEE}, -5, -1},
      {"CardHalt", [](int32_t h, Outs&) { return tq415::SecondCardHalt(h); }, Frame('I', '2', {}), kNone, -5, -1},
      {"V15693GetUid", [](int32_t h, Outs& o) { return tq415::V15693GetUid(h, o.out); }, Frame('6', '0', {}),
       {0x90, 0x00, 0x61, 0xEE}, -5, -1},
      {"V15693ReadData", [](int32_t h, Outs& o) { return tq415::V15693ReadData(h, 256, kUid, 3, 4, o.out, &o.last); },
       Frame('6', '1', {0x02, 3, 4}), {0x90, 0x00, 0xEE}, -5, 0x61},
      {"V15693WriteData",
       [](int32_t h, Outs&) { return tq415::V15693WriteData(h, 1, kUid, 1, 258, kBlock); },
       Frame('6', '2', Cat(Cat(Addr(true), (const uint8_t[]){1, 2}, 2), kBlock, 8)), kNone, -5, -1},
      {"V15693Choose", [](int32_t h, Outs&) { return tq415::V15693ChooseCard(h, 0, kUid); }, Frame('6', '3', {0x02}),
       kNone, -5, -1},
      {"V15693GetMessage", [](int32_t h, Outs& o) { return tq415::V15693GetMessage(h, 1, kUid, o.out); },
       Frame('6', '4', Addr(true)), {0x90, 0x00, 0x61, 0xEE}, -5, -1},
      {"V15693SafeBit",
       [](int32_t h, Outs& o) { return tq415::V15693ReadSafeBit(h, 2, kUid, 0, 28, &o.last, o.out); },
       Frame('6', '5', Cat(Addr(true), (const uint8_t[]){0, 28}, 2)), {0x90, 0x00, 0xEE}, -5, 0x61},
      {"V15693DSFID", [](int32_t h, Outs&) { return tq415::V15693WriteDSFID(h, 0, nullptr, 0x1A); },
       Frame('6', '6', {0x02, 0x1A}), kNone, -5, -1},
      {"V15693AFI", [](int32_t h, Outs&) { return tq415::V15693WriteAFI(h, 1, kUid, 0x2B); },
       Frame('6', '7', Cat(Addr(true), (const uint8_t[]){0x2B}, 1)), kNone, -5, -1},
      {"V15693LockBlock", [](int32_t h, Outs&) { return tq415::V15693LockBlock(h, 0, kUid, 7); },
       Frame('6', ':', {0x02, 7}), kNone, -5, -1},
      {"V15693LockAFI", [](int32_t h, Outs&) { return tq415::V15693LockAFI(h, 0, kUid); }, Frame('6', ';', {0x02}),
       kNone, -5, -1},
      {"V15693LockDSFID", [](int32_t h, Outs&) { return tq415::V15693LockDSFID(h, 0, kUid); },
       Frame('6', '<', {0x02}), kNone, -5, -1},
  };
  r.insert(r.end(), more.begin(), more.end());
  // The contact cards: the ATR's count 0x90 and the response length 0x9000 reach past the three
  // bytes of data and are cut to them.
  for (bool sim : {false, true}) {
    const uint8_t c = sim ? ':' : '9';
    const std::string p = sim ? "Sim" : "Cpu";
    const int32_t atrLen = sim ? 1 : -5;
    const int atrLenByte = sim ? -1 : 1;
    r.push_back({p + "ColdReset",
                 [sim](int32_t h, Outs& o) {
                   return sim ? tq415::SimColdReset(h, &o.last, o.out, &o.len)
                              : tq415::CpuCardColdReset(h, &o.last, o.out, &o.lenByte);
                 },
                 Frame(c, '0', {}), {0x61, 0xEE}, atrLen, 0x00, atrLenByte});
    r.push_back({p + "PowerOff",
                 [sim](int32_t h, Outs&) { return sim ? tq415::SimCardPowerOff(h) : tq415::CpuCardPowerOff(h); },
                 Frame(c, '1', {}), kNone, -5, -1});
    r.push_back({p + "WarmReset",
                 [sim](int32_t h, Outs& o) {
                   return sim ? tq415::SimWarmReset(h, 0x132, &o.last, o.out, &o.len)
                              : tq415::CpuCardWarmReset(h, 0x132, &o.last, o.out, &o.lenByte);
                 },
                 Frame(c, '2', {'2'}), {0x61, 0xEE}, atrLen, 0x00, atrLenByte});
    for (bool t1 : {false, true}) {
      r.push_back({p + (t1 ? "T1" : "T0"),
                   [sim, t1](int32_t h, Outs& o) { return tq415::ContactApdu(h, sim, t1, 5, kApdu, o.out, &o.len); },
                   Frame(c, t1 ? '4' : '3', Cat({0x00, 0x05}, kApdu, 5)), {0x61, 0xEE}, 1, -1});
    }
  }
  r.push_back({"SimSelect", [](int32_t h, Outs&) { return tq415::SimSelect(h, 0x103); }, Frame(':', '5', {3}), kNone,
               -5, -1});
  // SLE4442: reads write the length asked for.
  const std::vector<Row> sle4442 = {
      {"4442Reset", [](int32_t h, Outs&) { return tq415::Sle4442Reset(h); }, Frame('C', '0', {}), kNone, -5, -1},
      {"4442Verify", [](int32_t h, Outs&) { return tq415::Sle4442VerifyCode(h, kCode); }, Frame('C', '1', Cat({}, kCode, 3)),
       kNone, -5, -1},
      {"4442Read", [](int32_t h, Outs& o) { return tq415::Sle4442Read(h, 0x120, 2, o.out); }, Frame('C', '2', {0x20, 2}),
       {0x90, 0x00, 0xEE}, -5, -1},
      {"4442ReadProtect", [](int32_t h, Outs& o) { return tq415::Sle4442ReadProtectBits(h, o.out); }, Frame('C', '3', {}),
       ReadOf(32), -5, -1},
      {"4442ReadSafety", [](int32_t h, Outs& o) { return tq415::Sle4442ReadSecurity(h, o.out); }, Frame('C', '4', {}),
       ReadOf(4), -5, -1},
      {"4442Write", [](int32_t h, Outs&) { return tq415::Sle4442Write(h, 0x40, 0x105, kBlock); },
       Frame('C', '5', Cat({0x40, 5}, kBlock, 5)), kNone, -5, -1},
      {"4442WriteProtect", [](int32_t h, Outs&) { return tq415::Sle4442WriteProtectBits(h, 0x1F, 3, kBlock); },
       Frame('C', '6', Cat({0x1F, 3}, kBlock, 3)), kNone, -5, -1},
      {"4442Change", [](int32_t h, Outs&) { return tq415::Sle4442ChangeCode(h, kCode); }, Frame('C', '7', Cat({}, kCode, 3)),
       kNone, -5, -1},
  };
  r.insert(r.end(), sle4442.begin(), sle4442.end());
  // SLE4428, AT24Cxx and AT45DB041: 16-bit addresses, high byte first; a length of 0x103 is 3.
  const std::vector<Row> memory = {
      {"4428Reset", [](int32_t h, Outs&) { return tq415::Sle4428Reset(h); }, Frame('D', '0', {}), kNone, -5, -1},
      {"4428Verify", [](int32_t h, Outs&) { return tq415::Sle4428VerifyCode(h, kCode); },
       Frame('D', '1', Cat({}, kCode, 2)), kNone, -5, -1},
      {"4428Read", [](int32_t h, Outs& o) { return tq415::Sle4428Read(h, 0x12345, 0x102, o.out); },
       Frame('D', '2', {0x23, 0x45, 2}), {0x90, 0x00, 0xEE}, -5, -1},
      {"4428ReadProtect", [](int32_t h, Outs& o) { return tq415::Sle4428ReadProtectBits(h, 0x0102, 8, o.out); },
       Frame('D', '3', {0x01, 0x02, 8}), ReadOf(8), -5, -1},
      {"4428Write", [](int32_t h, Outs&) { return tq415::Sle4428Write(h, 0x0304, 0x103, kBlock); },
       Frame('D', '4', Cat({0x03, 0x04, 3}, kBlock, 3)), kNone, -5, -1},
      {"4428WriteP", [](int32_t h, Outs&) { return tq415::Sle4428WriteProtected(h, 0x2345, 4, kBlock); },
       Frame('D', '5', Cat({0x23, 0x45, 4}, kBlock, 4)), kNone, -5, -1},
      {"4428Change", [](int32_t h, Outs&) { return tq415::Sle4428ChangeCode(h, kCode); },
       Frame('D', '6', Cat({}, kCode, 2)), kNone, -5, -1},
      {"AT24Read", [](int32_t h, Outs& o) { return tq415::At24Read(h, 1, 0x1234, 3, o.out); },
       Frame('>', '0', {1, 3, 0x12, 0x34}), {0x90, 0x00, 0x61, 0xEE}, -5, -1},
      {"AT24Write", [](int32_t h, Outs&) { return tq415::At24Write(h, 5, 6, 7, kBlock); },
       Frame('>', '1', Cat({5, 7, 0x00, 0x06}, kBlock, 7)), kNone, -5, -1},
      {"AT45Reset", [](int32_t h, Outs&) { return tq415::At45Reset(h); }, Frame('?', '0', {}), kNone, -5, -1},
      {"AT45Read", [](int32_t h, Outs& o) { return tq415::At45Read(h, 0x10203, o.out); }, Frame('?', '1', {0x02, 0x03}),
       ReadOf(264), -5, -1},
      {"AT45Write", [](int32_t h, Outs&) { return tq415::At45Write(h, 0x0A0B, kPage); },
       Frame('?', '2', Cat({0x0A, 0x0B}, kPage, 264)), kNone, -5, -1},
  };
  r.insert(r.end(), memory.begin(), memory.end());
  // The secure memory cards: selector bytes go as they come, cut to one byte.
  const std::vector<Row> secure = {
      {"102Reset", [](int32_t h, Outs&) { return tq415::At88sc102Reset(h); }, Frame('@', '0', {}), kNone, -5, -1},
      {"102Verify", [](int32_t h, Outs&) { return tq415::At88sc102VerifyCode(h, kCode); },
       Frame('@', '1', Cat({}, kCode, 2)), kNone, -5, -1},
      {"102Read", [](int32_t h, Outs& o) { return tq415::At88sc102Read(h, 0x112, 0x104, o.out); },
       Frame('@', '2', {0x12, 4}), ReadOf(4), -5, -1},
      {"102Erase1", [](int32_t h, Outs&) { return tq415::At88sc102Security1Erasure(h, 0x11A, 0x2B); },
       Frame('@', '3', {0x1A, 0x2B}), kNone, -5, -1},
      {"102Erase2App1", [](int32_t h, Outs&) { return tq415::At88sc102Security2ErasureApp1(h, kKey); },
       Frame('@', '4', Cat({}, kKey, 6)), kNone, -5, -1},
      {"102Erase2App2", [](int32_t h, Outs&) { return tq415::At88sc102Security2ErasureApp2(h, 0x105, kKey); },
       Frame('@', '5', Cat({0x05}, kKey, 4)), kNone, -5, -1},
      {"102Write", [](int32_t h, Outs&) { return tq415::At88sc102Write(h, 0x12, 0x104, kBlock); },
       Frame('@', '6', Cat({0x12, 4}, kBlock, 4)), kNone, -5, -1},
      {"102WriteCode", [](int32_t h, Outs&) { return tq415::At88sc102WriteCode(h, 0x132, kKey); },
       Frame('@', '7', Cat({'2'}, kKey, 4)), kNone, -5, -1},
      {"102SetMode", [](int32_t h, Outs&) { return tq415::At88sc102SetMode(h, 0x141); }, Frame('@', '8', {0x41}), kNone,
       -5, -1},
      {"102DisableEC2", [](int32_t h, Outs&) { return tq415::At88sc102DisableEC2(h); }, Frame('@', '9', {}), kNone, -5,
       -1},
      {"1604Reset", [](int32_t h, Outs&) { return tq415::At88sc1604Reset(h); }, Frame('A', '0', {}), kNone, -5, -1},
      {"1604Verify", [](int32_t h, Outs&) { return tq415::At88sc1604VerifyCode(h, 0x102, kCode); },
       Frame('A', '1', Cat({0x02}, kCode, 2)), kNone, -5, -1},
      {"1604Read", [](int32_t h, Outs& o) { return tq415::At88sc1604Read(h, 0x12345, 0x104, o.out); },
       Frame('A', '2', {0x23, 0x45, 4}), ReadOf(4), -5, -1},
      {"1604Erase", [](int32_t h, Outs&) { return tq415::At88sc1604Erase(h, 0x0102, 5); }, Frame('A', '3', {1, 2, 5}),
       kNone, -5, -1},
      {"1604Write", [](int32_t h, Outs&) { return tq415::At88sc1604Write(h, 0x2345, 3, kBlock); },
       Frame('A', '4', Cat({0x23, 0x45, 3}, kBlock, 3)), kNone, -5, -1},
      {"1604WriteCode", [](int32_t h, Outs&) { return tq415::At88sc1604WriteCode(h, 3, kCode); },
       Frame('A', '5', Cat({3}, kCode, 2)), kNone, -5, -1},
      {"1604Personalize", [](int32_t h, Outs&) { return tq415::At88sc1604Personalize(h, 0x107); },
       Frame('A', '6', {7}), kNone, -5, -1},
      {"1608Reset", [](int32_t h, Outs&) { return tq415::At88sc1608Reset(h); }, Frame('B', '0', {}), kNone, -5, -1},
      {"1608Verify", [](int32_t h, Outs&) { return tq415::At88sc1608VerifyCode(h, 0x101, kCode); },
       Frame('B', '1', Cat({1}, kCode, 3)), kNone, -5, -1},
      {"1608Read", [](int32_t h, Outs& o) { return tq415::At88sc1608Read(h, 0x101, 0x102, 0x103, o.out); },
       Frame('B', '2', {1, 2, 3}), {0x90, 0x00, 0x61, 0xEE}, -5, -1},
      {"1608Write", [](int32_t h, Outs&) { return tq415::At88sc1608Write(h, 5, 6, 7, kBlock); },
       Frame('B', '3', Cat({5, 6, 7}, kBlock, 7)), kNone, -5, -1},
      {"1608ReadFuses", [](int32_t h, Outs& o) { return tq415::At88sc1608ReadFuses(h, o.out, &o.last, &o.lenByte); },
       Frame('B', '4', {}), {0x90, 0xEE}, -5, 0x00, 0x61},
      {"1608WriteFuses", [](int32_t h, Outs&) { return tq415::At88sc1608WriteFuses(h); }, Frame('B', '5', {}), kNone, -5,
       -1},
      {"1608InitAuth", [](int32_t h, Outs&) { return tq415::At88sc1608InitAuth(h, kAuth); },
       Frame('B', '6', Cat({}, kAuth, 8)), kNone, -5, -1},
      {"1608VerifyAuth", [](int32_t h, Outs&) { return tq415::At88sc1608VerifyAuth(h, kAuth); },
       Frame('B', '7', Cat({}, kAuth, 8)), kNone, -5, -1},
      {"1608WriteCode", [](int32_t h, Outs&) { return tq415::At88sc1608WriteCode(h, 0x102, kCode); },
       Frame('B', '8', Cat({2}, kCode, 3)), kNone, -5, -1},
  };
  r.insert(r.end(), secure.begin(), secure.end());
  return r;
}

using Commands = CardReaderBus;

TEST_F(Commands, EveryRowSendsItsFrameAndHandsBackItsAnswer) {
  Open();
  const auto rows = Rows();
  EXPECT_EQ(rows.size(), 112u);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim_.ClearRequests();
    sim_.Script('P', kAnswer);
    Outs o;
    ASSERT_EQ(row.call(handle_, o), 0);
    ASSERT_EQ(sim_.Requests().size(), 1u);
    EXPECT_EQ(sim_.Requests()[0], row.request);
    if (row.out.empty()) {
      EXPECT_EQ(o.out[0], 0xEE);
    } else {
      EXPECT_EQ(Bytes(o.out, o.out + row.out.size()), row.out);
    }
    EXPECT_EQ(o.len, row.len);
    EXPECT_EQ(o.last, row.last < 0 ? 0xEE : row.last);
    EXPECT_EQ(o.lenByte, row.lenByte < 0 ? 0xEE : row.lenByte);
  }
  EXPECT_EQ(sim_.FramingErrors(), 0);
}

struct Fault {
  const char* name;
  std::function<void(readers::CardReader&, platform::FakeHidBus&, int)> set;
  int result;
};

TEST_F(Commands, EveryRowFailsEveryFaultWithItsOutputsUntouched) {
  Open();
  const Fault faults[] = {
      {"class echo", [](readers::CardReader& s, platform::FakeHidBus&, int) {
         readers::CardReaderFaults f;
         f.wrongClass = true;
         s.SetFaults(f);
       }, tq415::kClassMismatch},
      {"error status", [](readers::CardReader& s, platform::FakeHidBus&, int) {
         readers::CardReaderFaults f;
         f.errorStatus = 0x1E;
         s.SetFaults(f);
       }, 30},
      {"bad check", [](readers::CardReader& s, platform::FakeHidBus&, int) {
         readers::CardReaderFaults f;
         f.badCheck = true;
         s.SetFaults(f);
       }, tq415::kBadCheck},
      {"read time-out", [](readers::CardReader& s, platform::FakeHidBus&, int) {
         readers::CardReaderFaults f;
         f.noAnswer = true;
         s.SetFaults(f);
       }, tq415::kReadTimedOut},
      {"write time-out", [](readers::CardReader&, platform::FakeHidBus& b, int d) {
         // Write numbers count over the device's life: stall the next one.
         int writes = 0;
         for (const auto& t : b.Transfers(d)) writes += t.kind == platform::FakeHidTransfer::kWrite ? 1 : 0;
         platform::FakeHidFaults f;
         f.stallWrite = writes + 1;
         b.SetFaults(d, f);
       }, tq415::kWriteTimedOut},
  };
  for (const Fault& fault : faults) {
    for (const Row& row : Rows()) {
      SCOPED_TRACE(std::string(fault.name) + " " + row.name);
      bus_.SetFaults(reader_, {});
      sim_.SetFaults({});
      fault.set(sim_, bus_, reader_);
      sim_.Script('P', kAnswer);
      Outs o;
      EXPECT_EQ(row.call(handle_, o), fault.result);
      EXPECT_EQ(o.out[0], 0xEE);
      EXPECT_EQ(o.len, -5);
      EXPECT_EQ(o.last, 0xEE);
      EXPECT_EQ(o.lenByte, 0xEE);
      bus_.SetFaults(reader_, {});
      sim_.SetFaults({});
      EXPECT_EQ(bus_.PendingInput(reader_), 0u);
    }
  }
}

}  // namespace
