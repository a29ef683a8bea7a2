// The memory cards behind the simulated reader: codes and their attempts, writes and erasures that
// need a verified code, protected bytes, fuses and the challenge check.  The SLE4442 is driven
// through the library's commands, the AT88SC cards with raw request frames.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tq415_fixture.h"

namespace {

namespace ce = readers::card_error;

const Bytes kSleCode = {0x4D, 0x21, 0xB7};  // invented codes
const Bytes kSleWrong = {0x4D, 0x21, 0xB8};

class Sle4442Card : public CardReaderBus {
 protected:
  void SetUp() override {
    Open();
    sim_.Card('C').codes[0].value = kSleCode;
  }
  int Verify(const Bytes& code) { return tq415::Sle4442VerifyCode(handle_, code.data()); }
  int Write(int at, const Bytes& data) {
    return tq415::Sle4442Write(handle_, at, static_cast<int>(data.size()), data.data());
  }
  int Protect(int at, const Bytes& data) {
    return tq415::Sle4442WriteProtectBits(handle_, at, static_cast<int>(data.size()), data.data());
  }
  Bytes Read(int at, int len) {
    Bytes out(static_cast<size_t>(len), 0xEE);
    EXPECT_EQ(tq415::Sle4442Read(handle_, at, len, out.data()), 0);
    return out;
  }
  Bytes Security() {
    uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(tq415::Sle4442ReadSecurity(handle_, out), 0);
    return Bytes(out, out + 4);
  }
};

TEST_F(Sle4442Card, WrongCodesCountDownToALockThatRefusesEvenTheRightCode) {
  const struct {
    const Bytes& code;
    int result;
    Bytes security;  // attempts left as bits, then the code once verified
  } steps[] = {
      {kSleWrong, ce::kWrongCode, {0x03, 0, 0, 0}},
      {kSleWrong, ce::kWrongCode, {0x01, 0, 0, 0}},
      {kSleCode, 0, {0x07, 0x4D, 0x21, 0xB7}},  // every attempt back
      {kSleWrong, ce::kWrongCode, {0x03, 0, 0, 0}},
      {kSleWrong, ce::kWrongCode, {0x01, 0, 0, 0}},
      {kSleWrong, ce::kWrongCode, {0x00, 0, 0, 0}},
      {kSleCode, ce::kLocked, {0x00, 0, 0, 0}},
      {kSleWrong, ce::kLocked, {0x00, 0, 0, 0}},
  };
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Verify(steps[i].code), steps[i].result);
    EXPECT_EQ(Security(), steps[i].security);
  }
  ASSERT_EQ(tq415::Sle4442Reset(handle_), 0);
  EXPECT_EQ(Verify(kSleCode), ce::kLocked) << "a reset gives no attempts back";
  EXPECT_EQ(Write(0x40, {0x11}), ce::kNotVerified);
  EXPECT_EQ(sim_.Card('C').memory[0x40], 0xFF);
}

TEST_F(Sle4442Card, TheRightCodeUnlocksWritesUntilTheNextReset) {
  const Bytes data = {0x10, 0x20, 0x30, 0x40, 0x50};
  EXPECT_EQ(Write(0xF0, data), ce::kNotVerified);
  ASSERT_EQ(Verify(kSleCode), 0);
  ASSERT_EQ(Write(0xF0, data), 0);
  EXPECT_EQ(Read(0xEF, 7), (Bytes{0xFF, 0x10, 0x20, 0x30, 0x40, 0x50, 0xFF}));
  EXPECT_EQ(Read(0xFB, 5), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF})) << "up to the last byte";
  // One byte past the end refuses the whole write or read.
  EXPECT_EQ(Write(0xFC, data), ce::kOutside);
  EXPECT_EQ(sim_.Card('C').memory[0xFC], 0xFF);
  uint8_t out[5] = {0xEE};
  EXPECT_EQ(tq415::Sle4442Read(handle_, 0xFC, 5, out), ce::kOutside);
  EXPECT_EQ(out[0], 0xEE);

  ASSERT_EQ(tq415::Sle4442Reset(handle_), 0);
  EXPECT_EQ(Security(), (Bytes{0x07, 0, 0, 0}));
  EXPECT_EQ(Write(0x00, data), ce::kNotVerified);
  EXPECT_EQ(Read(0xF0, 5), data);
}

TEST_F(Sle4442Card, ProtectedBytesKeepTheirValue) {
  EXPECT_EQ(Protect(0x04, {0xA1}), ce::kNotVerified);
  ASSERT_EQ(Verify(kSleCode), 0);
  ASSERT_EQ(Protect(0x04, {0xA1, 0xA2, 0xA3}), 0);
  uint8_t bits[32];
  ASSERT_EQ(tq415::Sle4442ReadProtectBits(handle_, bits), 0);
  Bytes open(32, 1);
  open[4] = open[5] = open[6] = 0;
  EXPECT_EQ(Bytes(bits, bits + 32), open);
  // A write touching a protected byte at either end is refused whole.
  EXPECT_EQ(Write(0x01, {0x01, 0x02, 0x03, 0x04}), ce::kFixed);
  EXPECT_EQ(Write(0x06, {0x01, 0x02}), ce::kFixed);
  EXPECT_EQ(Read(0x00, 8), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xA1, 0xA2, 0xA3, 0xFF}));
  EXPECT_EQ(Write(0x00, {0x01, 0x02, 0x03, 0x04}), 0);
  EXPECT_EQ(Write(0x07, {0x05}), 0);
  EXPECT_EQ(Read(0x00, 8), (Bytes{0x01, 0x02, 0x03, 0x04, 0xA1, 0xA2, 0xA3, 0x05}));
  // Protecting again keeps the value; the protectable area ends at byte 31.
  EXPECT_EQ(Protect(0x06, {0xA3}), 0);
  EXPECT_EQ(Protect(0x06, {0xA4}), ce::kFixed);
  EXPECT_EQ(Protect(0x1F, {0x01, 0x02}), ce::kOutside);
  EXPECT_EQ(Protect(0x1F, {0x01}), 0);
  EXPECT_EQ(sim_.Card('C').protection[0x1F], 0);
  EXPECT_EQ(Read(0x1F, 2), (Bytes{0x01, 0xFF}));
}

TEST_F(Sle4442Card, AChangedCodeReplacesTheOldOne) {
  const Bytes next = {0x9E, 0x03, 0x5F};
  EXPECT_EQ(tq415::Sle4442ChangeCode(handle_, next.data()), ce::kNotVerified);
  ASSERT_EQ(Verify(kSleCode), 0);
  ASSERT_EQ(tq415::Sle4442ChangeCode(handle_, next.data()), 0);
  EXPECT_EQ(Security(), (Bytes{0x07, 0x9E, 0x03, 0x5F}));
  ASSERT_EQ(tq415::Sle4442Reset(handle_), 0);
  EXPECT_EQ(Verify(kSleCode), ce::kWrongCode);
  EXPECT_EQ(Verify(next), 0);
  EXPECT_EQ(sim_.Card('C').codes[0].value, next);
}

const Bytes k102Code = {0x6B, 0x2D};
const Bytes k102Key1 = {0xC1, 0x07, 0x5E, 0x92, 0x3A, 0xF4};
const Bytes k102Key2 = {0x28, 0xD3, 0x71, 0x0C};
const Bytes k1604Code = {0x57, 0xE9};  // zone 2
const Bytes k1608Code0 = {0x91, 0x4E, 0x2B};
const Bytes k1608Code5 = {0x0F, 0x8A, 0x63};

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class At88Cards : public CardReaderBus {
 protected:
  void SetUp() override {
    Open();
    sim_.Card('@').codes[0].value = k102Code;
    sim_.Card('@').codes[1].value = k102Key1;
    sim_.Card('@').codes[2].value = k102Key2;
    sim_.Card('A').codes[2].value = k1604Code;
    sim_.Card('B').codes[0].value = k1608Code0;
    sim_.Card('B').codes[5].value = k1608Code5;
  }
  // One raw request: 0 for a 'P' answer and its data in *data, else the reader's error byte.
  int SendFrame(const Bytes& request, Bytes* data = nullptr) {
    uint8_t answer[1024] = {0};
    const int r = tq415::ExchangeFrame(handle_, request.data(), request.size(), answer, sizeof answer);
    if (r != 0) {
      ADD_FAILURE() << "exchange failed: " << r;
      return -1000;
    }
    const size_t l = size_t{answer[1]} << 8 | answer[2];
    EXPECT_EQ(answer[4], request[3]);
    if (answer[3] != 'P') return l > 3 ? answer[6] : -1000;
    if (data != nullptr) data->assign(answer + 6, answer + 3 + l);
    return 0;
  }
  int Send(uint8_t cls, uint8_t cmd, const Bytes& params, Bytes* data = nullptr) {
    return SendFrame(Frame(cls, cmd, params), data);
  }
  Bytes Got(uint8_t cls, uint8_t cmd, const Bytes& params) {
    Bytes d;
    EXPECT_EQ(Send(cls, cmd, params, &d), 0);
    return d;
  }
};

struct CodeCase {
  uint8_t cls;
  Bytes selector;  // ahead of the code in VerifyPWD
  size_t index;    // of the code in the card model
  Bytes code;
};

TEST_F(At88Cards, EachCodeCountsWrongTriesAndLocks) {
  const CodeCase cases[] = {{'@', {}, 0, k102Code}, {'A', {2}, 2, k1604Code}, {'B', {5}, 5, k1608Code5}};
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.cls);
    Bytes wrong = c.code;
    wrong.back() ^= 0x01;
    const readers::CardCode& code = sim_.Card(c.cls).codes[c.index];
    EXPECT_EQ(Send(c.cls, '1', Cat(c.selector, wrong)), ce::kWrongCode);
    EXPECT_EQ(code.attempts, 2);
    EXPECT_EQ(Send(c.cls, '1', Cat(c.selector, c.code)), 0);
    EXPECT_EQ(code.attempts, 3);
    EXPECT_TRUE(code.verified);
    for (int left = 2; left >= 0; --left) {
      EXPECT_EQ(Send(c.cls, '1', Cat(c.selector, wrong)), ce::kWrongCode);
      EXPECT_EQ(code.attempts, left);
      EXPECT_FALSE(code.verified);
    }
    EXPECT_EQ(Send(c.cls, '1', Cat(c.selector, c.code)), ce::kLocked);
    EXPECT_EQ(sim_.Card(c.cls).codes[c.index == 0 ? 1 : 0].attempts, 3) << "the card's other codes count alone";
  }
}

TEST_F(At88Cards, WritesNeedTheZoneCodeAndReadBack) {
  const Bytes d = {0xD1, 0xD2, 0xD3};
  const struct {
    uint8_t cls;
    uint8_t writeCmd;
    Bytes verify, write, read;  // the read starts one byte ahead of the write, ends one behind
    std::vector<std::pair<Bytes, int>> refused;  // writes and their error bytes
  } cases[] = {
      {'@', '6', k102Code, Cat({0x30, 3}, d), {0x2F, 5}, {
           {Cat({0x9E, 3}, d), ce::kOutside},  // 160 bytes
       }},
      {'A', '4', Cat({2}, k1604Code), Cat({0x02, 0x10, 3}, d), {0x02, 0x0F, 5}, {
           {{0x02, 0xFF, 2, 0xE1, 0xE2}, ce::kNotVerified},  // reaches into zone 3
           {{0x01, 0x00, 1, 0xE1}, ce::kNotVerified},
           {{0x04, 0xFF, 2, 0xE1, 0xE2}, ce::kOutside},  // five zones of 256
       }},
      {'B', '3', Cat({5}, k1608Code5), Cat({5, 0x10, 3}, d), {5, 0x0F, 5}, {
           {{6, 0x10, 1, 0xE1}, ce::kNotVerified},
           {{5, 0xFF, 2, 0xE1, 0xE2}, ce::kOutside},  // past the zone, not into the next one
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cls);
    EXPECT_EQ(Send(c.cls, c.writeCmd, c.write), ce::kNotVerified);
    ASSERT_EQ(Send(c.cls, '1', c.verify), 0);
    ASSERT_EQ(Send(c.cls, c.writeCmd, c.write), 0);
    const Bytes back = {0xFF, 0xD1, 0xD2, 0xD3, 0xFF};
    EXPECT_EQ(Got(c.cls, '2', c.read), back);
    const Bytes before = sim_.Card(c.cls).memory;
    for (const auto& r : c.refused) {
      EXPECT_EQ(Send(c.cls, c.writeCmd, r.first), r.second);
    }
    EXPECT_EQ(sim_.Card(c.cls).memory, before);
    ASSERT_EQ(Send(c.cls, '0', {}), 0);
    EXPECT_EQ(Send(c.cls, c.writeCmd, c.write), ce::kNotVerified) << "a reset locks again";
    EXPECT_EQ(Got(c.cls, '2', c.read), back);
  }
  // Reads need no code but stay inside the memory, and the AT88SC1608's inside the zone.
  EXPECT_EQ(Send('@', '2', {0x9E, 3}), ce::kOutside);
  EXPECT_EQ(Got('@', '2', {0x9D, 3}), Bytes(3, 0xFF));
  EXPECT_EQ(Send('A', '2', {0x04, 0xFF, 2}), ce::kOutside);
  EXPECT_EQ(Send('B', '2', {7, 0xFF, 2}), ce::kOutside);
  EXPECT_EQ(Got('B', '2', {7, 0xFF, 1}), Bytes(1, 0xFF));
}

TEST_F(At88Cards, At88Sc102CodeZonesTakeTheirOwnLengths) {
  const Bytes next0 = {0x3E, 0x99}, next1 = {1, 2, 3, 4, 5, 6}, next2 = {0xA7, 0xA8, 0xA9, 0xAA};
  EXPECT_EQ(Send('@', '7', Cat({'0'}, next0)), ce::kNotVerified);
  ASSERT_EQ(Send('@', '1', k102Code), 0);
  const struct {
    Bytes params;
    int result;
  } writes[] = {
      {Cat({'1'}, next0), ce::kBadRequest},  // zone '1' wants 6 bytes
      {Cat({'3'}, next0), ce::kBadRequest},
      {Cat({'0'}, next0), 0},
      {Cat({'1'}, next1), 0},
      {Cat({'2'}, next2), 0},
  };
  for (const auto& w : writes) EXPECT_EQ(Send('@', '7', w.params), w.result);
  EXPECT_EQ(sim_.Card('@').codes[0].value, next0);
  EXPECT_EQ(sim_.Card('@').codes[1].value, next1);
  EXPECT_EQ(sim_.Card('@').codes[2].value, next2);
  ASSERT_EQ(Send('@', '0', {}), 0);
  EXPECT_EQ(Send('@', '1', k102Code), ce::kWrongCode);
  EXPECT_EQ(Send('@', '1', next0), 0);
}

TEST_F(At88Cards, At88Sc102ErasuresCompareTheKeyWithTheZoneCode) {
  ASSERT_EQ(Send('@', '1', k102Code), 0);
  for (uint8_t at : {0x00, 0x20, 0x5F, 0x60, 0x9F}) ASSERT_EQ(Send('@', '6', {at, 1, 0x5A}), 0);
  const Bytes& m = sim_.Card('@').memory;
  Bytes wrong1 = k102Key1, wrong2 = k102Key2;
  wrong1[0] ^= 0x80;
  wrong2[3] ^= 0x01;

  EXPECT_EQ(Send('@', '4', wrong1), ce::kWrongCode);
  EXPECT_EQ(m[0x20], 0x5A);
  EXPECT_EQ(sim_.Card('@').codes[1].attempts, 2);
  EXPECT_EQ(Send('@', '4', k102Key1), 0);
  EXPECT_EQ(Bytes(m.begin() + 0x20, m.begin() + 0x60), Bytes(0x40, 0xFF));
  EXPECT_EQ(m[0x00], 0x5A);
  EXPECT_EQ(m[0x60], 0x5A);

  EXPECT_EQ(Send('@', '5', Cat({0x00}, wrong2)), ce::kWrongCode);
  EXPECT_EQ(m[0x9F], 0x5A);
  EXPECT_EQ(Send('@', '5', Cat({0x00}, k102Key2)), 0);
  EXPECT_EQ(Bytes(m.begin() + 0x60, m.end()), Bytes(0x40, 0xFF));
  EXPECT_EQ(m[0x00], 0x5A);

  // Without the counter zone 2's key can be tried on and on.
  ASSERT_EQ(Send('@', '9', {}), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Send('@', '5', Cat({0x00}, wrong2)), ce::kWrongCode);
  EXPECT_EQ(sim_.Card('@').codes[2].attempts, 3);
  EXPECT_EQ(Send('@', '5', Cat({0x00}, k102Key2)), 0);

  // The first erasure takes an address and a length; all of them need the security code.
  EXPECT_EQ(Send('@', '3', {0x00, 1}), 0);
  EXPECT_EQ(m[0x00], 0xFF);
  EXPECT_EQ(Send('@', '3', {0x9F, 2}), ce::kOutside);
  ASSERT_EQ(Send('@', '0', {}), 0);
  EXPECT_EQ(Send('@', '4', k102Key1), ce::kNotVerified);
  EXPECT_EQ(Send('@', '3', {0x00, 1}), ce::kNotVerified);
}

TEST_F(At88Cards, At88Sc1604ErasesAndPersonalisesUnderItsCodes) {
  ASSERT_EQ(Send('A', '1', Cat({2}, k1604Code)), 0);
  ASSERT_EQ(Send('A', '4', {0x02, 0x00, 2, 0x71, 0x72}), 0);
  EXPECT_EQ(Send('A', '3', {0x01, 0xFF, 2}), ce::kNotVerified) << "reaches back into zone 1";
  EXPECT_EQ(sim_.Card('A').memory[0x200], 0x71);
  EXPECT_EQ(Send('A', '3', {0x02, 0x00, 1}), 0);
  EXPECT_EQ(Got('A', '2', {0x02, 0x00, 2}), (Bytes{0xFF, 0x72}));

  EXPECT_EQ(Send('A', '6', {0x5C}), ce::kNotVerified);
  sim_.Card('A').codes[0].value = {0x10, 0x20};
  ASSERT_EQ(Send('A', '1', {0, 0x10, 0x20}), 0);
  EXPECT_EQ(Send('A', '6', {0x5C}), 0);
  EXPECT_EQ(Send('A', '6', {0x5D}), ce::kFixed);
  EXPECT_EQ(sim_.Card('A').personalised, 0x5C);
}

TEST_F(At88Cards, At88Sc1608FusesBlowOneByOneUnderCodeZero) {
  EXPECT_EQ(Got('B', '4', {}), (Bytes{1, 1, 1}));
  EXPECT_EQ(Send('B', '5', {}), ce::kNotVerified);
  ASSERT_EQ(Send('B', '1', Cat({5}, k1608Code5)), 0);
  EXPECT_EQ(Send('B', '5', {}), ce::kNotVerified) << "another zone's code";
  ASSERT_EQ(Send('B', '1', Cat({0}, k1608Code0)), 0);
  for (const Bytes& after : {Bytes{0, 1, 1}, Bytes{0, 0, 1}, Bytes{0, 0, 0}}) {
    EXPECT_EQ(Send('B', '5', {}), 0);
    EXPECT_EQ(Got('B', '4', {}), after);
  }
  EXPECT_EQ(Send('B', '5', {}), ce::kFixed);
  EXPECT_EQ(Got('B', '4', {}), (Bytes{0, 0, 0}));
}

TEST_F(At88Cards, At88Sc1608AuthenticationTakesEachChallengeOnce) {
  const Bytes q = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  sim_.Card('B').secret = {0xF0, 0x0F, 0x55, 0xAA, 0x12, 0x34, 0x56, 0x78};
  const Bytes answer = {0xF1, 0x2C, 0x10, 0xCD, 0x9B, 0x9F, 0x9B, 0x97};  // q XOR the secret
  EXPECT_EQ(Send('B', '7', answer), ce::kAuthFailed) << "no challenge yet";
  ASSERT_EQ(Send('B', '6', q), 0);
  EXPECT_EQ(Send('B', '7', q), ce::kAuthFailed);
  EXPECT_EQ(Send('B', '7', answer), ce::kAuthFailed) << "a failed answer used the challenge up";
  ASSERT_EQ(Send('B', '6', q), 0);
  EXPECT_EQ(Send('B', '7', answer), 0);
  EXPECT_EQ(Send('B', '7', answer), ce::kAuthFailed) << "and so does a right one";
  ASSERT_EQ(Send('B', '6', q), 0);
  ASSERT_EQ(Send('B', '0', {}), 0);
  EXPECT_EQ(Send('B', '7', answer), ce::kAuthFailed) << "a reset drops the challenge";
}

TEST_F(At88Cards, RequestsThatDoNotFitTheCommandAreRefused) {
  // Every code verified, so only the shape of the request can be at fault.
  ASSERT_EQ(Send('@', '1', k102Code), 0);
  ASSERT_EQ(Send('A', '1', Cat({2}, k1604Code)), 0);
  ASSERT_EQ(Send('B', '1', Cat({5}, k1608Code5)), 0);
  sim_.Card('C').codes[0].verified = true;
  const struct {
    uint8_t cls, cmd;
    Bytes params;
    int error;
  } cases[] = {
      {'C', '5', {0x10, 5, 0x01, 0x02}, ce::kBadRequest},  // five bytes announced, two sent
      {'C', '5', {0x10, 1, 0x01, 0x02}, ce::kBadRequest},
      {'C', '5', {0x10}, ce::kBadRequest},
      {'C', '6', {}, ce::kBadRequest},
      {'C', '1', {0x4D, 0x21}, ce::kBadRequest},
      {'C', '2', {0x10}, ce::kBadRequest},
      {'C', '7', {1, 2, 3, 4}, ce::kBadRequest},
      {'C', '8', {}, ce::kNoCommand},
      {'@', '6', {}, ce::kBadRequest},
      {'@', '7', {}, ce::kBadRequest},
      {'@', '4', {1, 2, 3}, ce::kBadRequest},
      {'@', '5', {0, 1, 2, 3, 4, 5}, ce::kBadRequest},
      {'@', ':', {}, ce::kNoCommand},
      {'A', '1', {5, 0x57, 0xE9}, ce::kBadRequest},  // zones 0..4
      {'A', '4', {0x02, 0x00}, ce::kBadRequest},
      {'A', '4', {0x02, 0x00, 3, 0x01}, ce::kBadRequest},
      {'A', '5', {7, 1, 2}, ce::kBadRequest},
      {'A', '2', {0x02}, ce::kBadRequest},
      {'B', '2', {8, 0, 1}, ce::kBadRequest},  // zones 0..7
      {'B', '3', {5, 0x10}, ce::kBadRequest},
      {'B', '3', {8, 0x10, 1, 0x01}, ce::kBadRequest},
      {'B', '1', {8, 1, 2, 3}, ce::kBadRequest},
      {'B', '8', {5, 1, 2}, ce::kBadRequest},
      {'B', '6', {1, 2, 3}, ce::kBadRequest},
      {'B', '7', {}, ce::kBadRequest},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, static_cast<char>(c.cls)) + static_cast<char>(c.cmd));
    EXPECT_EQ(Send(c.cls, c.cmd, c.params), c.error);
  }
  // Frames too short to hold a command byte.
  EXPECT_EQ(SendFrame({0x02, 0x00, 0x00, 0x03, 0x01}), ce::kBadRequest);
  EXPECT_EQ(SendFrame({0x02, 0x00, 0x01, 'C', 0x03, 0x43 ^ 0x02 ^ 0x01 ^ 0x03}), ce::kBadRequest);
  for (uint8_t cls : {'C', '@', 'A', 'B'}) {
    EXPECT_EQ(sim_.Card(cls).memory, Bytes(sim_.Card(cls).memory.size(), 0xFF)) << cls;
  }
  EXPECT_EQ(sim_.Card('B').codes[5].value, k1608Code5);
}

// The same cards through the library's own commands, as a host drives them.
TEST_F(At88Cards, TheLibraryDrivesEachCard) {
  const uint8_t d[3] = {0xD1, 0xD2, 0xD3};
  const Bytes back = {0xFF, 0xD1, 0xD2, 0xD3, 0xFF};
  uint8_t out[5];
  Bytes wrong = k102Code;
  wrong[0] ^= 0x80;
  EXPECT_EQ(tq415::At88sc102VerifyCode(handle_, wrong.data()), ce::kWrongCode);
  EXPECT_EQ(tq415::At88sc102Write(handle_, 0x30, 3, d), ce::kNotVerified);
  ASSERT_EQ(tq415::At88sc102VerifyCode(handle_, k102Code.data()), 0);
  ASSERT_EQ(tq415::At88sc102Write(handle_, 0x30, 3, d), 0);
  ASSERT_EQ(tq415::At88sc102Read(handle_, 0x2F, 5, out), 0);
  EXPECT_EQ(Bytes(out, out + 5), back);
  const Bytes key1 = {0x61, 0x62, 0x63, 0x64, 0x65, 0x66};
  ASSERT_EQ(tq415::At88sc102WriteCode(handle_, '1', key1.data()), 0);
  ASSERT_EQ(tq415::At88sc102Security2ErasureApp1(handle_, key1.data()), 0);
  ASSERT_EQ(tq415::At88sc102Read(handle_, 0x2F, 5, out), 0);
  EXPECT_EQ(Bytes(out, out + 5), Bytes(5, 0xFF)) << "application zone 1 erased";

  ASSERT_EQ(tq415::At88sc1604VerifyCode(handle_, 2, k1604Code.data()), 0);
  ASSERT_EQ(tq415::At88sc1604Write(handle_, 0x0210, 3, d), 0);
  ASSERT_EQ(tq415::At88sc1604Read(handle_, 0x1020F, 0x105, out), 0);
  EXPECT_EQ(Bytes(out, out + 5), back);
  ASSERT_EQ(tq415::At88sc1604Erase(handle_, 0x0211, 1), 0);
  EXPECT_EQ(sim_.Card('A').memory[0x211], 0xFF);

  ASSERT_EQ(tq415::At88sc1608VerifyCode(handle_, 5, k1608Code5.data()), 0);
  ASSERT_EQ(tq415::At88sc1608Write(handle_, 5, 0x10, 3, d), 0);
  ASSERT_EQ(tq415::At88sc1608Read(handle_, 5, 0x0F, 5, out), 0);
  EXPECT_EQ(Bytes(out, out + 5), back);
  uint8_t f1 = 0xEE, f2 = 0xEE, f3 = 0xEE;
  ASSERT_EQ(tq415::At88sc1608VerifyCode(handle_, 0, k1608Code0.data()), 0);
  ASSERT_EQ(tq415::At88sc1608WriteFuses(handle_), 0);
  ASSERT_EQ(tq415::At88sc1608ReadFuses(handle_, &f1, &f2, &f3), 0);
  EXPECT_EQ(Bytes({f1, f2, f3}), Bytes({0, 1, 1}));
  const uint8_t q[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  sim_.Card('B').secret = Bytes(8, 0x0F);
  uint8_t answer[8];
  for (int i = 0; i < 8; ++i) answer[i] = static_cast<uint8_t>(q[i] ^ 0x0F);
  ASSERT_EQ(tq415::At88sc1608InitAuth(handle_, q), 0);
  EXPECT_EQ(tq415::At88sc1608VerifyAuth(handle_, answer), 0);
}

}  // namespace
