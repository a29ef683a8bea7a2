// The simulated capture device: its frames, its faults and its held captures.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "dactalgcap_sim.h"
#include "device.h"
#include "platform/thread.h"

namespace {

using dactalgcap::Device;
using Frame = std::vector<unsigned char>;

Frame Impression(uint32_t finger, uint32_t capture) {
  Frame f(DACTALGCAP_IMAGE_BYTES);
  dactalgcap::FingerImpression(finger, capture, f.data());
  return f;
}

// One capture as the adapter makes it; an empty frame when it failed.
Frame Capture(Device& d) {
  Frame f(DACTALGCAP_IMAGE_BYTES, 0x11);
  if (d.BeginCapture(0) != 1) return {};
  const int r = d.GetRawData(0, f.data());
  d.EndCapture(0);
  return r == 1 ? f : Frame{};
}

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device.Reset();
    ASSERT_EQ(device.Init(), 1);
  }
  void TearDown() override { device.Close(); }
  Device& device = Device::Instance();
};

TEST(FingerImpression, IsSeededAndFreshForEachCapture) {
  const Frame first = Impression(3, 0);
  EXPECT_EQ(Impression(3, 0), first);
  EXPECT_NE(Impression(3, 1), first);
  EXPECT_NE(Impression(4, 0), first);
  // Dark ridges on a light ground.
  EXPECT_LT(*std::min_element(first.begin(), first.end()), 100);
  EXPECT_GT(*std::max_element(first.begin(), first.end()), 180);
}

TEST_F(DeviceTest, ServesBlankFramesUntilPressedThenQueuedFramesThenImpressions) {
  device.SetFinger(5, 60000);
  EXPECT_EQ(Capture(device), Frame(DACTALGCAP_IMAGE_BYTES, 255));
  device.SetFinger(5, 0);
  const Frame queued(DACTALGCAP_IMAGE_BYTES, 42);
  EXPECT_TRUE(device.QueueFrame(queued.data()));
  EXPECT_EQ(Capture(device), queued);
  EXPECT_EQ(Capture(device), Impression(5, 0));
  EXPECT_EQ(Capture(device), Impression(5, 1));
  EXPECT_EQ(device.CallCount(dactalgcap::kRawData), 4);
  EXPECT_EQ(device.OpenCaptures(), 0);
}

TEST_F(DeviceTest, FailsAsScriptedAndOnlyWhenOpen) {
  device.SetFinger(5, 0);
  device.FailNext(dactalgcap::kBegin, 2);
  EXPECT_TRUE(Capture(device).empty());
  EXPECT_TRUE(Capture(device).empty());
  EXPECT_FALSE(Capture(device).empty());
  device.Unplug(dactalgcap::kRawData);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Capture(device).empty());
  EXPECT_EQ(device.OpenCaptures(), 0);  // each failed raw image was still ended
  device.PlugIn();
  EXPECT_FALSE(Capture(device).empty());
  unsigned char image[DACTALGCAP_IMAGE_BYTES];
  EXPECT_EQ(device.GetRawData(0, image), 0);  // outside a capture
  device.Close();
  EXPECT_FALSE(device.IsOpen());
  EXPECT_EQ(device.BeginCapture(0), 0);
  device.SetInitResult(0);
  EXPECT_EQ(device.Init(), 0);
  EXPECT_FALSE(device.IsOpen());
}

TEST_F(DeviceTest, AHeldCaptureEndsWithTheFrameGivenOrFailsAtItsTimeOut) {
  device.HoldCaptures(true);
  Frame got;
  int result = -5;
  platform::Thread worker;
  ASSERT_TRUE(worker.Start([&] {
    got.assign(DACTALGCAP_IMAGE_BYTES, 0);
    device.BeginCapture(0);
    result = device.GetRawData(0, got.data());
    device.EndCapture(0);
  }));
  ASSERT_TRUE(device.WaitHeld(1, 10000));
  const Frame given(DACTALGCAP_IMAGE_BYTES, 77);
  EXPECT_TRUE(device.Release(given.data()));
  EXPECT_FALSE(device.Release(given.data()));  // released already
  worker.Join();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(got, given);
  EXPECT_NE(device.CaptureThread(), platform::CurrentThreadId());

  device.SetHoldTimeout(0);
  EXPECT_TRUE(Capture(device).empty());
  EXPECT_FALSE(device.WaitHeld(1, 0));
}

}  // namespace
