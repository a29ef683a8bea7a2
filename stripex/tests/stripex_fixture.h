// A reader on the fake HID bus, on the virtual clock, and the checks every test ends with: no
// handle open and no buffer left.
#pragma once

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/hid_fake.h"
#include "readers/stripe_reader.h"
#include "stripex/transport.h"
#include "platform/wiped_buffer.h"

class StripexBus : public ::testing::Test {
 protected:
  StripexBus() : clockScope_(clock_), busScope_(bus_) {
    reader_ = bus_.Add({"\\\\?\\hid#vid_0801&pid_0005", stripex::kReaderVendorId, stripex::kReaderProductId,
                        {9, 9}, &readerSim_});
  }
  void TearDown() override {
    EXPECT_EQ(bus_.OpenHandles(), 0);
    EXPECT_EQ(platform::LiveBuffers(), 0);
  }

  platform::VirtualClock clock_{1000};
  platform::ScopedClock clockScope_;
  platform::FakeHidBus bus_;
  platform::ScopedHidBus busScope_;
  readers::StripeReader readerSim_;
  int reader_ = -1;
};
