// The card reader on the fake HID bus, on the virtual clock, opened through the caller's handle
// variable; every test ends with no handle open and no buffer left.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.h"
#include "platform/hid_fake.h"
#include "readers/card_reader.h"
#include "tq415/commands.h"
#include "tq415/transport.h"
#include "platform/wiped_buffer.h"

using Bytes = std::vector<uint8_t>;

// A request frame as the reader expects it.
inline Bytes Frame(uint8_t cls, uint8_t command, const Bytes& params) {
  const size_t l = params.size() + 2;
  Bytes f{0x02, static_cast<uint8_t>(l >> 8), static_cast<uint8_t>(l), cls, command};
  for (uint8_t b : params) f.push_back(b);
  f.push_back(0x03);
  f.push_back(tq415::XorChecksum(f.data(), f.size()));
  return f;
}

class CardReaderBus : public ::testing::Test {
 protected:
  CardReaderBus() : clockScope_(clock_), busScope_(bus_) {
    reader_ = bus_.Add({"\\\\?\\hid#vid_5131&pid_2007", tq415::kReaderVendorId, tq415::kReaderProductId,
                        {65, 65}, &sim_});
  }
  void Open() {
    ASSERT_EQ(tq415::OpenRU(&handle_), 0);
    ASSERT_NE(handle_, tq415::kNoReader);
  }
  void TearDown() override {
    if (handle_ != tq415::kNoReader) {
      EXPECT_EQ(tq415::CloseRU(&handle_), 0);
    }
    EXPECT_EQ(bus_.OpenHandles(), 0);
    EXPECT_EQ(tq415::OpenReaderHandles(), 0);
    EXPECT_EQ(platform::LiveBuffers(), 0);
  }
  int Reads() const {
    int n = 0;
    for (const auto& t : bus_.Transfers(reader_)) n += t.kind == platform::FakeHidTransfer::kRead ? 1 : 0;
    return n;
  }

  platform::VirtualClock clock_{1000};
  platform::ScopedClock clockScope_;
  platform::FakeHidBus bus_;
  platform::ScopedHidBus busScope_;
  readers::CardReader sim_;
  int reader_ = -1;
  int32_t handle_ = tq415::kNoReader;
};
