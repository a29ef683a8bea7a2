// The ID-card reader as a host meets it: nothing before a read, the fields of the card read last
// as copies to give back, its photo and its fingerprint record as new handles, or none.
#include <string>

#include "quivo_fixture.h"

namespace {

using IdCard = QuivoTest;

TEST_F(IdCard, TheDataCallsGiveWhatTheLastCardReadHolds) {
  EXPECT_EQ(q().QuivoGlobal_GetIdCardData(1), nullptr);  // nothing read yet
  EXPECT_EQ(q().QuivoGlobal_GetIdCardImage(1), 0u);
  ASSERT_EQ(q().QuivoGlobal_ReadIdCard(), 1);
  for (int field : {0, 16, 17, 18, 19, -1}) EXPECT_EQ(q().QuivoGlobal_GetIdCardData(field), nullptr) << field;
  wchar_t* sex = q().QuivoGlobal_GetIdCardData(2);
  ASSERT_NE(sex, nullptr);
  EXPECT_EQ(std::wstring(sex), L"女");
  EXPECT_EQ(q().QuivoSim_LiveStrings(), 1);
  q().QuivoGlobal_DestroyString(sex);
  EXPECT_EQ(q().QuivoSim_LiveStrings(), 0);
  EXPECT_EQ(q().QuivoGlobal_GetIdCardImage(2), 0u);
  const QuivoImage photo = q().QuivoGlobal_GetIdCardImage(1);
  QuivoSimImageInfo info{};
  ASSERT_EQ(q().QuivoSim_ImageInfo(photo, &info), 1);
  EXPECT_EQ(info.width, 102);
  EXPECT_EQ(info.height, 126);
  EXPECT_EQ(info.channels, 3);
  q().QuivoImage_Release(photo);
  EXPECT_EQ(q().QuivoGlobal_GetIdCardFingerprint(), 0u);  // the sample card holds none

  // A changed card counts from its read on; without a card the last one read stays.
  const uint8_t record[512] = {0x43};
  ASSERT_EQ(q().QuivoSim_SetIdCardFingerprint(record, 512), 1);
  ASSERT_EQ(q().QuivoSim_SetIdCardPhoto(nullptr, 0, 0), 1);
  EXPECT_EQ(q().QuivoGlobal_GetIdCardFingerprint(), 0u);
  ASSERT_EQ(q().QuivoGlobal_ReadIdCard(), 1);
  EXPECT_EQ(q().QuivoGlobal_GetIdCardImage(1), 0u);
  const QuivoMemory held = q().QuivoGlobal_GetIdCardFingerprint();
  EXPECT_NE(held, 0u);
  EXPECT_EQ(q().QuivoSim_LiveHandles(QUIVOSIM_FAMILY_MEMORY), 1);
  q().QuivoMemory_Release(held);
  q().QuivoSim_LayIdCard(0);
  EXPECT_EQ(q().QuivoGlobal_ReadIdCard(), 0);
  EXPECT_EQ(q().QuivoSim_SetIdCardField(1, L"x"), 0);
  wchar_t* name = q().QuivoGlobal_GetIdCardData(1);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::wstring(name), L"林晓文");
  q().QuivoGlobal_DestroyString(name);
  EXPECT_EQ(q().QuivoSim_SetIdCardFingerprint(record, 65537), 0);
  EXPECT_EQ(q().QuivoSim_LiveHandles(QUIVOSIM_FAMILY_ALL), 0);
}

TEST_F(IdCard, NoCardTextReachesTheCallLog) {
  ASSERT_EQ(q().QuivoGlobal_ReadIdCard(), 1);
  q().QuivoSim_ClearCalls();
  wchar_t* number = q().QuivoGlobal_GetIdCardData(8);
  ASSERT_NE(number, nullptr);
  const std::string text = "999999199005170000";
  q().QuivoGlobal_DestroyString(number);
  for (const std::string& line : Calls()) EXPECT_EQ(line.find(text), std::string::npos) << line;
  EXPECT_EQ(Calls().size(), 2u);
}

}  // namespace
