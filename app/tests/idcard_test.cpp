// Reading an ID card: the eight edits and their joins, the order of the boxes and of the edits'
// showing, the failed read, the photo's file, and every text of the card given back.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "drive_fixture.h"
#include "sdk_calls.h"
#include "vistrel/resource.h"

namespace {

using namespace vistrel;
namespace hl = ui::headless;

constexpr int kEdits[] = {IDC_ID_NAME,   IDC_ID_SEX,    IDC_ID_NATION,    IDC_ID_BIRTH,
                          IDC_ID_ADDRESS, IDC_ID_NUMBER, IDC_ID_AUTHORITY, IDC_ID_VALIDITY};

class IdCardTest : public vistrel_test::DriveDTest {
 protected:
  void SetUp() override {
    DriveDTest::SetUp();
    RemoveOnD(L"IdCardPhoto.bmp");
    hl::Open(dlg_);
  }
  void Read() { dlg_.SendCommand(IDC_READ_ID_CARD, ui::kBnClicked); }
  std::array<std::wstring, 8> Shown() {
    std::array<std::wstring, 8> texts;
    for (size_t i = 0; i < texts.size(); ++i) texts[i] = hl::State(dlg_, kEdits[i]).text;
    return texts;
  }
  static std::array<std::wstring, 8> Empty() { return {}; }
};

TEST_F(IdCardTest, TheEightEditsShowTheFieldsAndTheirJoins) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, const wchar_t*>> changes;  // fields changed on the sample card
    std::array<std::wstring, 8> shown;
    std::wstring box;
  };
  const Case cases[] = {
      {"the sample card",
       {},
       {L"林晓文", L"女", L"汉", L"19900517", L"示例省示例市和平路88号", L"999999199005170000", L"示例市公安局",
        L"20150301-20350301"},
       L"通行证号:签证次数:"},
      {"validity without its month, day and end",
       {{11, nullptr}, {12, nullptr}, {13, nullptr}, {14, nullptr}, {15, nullptr}},
       {L"林晓文", L"女", L"汉", L"19900517", L"示例省示例市和平路88号", L"999999199005170000", L"示例市公安局",
        L"2015-"},
       L"通行证号:签证次数:"},
      {"a pass card",
       {{1, L"Chan Tai Man"}, {3, nullptr}, {5, L"11"}, {8, nullptr}, {17, L"H01234567"}, {18, L"02"}},
       {L"Chan Tai Man", L"女", L"", L"19901117", L"示例省示例市和平路88号", L"", L"示例市公安局", L"20150301-20350301"},
       L"通行证号:H01234567签证次数:02"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuivoSim_LayIdCard(1);
    for (auto [field, text] : c.changes) ASSERT_EQ(QuivoSim_SetIdCardField(field, text), 1);
    Boxes().clear();
    QuivoSim_ClearCalls();
    Read();
    EXPECT_EQ(Shown(), c.shown);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, c.box);
    EXPECT_EQ(Boxes()[0].caption, L"Msg");
    EXPECT_EQ(Boxes()[0].owner, &dlg_);
    EXPECT_EQ(dlg_.m_strIdValidity, c.shown[7]);
    // Each text the SDK handed out was given back.
    EXPECT_EQ(QuivoSim_LiveStrings(), 0);
    int got = 0, given = 0;
    for (const std::string& name : vistrel_test::CallNames()) {
      got += name == "QuivoGlobal_GetIdCardData";
      given += name == "QuivoGlobal_DestroyString";
    }
    EXPECT_EQ(got, 17);
    EXPECT_EQ(given, 17);
  }
}

TEST_F(IdCardTest, TheFieldsShowOnlyAfterThePassNumberBox) {
  std::vector<std::array<std::wstring, 8>> seen;
  hl::SetMessageBoxHandler([&](const hl::MessageBoxRecord&) {
    seen.push_back(Shown());
    return 0;
  });
  Read();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], Empty());
  EXPECT_EQ(Shown()[0], L"林晓文");
}

TEST_F(IdCardTest, AFailedReadEmptiesAndShowsTheFieldsFirst) {
  Read();
  ASSERT_EQ(Shown()[0], L"林晓文");
  QuivoSim_LayIdCard(0);
  Boxes().clear();
  std::vector<std::array<std::wstring, 8>> seen;
  hl::SetMessageBoxHandler([&](const hl::MessageBoxRecord&) {
    seen.push_back(Shown());
    return 0;
  });
  QuivoSim_ClearCalls();
  Read();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, L"二代证读取失败");
  EXPECT_EQ(Boxes()[0].caption, L"提示");
  EXPECT_EQ(Boxes()[0].owner, &dlg_);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], Empty());
  EXPECT_EQ(Shown(), Empty());
  EXPECT_EQ(vistrel_test::CallNames(), std::vector<std::string>{"QuivoGlobal_ReadIdCard"});
}

TEST_F(IdCardTest, ThePhotoIsSavedAndACardWithoutOneSavesNothing) {
  QuivoSim_ClearCalls();
  Read();
  ASSERT_TRUE(ExistsOnD(L"IdCardPhoto.bmp"));
  QuivoSimSavedFile saved{};
  ASSERT_EQ(QuivoSim_SavedFile(L"D:\\IdCardPhoto.bmp", &saved), 1);
  EXPECT_EQ(saved.format, QUIVOSIM_FORMAT_BMP);
  EXPECT_EQ(saved.image.width, 102);
  EXPECT_EQ(saved.image.height, 126);
  EXPECT_EQ(saved.image.channels, 3);
  EXPECT_EQ(QuivoSim_LiveHandles(QUIVOSIM_FAMILY_IMAGE), 0);

  RemoveOnD(L"IdCardPhoto.bmp");
  ASSERT_EQ(QuivoSim_SetIdCardPhoto(nullptr, 0, 0), 1);
  QuivoSim_ClearCalls();
  Read();
  EXPECT_FALSE(ExistsOnD(L"IdCardPhoto.bmp"));
  for (const std::string& name : vistrel_test::CallNames()) EXPECT_NE(name, "QuivoImage_Save");
  EXPECT_EQ(Shown()[0], L"林晓文");  // the rest of the read goes on
}

}  // namespace
