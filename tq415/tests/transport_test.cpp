// The exchange of one frame: splitting, pauses, reassembly, the order of the answer checks, and
// the handle variable's states.
#include <gtest/gtest.h>

#include <cstring>

#include "tq415_fixture.h"

namespace {

TEST(Checksum, XorOfTheBytes) {
  const uint8_t b[] = {0x02, 0x00, 0x02, 0x38, 0x31, 0x03};
  EXPECT_EQ(tq415::XorChecksum(b, sizeof b), 0x0A);
  EXPECT_EQ(tq415::XorChecksum(b, 0), 0);
}

using Handles = CardReaderBus;

TEST_F(Handles, OpenTwiceIsRefusedAndCloseTwiceIsHarmless) {
  Open();
  int32_t again = handle_;
  EXPECT_EQ(tq415::OpenRU(&again), tq415::kAlreadyOpen);
  EXPECT_EQ(again, handle_);
  EXPECT_EQ(bus_.TimesOpened(reader_), 1);
  EXPECT_EQ(tq415::CloseRU(&handle_), 0);
  EXPECT_EQ(handle_, tq415::kNoReader);
  EXPECT_EQ(tq415::CloseRU(&handle_), 0);
  EXPECT_EQ(bus_.OpenHandles(), 0);
}

TEST_F(Handles, WithoutTheReaderTheVariableStaysClosedAndCommandsSayNoCaps) {
  bus_.Remove(reader_);
  bus_.Add({"other", 0x1234, 0x2007, {65, 65}, nullptr});
  EXPECT_EQ(tq415::OpenRU(&handle_), 0);
  EXPECT_EQ(handle_, tq415::kNoReader);
  EXPECT_EQ(tq415::ULDetectCard(handle_), tq415::kNoCaps);
  EXPECT_EQ(tq415::CloseRU(&handle_), 0);
}

TEST_F(Handles, NullHandleAndUnreadableDetail) {
  EXPECT_EQ(tq415::ULDetectCard(0), tq415::kNullHandle);
  EXPECT_TRUE(bus_.Transfers(reader_).empty());
  platform::FakeHidFaults f;
  f.detailUnreadable = true;
  const int first = bus_.Add({"first", 1, 1, {65, 65}, nullptr});
  (void)first;
  bus_.SetFaults(reader_, f);
  EXPECT_EQ(tq415::OpenRU(&handle_), tq415::kNoCaps);
  EXPECT_EQ(handle_, tq415::kNoReader);
}

// A refused close keeps the variable and its slot: the variable still reaches its reader, a
// second open gets another value, and a later close of the first succeeds.
TEST_F(Handles, AFailedCloseLeavesTheHandleOpenUntilACloseSucceeds) {
  Open();
  platform::FakeHidFaults f;
  f.closeFails = true;
  bus_.SetFaults(reader_, f);
  const int32_t was = handle_;
  EXPECT_EQ(tq415::CloseRU(&handle_), tq415::kCloseFailed);
  EXPECT_EQ(handle_, was);
  EXPECT_EQ(bus_.OpenHandles(), 1);

  sim_.ClearRequests();
  sim_.Script('P', {});
  EXPECT_EQ(tq415::ULDetectCard(handle_), 0);
  ASSERT_EQ(sim_.Requests().size(), 1u);
  EXPECT_EQ(sim_.Requests()[0], Frame('1', '0', {}));

  int32_t second = tq415::kNoReader;
  ASSERT_EQ(tq415::OpenRU(&second), 0);
  EXPECT_NE(second, tq415::kNoReader);
  EXPECT_NE(second, handle_);
  EXPECT_EQ(tq415::OpenReaderHandles(), 2);
  EXPECT_EQ(tq415::CloseRU(&second), tq415::kCloseFailed);  // the fault is the device's

  bus_.SetFaults(reader_, {});
  EXPECT_EQ(tq415::CloseRU(&second), 0);
  EXPECT_EQ(second, tq415::kNoReader);
  EXPECT_EQ(tq415::ULDetectCard(handle_), 0) << "the first variable is untouched by the second's close";
  EXPECT_EQ(tq415::CloseRU(&handle_), 0);
  EXPECT_EQ(handle_, tq415::kNoReader);
  EXPECT_EQ(tq415::ULDetectCard(was), tq415::kNoCaps);
  // TearDown: no handle left on the bus or in the table.
}

using Exchange = CardReaderBus;

// APDU lengths that give frames of 63, 64, 65 and 268 bytes.
TEST_F(Exchange, RequestsSplitIntoFullReportsWithPausesAndAZeroPaddedRest) {
  Open();
  struct Case {
    int m;
    size_t total;
    int reports;
  } cases[] = {{53, 63, 1}, {54, 64, 1}, {55, 65, 2}, {258, 268, 5}};
  for (const Case& c : cases) {
    sim_.ClearRequests();
    bus_.ClearTransfers(reader_);
    Bytes apdu(static_cast<size_t>(c.m));
    for (size_t i = 0; i < apdu.size(); ++i) apdu[i] = static_cast<uint8_t>(i + 1);
    uint8_t out[1024];
    int32_t len = -5;
    const uint64_t before = clock_.NowMs();
    ASSERT_EQ(tq415::TypeAPDU(handle_, false, 0x21, apdu.data(), c.m, out, &len), 0) << c.m;
    ASSERT_EQ(sim_.Requests().size(), 1u);
    EXPECT_EQ(sim_.Requests()[0].size(), c.total);
    EXPECT_EQ(sim_.RequestReports()[0], c.reports);
    EXPECT_EQ(clock_.NowMs() - before, 10u * (c.total / 64)) << "one pause after each full report";
    Bytes params{0x21, static_cast<uint8_t>(c.m >> 8), static_cast<uint8_t>(c.m)};
    params.insert(params.end(), apdu.begin(), apdu.end());
    EXPECT_EQ(sim_.Requests()[0], Frame('5', '3', params));
    for (const auto& r : bus_.Written(reader_)) EXPECT_EQ(r.size(), 65u);
  }
  EXPECT_EQ(sim_.FramingErrors(), 0);
  EXPECT_EQ(sim_.PauseErrors(), 0);
}

TEST_F(Exchange, AnswersReassembleFromAsManyReportsAsTheirLengthNeeds) {
  Open();
  const struct {
    size_t l;
    int reads;
  } cases[] = {{59, 1}, {60, 2}, {123, 2}, {124, 3}, {1019, 16}};
  for (const auto& c : cases) {
    bus_.ClearTransfers(reader_);
    Bytes data(c.l - 3);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    sim_.Script('P', data);
    Bytes out(1024, 0xEE);
    int32_t len = -5;
    ASSERT_EQ(tq415::TypeActivate(handle_, false, out.data(), &len), 0) << c.l;
    EXPECT_EQ(Reads(), c.reads) << c.l;
    EXPECT_EQ(len, static_cast<int32_t>(data.size()));
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
    EXPECT_EQ(out[data.size()], 0xEE);
  }
}

struct FaultCase {
  const char* name;
  readers::CardReaderFaults faults;
  int result;
};

class AnswerFaults : public CardReaderBus, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(AnswerFaults, GiveTheirCodeAndNoOutput) {
  Open();
  sim_.SetFaults(GetParam().faults);
  sim_.Script('P', Bytes(100, 0x44));  // two reports, so a missing later one shows
  uint8_t out[1024] = {0xEE};
  int32_t len = -5;
  EXPECT_EQ(tq415::TypeActivate(handle_, false, out, &len), GetParam().result);
  EXPECT_EQ(out[0], 0xEE);
  EXPECT_EQ(len, -5);
  sim_.SetFaults({});
  EXPECT_EQ(bus_.PendingInput(reader_), 0u) << "the answer is drained";
}

readers::CardReaderFaults With(void (*set)(readers::CardReaderFaults&)) {
  readers::CardReaderFaults f;
  set(f);
  return f;
}

INSTANTIATE_TEST_SUITE_P(
    Transport, AnswerFaults,
    ::testing::Values(
        FaultCase{"BadCheck", With([](readers::CardReaderFaults& f) { f.badCheck = true; }), tq415::kBadCheck},
        FaultCase{"BadStart", With([](readers::CardReaderFaults& f) { f.badStart = true; }), tq415::kBadStart},
        FaultCase{"BadStartAndCheck",
                  With([](readers::CardReaderFaults& f) { f.badStart = f.badCheck = true; }), tq415::kBadCheck},
        FaultCase{"WrongClass", With([](readers::CardReaderFaults& f) { f.wrongClass = true; }),
                  tq415::kClassMismatch},
        FaultCase{"ErrorByte", With([](readers::CardReaderFaults& f) { f.errorStatus = 0x1E; }), 30},
        FaultCase{"ErrorByteZero", With([](readers::CardReaderFaults& f) { f.errorStatus = 0; }),
                  tq415::kErrorWithoutCode},
        FaultCase{"Oversize", With([](readers::CardReaderFaults& f) { f.oversize = true; }),
                  tq415::kBadAnswerLength},
        FaultCase{"Undersize", With([](readers::CardReaderFaults& f) { f.undersize = true; }),
                  tq415::kBadAnswerLength},
        FaultCase{"NoAnswer", With([](readers::CardReaderFaults& f) { f.noAnswer = true; }), tq415::kReadTimedOut},
        FaultCase{"MissingLaterReport", With([](readers::CardReaderFaults& f) { f.missingLaterReport = true; }),
                  tq415::kReadTimedOut}),
    [](const ::testing::TestParamInfo<FaultCase>& i) { return std::string(i.param.name); });

TEST_F(Exchange, AResetAnswerLongerThanItsAreaIsRefusedAfterDraining) {
  Open();
  sim_.Script('P', Bytes(93, 0x11));  // L = 96: one byte beyond the 100-byte area
  uint8_t out[128] = {0xEE};
  EXPECT_EQ(tq415::Reset(handle_, '1', out), tq415::kBadAnswerLength);
  EXPECT_EQ(out[0], 0xEE);
  EXPECT_EQ(bus_.PendingInput(reader_), 0u);
  sim_.Script('P', Bytes(92, 0x11));
  EXPECT_EQ(tq415::Reset(handle_, '1', out), 0);
  EXPECT_EQ(out[91], 0x11);
}

TEST_F(Exchange, WriteStallTimesOutAndTheNextCommandStartsAfresh) {
  Open();
  platform::FakeHidFaults f;
  f.stallWrite = 1;
  bus_.SetFaults(reader_, f);
  const uint64_t before = clock_.NowMs();
  EXPECT_EQ(tq415::ULDetectCard(handle_), tq415::kWriteTimedOut);
  EXPECT_GE(clock_.NowMs() - before, 4000u);
  EXPECT_EQ(tq415::ULDetectCard(handle_), 0);
}

// Reports left behind an answer are dropped before the next request, so its answer is its own.
TEST_F(Exchange, ReportsLeftBehindAnAnswerAreDiscardedBeforeTheNextRequest) {
  Open();
  readers::CardReaderFaults f;
  f.staleExtraReport = true;
  sim_.SetFaults(f);
  uint8_t out[16];
  std::memset(out, 0xEE, sizeof out);
  sim_.Script('P', {0x11, 0x22, 0x33, 0x44});
  EXPECT_EQ(tq415::ULGetCardID(handle_, out), 0);
  EXPECT_EQ(bus_.PendingInput(reader_), 1u) << "the extra report waits behind the answer";
  sim_.SetFaults({});
  bus_.ClearTransfers(reader_);
  sim_.Script('P', {0x55, 0x66, 0x77});
  EXPECT_EQ(tq415::ULGetCardID(handle_, out), 0);
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{0x55, 0x66, 0x77, 0x44}));
  const auto t = bus_.Transfers(reader_);
  ASSERT_GE(t.size(), 3u);
  EXPECT_EQ(t[0].kind, platform::FakeHidTransfer::kDiscard);
  EXPECT_EQ(t[0].length, 1u) << "one report dropped";
  EXPECT_EQ(t[1].kind, platform::FakeHidTransfer::kWrite);
  EXPECT_EQ(bus_.PendingInput(reader_), 0u);
}

// An answer that comes after its read timed out is dropped before the next request too.
TEST_F(Exchange, AnAnswerAfterItsTimeOutIsNotTakenForTheNext) {
  Open();
  platform::FakeHidFaults late;
  late.answerDelayMs = 4001;
  bus_.SetFaults(reader_, late);
  uint8_t out[16];
  std::memset(out, 0xEE, sizeof out);
  sim_.Script('P', {0x11, 0x22, 0x33});
  EXPECT_EQ(tq415::ULGetCardID(handle_, out), tq415::kReadTimedOut);
  bus_.SetFaults(reader_, {});
  clock_.Advance(1);  // the late answer arrives
  sim_.Script('P', {0x55, 0x66});
  EXPECT_EQ(tq415::ULGetCardID(handle_, out), 0);
  EXPECT_EQ(Bytes(out, out + 3), (Bytes{0x55, 0x66, 0xEE}));
}

TEST_F(Exchange, ACommandEchoThatDiffersGoesUnnoticed) {
  Open();
  sim_.ScriptFrame({0x02, 0x00, 0x03, 'P', '1', 'x', 0x03, static_cast<uint8_t>(0x02 ^ 0x03 ^ 'P' ^ '1' ^ 'x' ^ 0x03)});
  EXPECT_EQ(tq415::ULDetectCard(handle_), 0);
}

}  // namespace
