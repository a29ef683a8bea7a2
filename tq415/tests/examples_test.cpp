// Frames byte for byte, the block numbering of the Mifare cards, and the edges of what the
// commands hand back: short answers, counts past the data, refused arguments.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tq415_fixture.h"

namespace {

using Examples = CardReaderBus;

TEST_F(Examples, RequestFramesByteForByte) {
  Open();
  const uint8_t value[4] = {0x30, 0x31, 0x32, 0x33};
  const uint8_t uid[8] = {0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27};
  const uint8_t data[8] = {0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57};
  uint8_t out[1024], last = 0;
  int32_t len = 0;
  const uint8_t apdu[5] = {0x00, 0xB0, 0x00, 0x00, 0x04};
  uint8_t first = 0, atr[64], atrLen = 0;
  const struct {
    std::function<int()> call;
    Bytes frame;
  } cases[] = {
      {[&] { return tq415::MifareInitValue(handle_, false, 5, 2, value); },
       {0x02, 0x00, 0x13, 0x32, 0x35, 0x16, 0x30, 0x31, 0x32, 0x33, 0xCF, 0xCE, 0xCD, 0xCC, 0x30, 0x31, 0x32, 0x33, 0x16,
        0xE9, 0x16, 0xE9, 0x03, 0x03}},
      {[&] { return tq415::ULReadBlock(handle_, 5, out); }, {0x02, 0x00, 0x03, 0x31, 0x32, 0x05, 0x03, 0x04}},
      {[&] { return tq415::Led2Control(handle_, 0x31); }, {0x02, 0x00, 0x02, 0x38, 0x31, 0x03, 0x0A}},
      {[&] { return tq415::TypeAPDU(handle_, false, 0x21, nullptr, 0, out, &len); },
       {0x02, 0x00, 0x05, 0x35, 0x33, 0x21, 0x00, 0x00, 0x03, 0x23}},
      {[&] { return tq415::TypeActivate(handle_, true, out, &len); }, {0x02, 0x00, 0x02, 0x48, 0x30, 0x03, 0x7B}},
      {[&] { return tq415::V15693ReadData(handle_, 0, nullptr, 3, 4, out, &last); },
       {0x02, 0x00, 0x05, 0x36, 0x31, 0x02, 0x03, 0x04, 0x03, 0x06}},
      {[&] { return tq415::V15693GetMessage(handle_, 1, uid, out); },
       {0x02, 0x00, 0x0B, 0x36, 0x34, 0x22, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x03, 0x2A}},
      {[&] { return tq415::V15693WriteData(handle_, 0, nullptr, 1, 2, data); },
       {0x02, 0x00, 0x0D, 0x36, 0x32, 0x02, 0x01, 0x02, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x03, 0x09}},
      {[&] { return tq415::V15693ChooseCard(handle_, 0, nullptr); }, {0x02, 0x00, 0x03, 0x36, 0x33, 0x02, 0x03, 0x05}},
      {[&] { return tq415::V15693LockDSFID(handle_, 0, nullptr); }, {0x02, 0x00, 0x03, 0x36, 0x3C, 0x02, 0x03, 0x0A}},
      // The contact cards.
      {[&] { return tq415::CpuCardWarmReset(handle_, '1', &first, atr, &atrLen); },
       {0x02, 0x00, 0x03, 0x39, 0x32, 0x31, 0x03, 0x38}},
      {[&] { return tq415::CpuCardWarmReset(handle_, 0x130, &first, atr, &atrLen); }, Frame('9', '2', {'0'})},
      {[&] { return tq415::SimWarmReset(handle_, '2', &first, atr, &len); }, Frame(':', '2', {'2'})},
      {[&] { return tq415::SimSelect(handle_, 5); }, {0x02, 0x00, 0x03, 0x3A, 0x35, 0x05, 0x03, 0x08}},
      {[&] { return tq415::CpuCardColdReset(handle_, &first, atr, &atrLen); },
       {0x02, 0x00, 0x02, 0x39, 0x30, 0x03, 0x0A}},
      {[&] { return tq415::ContactApdu(handle_, true, true, 5, apdu, out, &len); },
       Frame(':', '4', {0x00, 0x05, 0x00, 0xB0, 0x00, 0x00, 0x04})},
      {[&] { return tq415::ContactApdu(handle_, false, false, 5, apdu, out, &len); },
       Frame('9', '3', {0x00, 0x05, 0x00, 0xB0, 0x00, 0x00, 0x04})},
  };
  for (const auto& c : cases) {
    sim_.ClearRequests();
    sim_.Script('P', {0x00});
    EXPECT_EQ(c.call(), 0);
    ASSERT_EQ(sim_.Requests().size(), 1u);
    EXPECT_EQ(sim_.Requests()[0], c.frame);
  }
  EXPECT_EQ(sim_.FramingErrors(), 0);
}

TEST(MifareBlocks, S70NumberingAndItsLimits) {
  const struct {
    int sector, block, absolute;  // -1: outside the card
  } cases[] = {{0, 0, 0x00},  {5, 2, 0x16},  {31, 3, 0x7F},  {31, 4, -1}, {32, 0, 0x80}, {32, 15, 0x8F},
               {35, 10, 0xBA}, {39, 15, 0xFF}, {39, 16, -1},  {40, 0, -1}, {261, 2, 0x16}};
  for (const auto& c : cases) {
    uint8_t a = 0xEE;
    EXPECT_EQ(tq415::S70Block(c.sector, c.block, &a), c.absolute >= 0) << c.sector << "," << c.block;
    if (c.absolute >= 0) {
      EXPECT_EQ(a, c.absolute);
    }
  }
  EXPECT_EQ(tq415::S50Block(69, 2), 0x16);
}

TEST_F(Examples, S70OutsideTheCardIsRefusedBeforeAnyIo) {
  Open();
  uint8_t out[16] = {0xEE};
  const uint8_t v[16] = {0};
  EXPECT_EQ(tq415::MifareReadBlock(handle_, true, 31, 4, out), tq415::kOutsideCard);
  EXPECT_EQ(tq415::MifareWriteBlock(handle_, true, 40, 0, v), tq415::kOutsideCard);
  EXPECT_EQ(tq415::MifareInitValue(handle_, true, 39, 16, v), tq415::kOutsideCard);
  EXPECT_EQ(tq415::MifareIncrement(0, true, 39, 16, v), tq415::kOutsideCard) << "the check comes first";
  EXPECT_TRUE(bus_.Transfers(reader_).empty());
  EXPECT_EQ(out[0], 0xEE);
}

TEST_F(Examples, ArgumentsThatCannotBeSentAreRefusedBeforeAnyIo) {
  Open();
  Bytes apdu(1015, 0x11);
  uint8_t out[1024];
  int32_t len = -5;
  EXPECT_EQ(tq415::TypeAPDU(handle_, false, 0, apdu.data(), 1015, out, &len), tq415::kClassMismatch);
  EXPECT_EQ(tq415::TypeAPDU(handle_, true, 0, nullptr, 4, out, &len), tq415::kClassMismatch);
  EXPECT_EQ(tq415::MifareLoadSecKey(handle_, false, 0x60, 0, nullptr), tq415::kClassMismatch);
  EXPECT_EQ(tq415::V15693ChooseCard(handle_, 1, nullptr), tq415::kClassMismatch);
  EXPECT_EQ(tq415::ULGetCardID(handle_, nullptr), tq415::kClassMismatch);
  EXPECT_EQ(len, -5);
  EXPECT_TRUE(bus_.Transfers(reader_).empty());
  // The longest APDU that fits makes a 1024-byte frame.
  sim_.Script('P', {0x00, 0x90, 0x00});
  EXPECT_EQ(tq415::TypeAPDU(handle_, false, 0, apdu.data(), 1014, out, &len), 0);
  EXPECT_EQ(sim_.Requests().back().size(), 1024u);
  EXPECT_EQ(len, 2);
}

TEST_F(Examples, ShortAnswersHandBackOnlyWhatCame) {
  Open();
  uint8_t out[8];
  uint8_t last = 0xEE;
  int32_t len = -5;
  // Reset: two data bytes then zeros; no data, four zeros.
  std::memset(out, 0xEE, sizeof out);
  sim_.Script('P', {0xAB, 0xCD});
  EXPECT_EQ(tq415::Reset(handle_, '0', out), 0);
  EXPECT_EQ(Bytes(out, out + 5), (Bytes{0xAB, 0xCD, 0, 0, 0xEE}));
  std::memset(out, 0xEE, sizeof out);
  sim_.Script('P', {});
  EXPECT_EQ(tq415::Reset(handle_, '0', out), 0);
  EXPECT_EQ(Bytes(out, out + 5), (Bytes{0, 0, 0, 0, 0xEE}));
  // APDU answers: 90 00 61 gives 00 61; one or no data byte gives a length of 0.
  std::memset(out, 0xEE, sizeof out);
  sim_.Script('P', {0x90, 0x00, 0x61});
  EXPECT_EQ(tq415::TypeAPDU(handle_, false, 0, nullptr, 0, out, &len), 0);
  EXPECT_EQ(Bytes(out, out + 3), (Bytes{0x00, 0x61, 0xEE}));
  EXPECT_EQ(len, 2);
  for (const Bytes& d : {Bytes{0x90}, Bytes{}}) {
    std::memset(out, 0xEE, sizeof out);
    sim_.Script('P', d);
    EXPECT_EQ(tq415::TypeAPDU(handle_, false, 0, nullptr, 0, out, &len), 0);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(out[0], 0xEE);
  }
  // Block reads: 11 22 33 gives 11 22 and 33; no data leaves the trailing byte alone.
  std::memset(out, 0xEE, sizeof out);
  sim_.Script('P', {0x11, 0x22, 0x33});
  EXPECT_EQ(tq415::V15693ReadData(handle_, 0, nullptr, 0, 1, out, &last), 0);
  EXPECT_EQ(Bytes(out, out + 3), (Bytes{0x11, 0x22, 0xEE}));
  EXPECT_EQ(last, 0x33);
  std::memset(out, 0xEE, sizeof out);
  last = 0xEE;
  sim_.Script('P', {});
  EXPECT_EQ(tq415::V15693ReadSafeBit(handle_, 0, nullptr, 0, 1, &last, out), 0);
  EXPECT_EQ(last, 0xEE);
  EXPECT_EQ(out[0], 0xEE);
  // Self-test with no data byte says so and leaves its output alone; with one it hands it back.
  sim_.Script('P', {});
  out[0] = 0xEE;
  EXPECT_EQ(tq415::AutoTestICCard(handle_, out), tq415::kBadAnswerLength);
  EXPECT_EQ(out[0], 0xEE);
  sim_.Script('P', {0x00});
  EXPECT_EQ(tq415::AutoTestICCard(handle_, out), 0);
  EXPECT_EQ(out[0], 0x00);
}

TEST_F(Examples, VicinityErrorResults) {
  Open();
  const struct {
    Bytes data;
    int result;
  } cases[] = {{{0x01, 0x0F}, 0x10F}, {{0x02, 0x0F}, 2}, {{0x01}, 1}, {{0x00, 0x05}, tq415::kErrorWithoutCode},
               {{}, tq415::kErrorWithoutCode}};
  for (const auto& c : cases) {
    sim_.Script('E', c.data);
    EXPECT_EQ(tq415::V15693LockAFI(handle_, 0, nullptr), c.result);
  }
  // Other families report the reader's byte as it is.
  sim_.Script('E', {0x01, 0x0F});
  EXPECT_EQ(tq415::ULHalt(handle_), 1);
}

using CardModels = CardReaderBus;

TEST_F(CardModels, ProcessorCardsAnswerApdusWithTheirStatusWord) {
  Open();
  const uint8_t select[7] = {0x00, 0xA4, 0x04, 0x00, 0x02, 0x3F, 0x00};
  for (bool typeB : {false, true}) {
    uint8_t out[8] = {0};
    int32_t len = -5;
    ASSERT_EQ(tq415::TypeAPDU(handle_, typeB, 0, select, 7, out, &len), 0);
    EXPECT_EQ(len, 2);
    EXPECT_EQ(out[0], 0x90);
    EXPECT_EQ(out[1], 0x00);
  }
}

TEST_F(CardModels, ContactCardsResetWithTheirAtrAndAnswerApdus) {
  Open();
  const uint8_t select[7] = {0x00, 0xA4, 0x04, 0x00, 0x02, 0x3F, 0x00};
  for (bool sim : {false, true}) {
    uint8_t first = 0, atr[8] = {0}, atrLen = 0, out[8] = {0};
    int32_t len = -5;
    if (sim) {
      ASSERT_EQ(tq415::SimSelect(handle_, 1), 0);
      ASSERT_EQ(tq415::SimColdReset(handle_, &first, atr, &len), 0);
      EXPECT_EQ(len, 3);
      ASSERT_EQ(tq415::SimWarmReset(handle_, '2', &first, atr, &len), 0);
    } else {
      ASSERT_EQ(tq415::CpuCardColdReset(handle_, &first, atr, &atrLen), 0);
      EXPECT_EQ(atrLen, 3);
      ASSERT_EQ(tq415::CpuCardWarmReset(handle_, '1', &first, atr, &atrLen), 0);
    }
    EXPECT_EQ(first, 0x3B);
    EXPECT_EQ(Bytes(atr, atr + 3), Bytes({static_cast<uint8_t>(sim ? 0x31 : 0x21), 0x00, 0x42}));
    for (bool t1 : {false, true}) {
      ASSERT_EQ(tq415::ContactApdu(handle_, sim, t1, 7, select, out, &len), 0);
      EXPECT_EQ(len, 2);
      EXPECT_EQ(Bytes(out, out + 2), Bytes({0x90, 0x00}));
    }
    EXPECT_EQ(sim ? tq415::SimCardPowerOff(handle_) : tq415::CpuCardPowerOff(handle_), 0);
  }
}

TEST_F(CardModels, MifareValueBlockCountsUpAndDown) {
  Open();
  const uint8_t key[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const uint8_t hundred[4] = {100, 0, 0, 0}, seven[4] = {7, 0, 0, 0};
  ASSERT_EQ(tq415::MifareLoadSecKey(handle_, false, 0x60, 1, key), 0);
  EXPECT_EQ(sim_.LoadedKey(), Bytes(key, key + 6));
  ASSERT_EQ(tq415::MifareInitValue(handle_, false, 1, 1, hundred), 0);
  ASSERT_EQ(tq415::MifareIncrement(handle_, false, 1, 1, seven), 0);
  ASSERT_EQ(tq415::MifareDecrement(handle_, false, 1, 1, seven), 0);
  ASSERT_EQ(tq415::MifareDecrement(handle_, false, 1, 1, seven), 0);
  uint8_t block[16];
  ASSERT_EQ(tq415::MifareReadBlock(handle_, false, 1, 1, block), 0);
  EXPECT_EQ(Bytes(block, block + 16),
            (Bytes{93, 0, 0, 0, 0xA2, 0xFF, 0xFF, 0xFF, 93, 0, 0, 0, 5, 0xFA, 5, 0xFA}));
  // A block that does not hold a value cannot be counted.
  EXPECT_EQ(tq415::MifareIncrement(handle_, false, 2, 0, seven), 4);
}

TEST_F(CardModels, S70BlocksOfTheLargeSectorsReachTheirAbsoluteNumbers) {
  Open();
  uint8_t data[16];
  for (int i = 0; i < 16; ++i) data[i] = static_cast<uint8_t>(0xC0 + i);
  ASSERT_EQ(tq415::MifareWriteBlock(handle_, true, 39, 15, data), 0);
  ASSERT_EQ(tq415::MifareWriteBlock(handle_, true, 32, 0, data), 0);
  EXPECT_EQ(sim_.MifareBlock(0xFF), Bytes(data, data + 16));
  EXPECT_EQ(sim_.MifareBlock(0x80), Bytes(data, data + 16));
  uint8_t out[16] = {0};
  ASSERT_EQ(tq415::MifareReadBlock(handle_, true, 295, 15, out), 0) << "sector 295 is sector 39";
  EXPECT_EQ(Bytes(out, out + 16), Bytes(data, data + 16));
  // The S50 card has 64 blocks: block 0x80 is refused by the card, not by the library.
  EXPECT_EQ(tq415::MifareReadBlock(handle_, false, 32, 0, out), 3);
}

TEST_F(CardModels, VicinityCardKeepsBlocksAndLocks) {
  Open();
  const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const uint8_t uid[8] = {0xE0, 0x04, 0x01, 0x50, 0x12, 0x34, 0x56, 0x78};
  const uint8_t stranger[8] = {0};
  ASSERT_EQ(tq415::V15693WriteData(handle_, 1, uid, 2, 2, data), 0);
  ASSERT_EQ(tq415::V15693LockBlock(handle_, 0, nullptr, 3), 0);
  EXPECT_EQ(tq415::V15693WriteData(handle_, 0, nullptr, 3, 1, data), 0x112);
  EXPECT_EQ(tq415::V15693ChooseCard(handle_, 1, stranger), 0x10F);
  uint8_t out[16], last = 0xEE;
  ASSERT_EQ(tq415::V15693ReadData(handle_, 0, nullptr, 2, 2, out, &last), 0);
  EXPECT_EQ(Bytes(out, out + 8), Bytes(data, data + 8));
  ASSERT_EQ(tq415::V15693ReadSafeBit(handle_, 0, nullptr, 2, 2, &last, out), 0);
  EXPECT_EQ(Bytes(out, out + 2), (Bytes{0, 1}));
}

}  // namespace

namespace {

using ContactCards = CardReaderBus;

int Writes(const platform::FakeHidBus& bus, int device) {
  int n = 0;
  for (const auto& t : bus.Transfers(device)) n += t.kind == platform::FakeHidTransfer::kWrite ? 1 : 0;
  return n;
}

TEST_F(ContactCards, AtrAnswers) {
  Open();
  const struct {
    Bytes data;
    int first;
    Bytes atr;
  } cases[] = {
      {{0x06, 0x3B, 0x01, 0x02, 0x03, 0x04, 0x05}, 0x3B, {0x01, 0x02, 0x03, 0x04, 0x05}},
      {{0x01, 0x3B}, 0x3B, {}},
      {{0x00, 0x3B, 0x77}, 0x3B, {}},              // a count of 0 gives a length of 0
      {{0x09, 0x3B, 0x01, 0x02}, 0x3B, {0x01, 0x02}},  // a count past the data is cut to it
      {{0x05}, 0xEE, {}},  // the count alone: first is not written
      {{}, 0xEE, {}},
  };
  for (const auto& c : cases) {
    for (bool sim : {false, true}) {
      for (bool warm : {false, true}) {
        SCOPED_TRACE(testing::Message() << sim << warm << " " << c.data.size());
        uint8_t first = 0xEE, atr[16];
        std::memset(atr, 0xEE, sizeof atr);
        uint8_t lenByte[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        int32_t len = -5;
        sim_.Script('P', c.data);
        int r;
        if (sim) {
          r = warm ? tq415::SimWarmReset(handle_, '0', &first, atr, &len) : tq415::SimColdReset(handle_, &first, atr, &len);
        } else {
          r = warm ? tq415::CpuCardWarmReset(handle_, '0', &first, atr, lenByte)
                   : tq415::CpuCardColdReset(handle_, &first, atr, lenByte);
        }
        ASSERT_EQ(r, 0);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(Bytes(atr, atr + c.atr.size()), c.atr);
        EXPECT_EQ(atr[c.atr.size()], 0xEE);
        if (sim) {
          EXPECT_EQ(len, static_cast<int32_t>(c.atr.size()));
        } else {
          // One byte, and only one.
          EXPECT_EQ(lenByte[0], c.atr.size());
          EXPECT_EQ(Bytes(lenByte + 1, lenByte + 4), Bytes({0xEE, 0xEE, 0xEE}));
          EXPECT_EQ(len, -5);
        }
      }
    }
  }
}

TEST_F(ContactCards, ApduAnswers) {
  Open();
  const uint8_t apdu[4] = {0x00, 0x84, 0x00, 0x00};
  const struct {
    Bytes data;
    Bytes response;
  } cases[] = {
      {{0x00, 0x02, 0x90, 0x00}, {0x90, 0x00}},
      {{0x00, 0x09, 0x90, 0x00}, {0x90, 0x00}},        // a length past the data is cut to it
      {{0x01, 0x00, 0x61, 0x10, 0x90}, {0x61, 0x10, 0x90}},
      {{0x00, 0x00, 0x55}, {}},
      {{0x00}, {}},
  };
  for (const auto& c : cases) {
    for (int op = 0; op < 4; ++op) {
      uint8_t out[16];
      std::memset(out, 0xEE, sizeof out);
      int32_t len = -5;
      sim_.Script('P', c.data);
      ASSERT_EQ(tq415::ContactApdu(handle_, op & 1, op & 2, 4, apdu, out, &len), 0);
      EXPECT_EQ(len, static_cast<int32_t>(c.response.size()));
      EXPECT_EQ(Bytes(out, out + c.response.size()), c.response);
      EXPECT_EQ(out[c.response.size()], 0xEE);
    }
  }
}

TEST_F(ContactCards, RefusedBeforeAnyIo) {
  Open();
  Bytes apdu(1016, 0x11);
  uint8_t first = 0xEE, atr[4] = {0xEE}, atrLen = 0xEE, out[1024];
  int32_t len = -5;
  for (int mode : {0x33, 0x2F, 0, 0x133}) {
    EXPECT_EQ(tq415::CpuCardWarmReset(handle_, mode, &first, atr, &atrLen), tq415::kClassMismatch);
    EXPECT_EQ(tq415::SimWarmReset(handle_, mode, &first, atr, &len), tq415::kClassMismatch);
  }
  for (bool sim : {false, true}) {
    EXPECT_EQ(tq415::ContactApdu(handle_, sim, false, 1016, apdu.data(), out, &len), tq415::kClassMismatch);
    EXPECT_EQ(tq415::ContactApdu(handle_, sim, true, 4, nullptr, out, &len), tq415::kClassMismatch);
    EXPECT_EQ(tq415::ContactApdu(handle_, sim, true, 4, apdu.data(), out, nullptr), tq415::kClassMismatch);
  }
  EXPECT_EQ(tq415::CpuCardColdReset(handle_, &first, atr, nullptr), tq415::kClassMismatch);
  EXPECT_EQ(tq415::SimColdReset(handle_, nullptr, atr, &len), tq415::kClassMismatch);
  EXPECT_EQ(first, 0xEE);
  EXPECT_EQ(atr[0], 0xEE);
  EXPECT_EQ(atrLen, 0xEE);
  EXPECT_EQ(len, -5);
  EXPECT_TRUE(bus_.Transfers(reader_).empty());
  // The longest APDU a contact card takes makes a 1024-byte frame.
  sim_.Script('P', {0x00, 0x02, 0x90, 0x00});
  EXPECT_EQ(tq415::ContactApdu(handle_, true, false, 1015, apdu.data(), out, &len), 0);
  EXPECT_EQ(sim_.Requests().back().size(), 1024u);
  EXPECT_EQ(len, 2);
}

TEST_F(ContactCards, FramesOfOneAndTwoReports) {
  Open();
  Bytes apdu(56, 0x22);
  uint8_t out[8];
  int32_t len = -5;
  const struct {
    int m;
    size_t frame;
    int writes;
  } cases[] = {{55, 64, 1}, {56, 65, 2}};
  for (const auto& c : cases) {
    const int before = Writes(bus_, reader_);
    sim_.Script('P', {0x00, 0x00});
    ASSERT_EQ(tq415::ContactApdu(handle_, false, false, c.m, apdu.data(), out, &len), 0);
    EXPECT_EQ(sim_.Requests().back().size(), c.frame);
    EXPECT_EQ(Writes(bus_, reader_) - before, c.writes);
  }
}

}  // namespace

namespace {

using Sle4442 = CardReaderBus;

TEST_F(Sle4442, AWriteOf40BytesGoesInOneReport) {
  Open();
  Bytes data(40, 0x33);
  sim_.Script('P', {});
  const int before = Writes(bus_, reader_);
  ASSERT_EQ(tq415::Sle4442Write(handle_, 0x20, 40, data.data()), 0);
  EXPECT_EQ(sim_.Requests().back().size(), 49u);
  EXPECT_EQ(Writes(bus_, reader_) - before, 1);
}

}  // namespace

namespace {

// A command's frame, its size and the reports it went in; each is answered with success.
struct SentFrame {
  std::function<int()> call;
  Bytes head;  // the whole frame, or its head when shorter than size
  size_t size;
  int writes;
};

class FrameReports : public CardReaderBus {
 protected:
  template <size_t N>
  void ExpectSent(const SentFrame (&cases)[N]) {
    for (const SentFrame& c : cases) {
      sim_.Script('P', {});
      const int before = Writes(bus_, reader_);
      ASSERT_EQ(c.call(), 0);
      const Bytes& sent = sim_.Requests().back();
      ASSERT_EQ(sent.size(), c.size);
      EXPECT_EQ(Bytes(sent.begin(), sent.begin() + static_cast<long>(c.head.size())), c.head);
      EXPECT_EQ(Writes(bus_, reader_) - before, c.writes);
    }
    EXPECT_EQ(sim_.FramingErrors(), 0);
    EXPECT_EQ(sim_.PauseErrors(), 0);
  }
};

using MemoryCards = FrameReports;

TEST_F(MemoryCards, FramesByteForByteAndTheirReports) {
  Open();
  const uint8_t data7[7] = {0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46};
  Bytes data(264, 0x5C);
  uint8_t out[300];
  const SentFrame cases[] = {
      {[&] { return tq415::At24Read(handle_, 1, 0x1234, 3, out); },
       {0x02, 0x00, 0x06, 0x3E, 0x30, 0x01, 0x03, 0x12, 0x34, 0x03, 0x2D}, 11, 1},
      {[&] { return tq415::At24Write(handle_, 5, 6, 7, data7); },
       {0x02, 0x00, 0x0D, 0x3E, 0x31, 0x05, 0x07, 0x00, 0x06, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x03, 0x40}, 18, 1},
      {[&] { return tq415::Sle4428WriteProtected(handle_, 0x2345, 40, data.data()); },
       {0x02, 0x00, 0x2D, 0x44, 0x35, 0x23, 0x45, 0x28}, 50, 1},
      {[&] { return tq415::At24Write(handle_, 1, 0, 53, data.data()); }, {0x02, 0x00, 0x3B}, 64, 1},
      {[&] { return tq415::Sle4428Write(handle_, 0, 54, data.data()); }, {0x02, 0x00, 0x3B}, 64, 1},
      {[&] { return tq415::Sle4428Write(handle_, 0, 55, data.data()); }, {0x02, 0x00, 0x3C}, 65, 2},
      {[&] { return tq415::At45Write(handle_, 0x0102, data.data()); }, {0x02, 0x01, 0x0C, 0x3F, 0x32, 0x01, 0x02}, 273, 5},
  };
  ExpectSent(cases);
}

// Every memory-card read writes the length asked for, whatever came: the data bytes first, then
// zeros; never the answer's end or check byte, never what the buffer held before, never more.
TEST_F(MemoryCards, ReadsWriteTheLengthAskedForDataThenZeros) {
  Open();
  const struct {
    const char* name;
    std::function<int(uint8_t*)> read;
    size_t length;
  } reads[] = {
      {"AT24CXXRead", [&](uint8_t* o) { return tq415::At24Read(handle_, 1, 0, 4, o); }, 4},
      {"AT45DB041Read", [&](uint8_t* o) { return tq415::At45Read(handle_, 7, o); }, 264},
      {"SLE4442Read", [&](uint8_t* o) { return tq415::Sle4442Read(handle_, 0, 0x105, o); }, 5},
      {"SLE4442ReadProtectBit", [&](uint8_t* o) { return tq415::Sle4442ReadProtectBits(handle_, o); }, 32},
      {"SLE4442ReadSafety", [&](uint8_t* o) { return tq415::Sle4442ReadSecurity(handle_, o); }, 4},
      {"Sle4428Read", [&](uint8_t* o) { return tq415::Sle4428Read(handle_, 0, 6, o); }, 6},
      {"Sle4428ReadProtectBit", [&](uint8_t* o) { return tq415::Sle4428ReadProtectBits(handle_, 0, 7, o); }, 7},
      {"AT88SC102Read", [&](uint8_t* o) { return tq415::At88sc102Read(handle_, 0, 8, o); }, 8},
      {"AT88SC1604Read", [&](uint8_t* o) { return tq415::At88sc1604Read(handle_, 0, 9, o); }, 9},
      {"AT88SC1608Read", [&](uint8_t* o) { return tq415::At88sc1608Read(handle_, 0, 0, 10, o); }, 10},
  };
  for (const auto& r : reads) {
    // None, three, all and more than all of the bytes asked for.
    for (size_t n : {size_t{0}, size_t{3}, r.length, r.length + 5}) {
      SCOPED_TRACE(testing::Message() << r.name << " with " << n << " data bytes");
      Bytes data(n);
      for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(0xA0 + i);
      uint8_t out[300];
      std::memset(out, 0xEE, sizeof out);
      sim_.Script('P', data);
      ASSERT_EQ(r.read(out), 0);
      for (size_t i = 0; i < r.length; ++i) ASSERT_EQ(out[i], i < n ? static_cast<uint8_t>(0xA0 + i) : 0) << "byte " << i;
      EXPECT_EQ(out[r.length], 0xEE) << "written past the length";
    }
  }
  // The case worked out by hand: four asked for, 11 22 33 came; the end byte 03 is not handed out.
  uint8_t out[5] = {0x55, 0x55, 0x55, 0x55, 0x55};
  sim_.Script('P', {0x11, 0x22, 0x33});
  ASSERT_EQ(tq415::At24Read(handle_, 1, 0, 4, out), 0);
  EXPECT_EQ(Bytes(out, out + 5), (Bytes{0x11, 0x22, 0x33, 0x00, 0x55}));
}

}  // namespace

namespace {

using SecureCards = FrameReports;

TEST_F(SecureCards, CodeZonesChooseHowManyCodeBytesGo) {
  Open();
  const uint8_t code[6] = {0x20, 0x21, 0x22, 0x23, 0x24, 0x25};
  const struct {
    int zone;
    Bytes frame;
  } cases[] = {
      {'1', {0x02, 0x00, 0x09, 0x40, 0x37, 0x31, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x03, 0x4F}},
      {'0', {0x02, 0x00, 0x05, 0x40, 0x37, 0x30, 0x20, 0x21, 0x03, 0x42}},
      {0x130, {0x02, 0x00, 0x05, 0x40, 0x37, 0x30, 0x20, 0x21, 0x03, 0x42}},
      {'2', Frame('@', '7', {'2', 0x20, 0x21, 0x22, 0x23})},
  };
  for (const auto& c : cases) {
    sim_.Script('P', {});
    ASSERT_EQ(tq415::At88sc102WriteCode(handle_, c.zone, code), 0);
    EXPECT_EQ(sim_.Requests().back(), c.frame);
  }
  sim_.ClearRequests();
  const size_t transfers = bus_.Transfers(reader_).size();
  for (int zone : {int{'3'}, int{'/'}, 0x00, 0x1FF}) {
    EXPECT_EQ(tq415::At88sc102WriteCode(handle_, zone, code), tq415::kClassMismatch);
  }
  EXPECT_EQ(tq415::At88sc102WriteCode(handle_, '1', nullptr), tq415::kClassMismatch);
  EXPECT_EQ(bus_.Transfers(reader_).size(), transfers);
  EXPECT_TRUE(sim_.Requests().empty());
}

TEST_F(SecureCards, FramesByteForByteAndTheirReports) {
  Open();
  Bytes data(64, 0x5C);
  uint8_t out[300];
  const SentFrame cases[] = {
      {[&] { return tq415::At88sc1604Read(handle_, 0x12345, 0x104, out); },
       {0x02, 0x00, 0x05, 0x41, 0x32, 0x23, 0x45, 0x04, 0x03, 0x15}, 10, 1},
      {[&] { return tq415::At88sc102Write(handle_, 0x12, 60, data.data()); }, {0x02, 0x00, 0x40, 0x40, 0x36, 0x12, 60}, 69, 2},
      {[&] { return tq415::At88sc102Write(handle_, 0x12, 4, data.data()); }, {0x02, 0x00, 0x08, 0x40, 0x36, 0x12, 4}, 13, 1},
      {[&] { return tq415::At88sc102Write(handle_, 0, 54, data.data()); }, {0x02, 0x00, 0x3A}, 63, 1},
      {[&] { return tq415::At88sc102Write(handle_, 0, 56, data.data()); }, {0x02, 0x00, 0x3C}, 65, 2},
      {[&] { return tq415::At88sc1604Write(handle_, 0, 53, data.data()); }, {0x02, 0x00, 0x3A}, 63, 1},
      {[&] { return tq415::At88sc1604Write(handle_, 0, 55, data.data()); }, {0x02, 0x00, 0x3C}, 65, 2},
      {[&] { return tq415::At88sc1608Write(handle_, 1, 2, 53, data.data()); }, {0x02, 0x00, 0x3A, 0x42, 0x33, 1, 2, 53}, 63, 1},
      {[&] { return tq415::At88sc1608Write(handle_, 1, 2, 55, data.data()); }, {0x02, 0x00, 0x3C}, 65, 2},
  };
  ExpectSent(cases);
}

TEST_F(SecureCards, FusesComeOneByteEach) {
  Open();
  uint8_t f1 = 0xEE, f2 = 0xEE, f3 = 0xEE;
  sim_.Script('P', {0x04, 0xB1, 0xB2});
  ASSERT_EQ(tq415::At88sc1608ReadFuses(handle_, &f1, &f2, &f3), 0);
  EXPECT_EQ(Bytes({f1, f2, f3}), Bytes({0x04, 0xB1, 0xB2}));
  // A short answer: the fuses that did not come read as 0, as the bytes of the memory reads do.
  const struct {
    Bytes data;
    Bytes fuses;
  } shortAnswers[] = {{{0x07, 0x08}, {0x07, 0x08, 0x00}}, {{0x07}, {0x07, 0x00, 0x00}}, {{}, {0x00, 0x00, 0x00}}};
  for (const auto& c : shortAnswers) {
    f1 = f2 = f3 = 0xEE;
    sim_.Script('P', c.data);
    ASSERT_EQ(tq415::At88sc1608ReadFuses(handle_, &f1, &f2, &f3), 0);
    EXPECT_EQ(Bytes({f1, f2, f3}), c.fuses);
  }
  // Each output must be there before anything is sent.
  const size_t transfers = bus_.Transfers(reader_).size();
  EXPECT_EQ(tq415::At88sc1608ReadFuses(handle_, &f1, nullptr, &f3), tq415::kClassMismatch);
  EXPECT_EQ(tq415::At88sc1608ReadFuses(handle_, &f1, &f2, nullptr), tq415::kClassMismatch);
  EXPECT_EQ(bus_.Transfers(reader_).size(), transfers);
}

}  // namespace
