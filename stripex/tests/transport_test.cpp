// Finding the reader among the interfaces, and the report transfers with their time-outs.
#include <gtest/gtest.h>

#include "platform/last_error.h"
#include "stripex/transport.h"
#include "stripex_fixture.h"

namespace {

class Search : public StripexBus {
 protected:
  int AddOther(const char* path, uint16_t vid = 0x046D, uint16_t pid = 0xC31C) {
    return bus_.Add({path, vid, pid, {9, 9}, nullptr});
  }
};

TEST_F(Search, IndexCountsOnlyMatchingInterfacesAndZeroFindsNothing) {
  platform::SetLastSystemError(0);
  EXPECT_EQ(stripex::OpenHidDeviceByIndex(stripex::kReaderVendorId, stripex::kReaderProductId, 0), nullptr);
  EXPECT_EQ(platform::LastSystemError(), platform::kErrorInvalidParameter);
  EXPECT_EQ(bus_.TimesOpened(reader_), 0);
  EXPECT_EQ(stripex::OpenHidDeviceByIndex(stripex::kReaderVendorId, stripex::kReaderProductId, 2), nullptr);
  // Same vendor, other product; then a second reader.
  AddOther("other-product", stripex::kReaderVendorId, 0x0006);
  const int second = bus_.Add({"reader-2", stripex::kReaderVendorId, stripex::kReaderProductId, {9, 9}, nullptr});
  auto d = stripex::OpenHidDeviceByIndex(stripex::kReaderVendorId, stripex::kReaderProductId, 2);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(bus_.OpenHandles(), 1);  // the first reader and the other product were closed again
  EXPECT_EQ(bus_.TimesOpened(second), 1);
  EXPECT_EQ(bus_.TimesOpened(reader_), 2);  // once in the search for n = 2 above, once here
  d.reset();
  EXPECT_EQ(bus_.OpenHandles(), 0);
}

TEST_F(Search, InterfacesThatCannotBeQueriedAreSkipped) {
  const int broken = AddOther("broken");
  const int closed = AddOther("no-open");
  const int quiet = AddOther("no-attributes");
  platform::FakeHidFaults f;
  f.detailUnreadable = true;
  bus_.SetFaults(broken, f);
  f = {};
  f.openFails = true;
  bus_.SetFaults(closed, f);
  f = {};
  f.attributesFail = true;
  bus_.SetFaults(quiet, f);
  // The reader comes first in the list; make it second by unplugging and adding it again.
  bus_.Remove(reader_);
  const int reader = bus_.Add({"reader", stripex::kReaderVendorId, stripex::kReaderProductId, {9, 9}, nullptr});
  auto d = stripex::OpenHidDevice(stripex::kReaderVendorId, stripex::kReaderProductId);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(bus_.TimesOpened(reader), 1);
  EXPECT_EQ(bus_.TimesOpened(quiet), 1);
  EXPECT_EQ(bus_.OpenHandles(), 1);
}

TEST_F(Search, NoListOfInterfacesFindsNothing) {
  bus_.SetEnumerationFails(true);
  EXPECT_EQ(stripex::OpenHidDevice(stripex::kReaderVendorId, stripex::kReaderProductId), nullptr);
}

TEST_F(Search, ReportLengthsAreZeroWhenTheCapabilitiesCannotBeRead) {
  bus_.Add({"wide", 0x1111, 0x2222, {65, 33}, nullptr});
  auto d = stripex::OpenHidDevice(0x1111, 0x2222);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(stripex::GetInputReportLength(*d), 65);
  EXPECT_EQ(stripex::GetOutputReportLength(*d), 33);
  d.reset();
  auto r = stripex::OpenHidDevice(stripex::kReaderVendorId, stripex::kReaderProductId);
  platform::FakeHidFaults f;
  f.capsFail = true;
  bus_.SetFaults(reader_, f);
  EXPECT_EQ(stripex::GetInputReportLength(*r), 0);
  EXPECT_EQ(stripex::GetOutputReportLength(*r), 0);
}

TEST_F(Search, TimedTransfersReportTheirCompletionAndTakeTheirTimeOnTheClock) {
  auto d = stripex::OpenHidDevice(stripex::kReaderVendorId, stripex::kReaderProductId);
  ASSERT_NE(d, nullptr);
  uint8_t report[9] = {0, 'V'};
  uint32_t n = 7;
  EXPECT_TRUE(stripex::HidWriteTimed(*d, report, 9, &n, 30));
  EXPECT_TRUE(stripex::HidReadTimed(*d, report, 9, &n, 550));
  EXPECT_EQ(report[0], 0);  // the report number
  const uint64_t t0 = clock_.NowMs();
  EXPECT_FALSE(stripex::HidReadTimed(*d, report, 9, &n, 550));
  EXPECT_EQ(clock_.NowMs() - t0, 550u);

  platform::FakeHidFaults f;
  f.stallWrite = 2;
  f.failWrite = 3;
  bus_.SetFaults(reader_, f);
  const uint64_t t1 = clock_.NowMs();
  EXPECT_FALSE(stripex::HidWriteTimed(*d, report, 9, &n, 30));  // stalls past 30 ms
  EXPECT_EQ(clock_.NowMs() - t1, 30u);
  EXPECT_FALSE(stripex::HidWriteTimed(*d, report, 9, &n, stripex::kInfinite));  // completes with an error
  f.stallWrite = 4;
  bus_.SetFaults(reader_, f);
  const uint64_t t2 = clock_.NowMs();
  EXPECT_TRUE(stripex::HidWriteTimed(*d, report, 9, &n, stripex::kInfinite));  // late, but done
  EXPECT_EQ(clock_.NowMs() - t2, 5000u);
}

}  // namespace
