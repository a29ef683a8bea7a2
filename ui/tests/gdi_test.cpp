// Text measuring, brushes, the control-colour message and the scripted font and colour dialogs of
// the headless backend.
#include <gtest/gtest.h>

#include <memory>

#include "ui/app.h"
#include "ui/dialog.h"
#include "ui/gdi.h"
#include "ui/headless.h"

namespace {

using namespace ui;

enum : int { kSwatch = 10, kOther = 11 };
const ControlTemplate kControls[] = {
    {kSwatch, ControlKind::kLabel, nullptr, 5, 5, 20, 10, kNone, 0},
    {kOther, ControlKind::kLabel, L"x", 5, 20, 20, 10, kNone, 0},
};
// The count is written by hand and has to match the two rows above.
const DialogTemplate kTemplate = {901, L"Colours", 100, 40, L"MS Shell Dlg", 9, kDialogNone, kControls, 2};

class SwatchDialog : public Dialog {
 public:
  SwatchDialog() : Dialog(kTemplate) {}
  bool OnMessage(Message& m) override;
  // Zero means the dialog offers no brush for that control.
  intptr_t OnCtlColor(int id) {
    if (id != kSwatch) return 0;
    // Made on the first request and kept, so repeated requests return the same handle and the
    // number of live brushes grows by one only.
    if (!brush) brush = std::make_unique<SolidBrush>(0x00112233);
    return reinterpret_cast<intptr_t>(brush->Handle());
  }
  // Owns the brush; the handle given out is valid only as long as this member keeps it, at most
  // until the dialog is destroyed.
  std::unique_ptr<SolidBrush> brush;

 private:
  static const MapEntry<SwatchDialog> kMap[];
};
const MapEntry<SwatchDialog> SwatchDialog::kMap[] = {OnCtlColorMessage(&SwatchDialog::OnCtlColor)};
bool SwatchDialog::OnMessage(Message& m) { return DispatchMap(this, kMap, m) || Dialog::OnMessage(m); }

class GdiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SelectBackend(Backend::kHeadless);
    headless::Reset();
  }
  void TearDown() override { headless::Reset(); }
};

LogFont FontOfHeight(int height) {
  LogFont f;
  f.lfHeight = height;
  return f;
}

TEST_F(GdiTest, HeadlessTextIsOneEmPerCharacterAndOneEmHigh) {
  SwatchDialog d;
  headless::Open(d);
  // Width is characters times em, whatever the sign of the height: 5 * 56 = 280 and 19 * 56 =
  // 1064. Height 0 stands for an em of 16, and empty text is still one em high.
  const struct {
    int height;
    const wchar_t* text;
    Rect expected;
  } cases[] = {
      {-56, L"Merov", {0, 0, 280, 56}},
      {-56, L"2019/02/23 10:46:58", {0, 0, 1064, 56}},
      {40, L"高拍仪", {0, 0, 120, 40}},
      {0, L"ab", {0, 0, 32, 16}},
      {-10, L"", {0, 0, 0, 10}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MeasureText(d, FontOfHeight(c.height), c.text), c.expected) << c.height;
  }
  EXPECT_EQ(LogPixelsY(d), 96);
}

TEST_F(GdiTest, FontDialogRecordsHowItWasAskedAndGivesTheQueuedAnswers) {
  SwatchDialog d;
  headless::Open(d);
  LogFont font = FontOfHeight(-56);
  font.lfFaceName[0] = L'A';
  // An arbitrary value, there to show that a cancelled dialog leaves the caller's size alone.
  int tenths = 7;
  EXPECT_FALSE(ChooseFontDialog(nullptr, kCfScreenFonts | kCfLimitSize, 5, 96, font, tenths));  // nothing queued
  EXPECT_EQ(font.lfHeight, -56);
  EXPECT_EQ(tenths, 7);

  LogFont chosen = FontOfHeight(-32);
  chosen.lfItalic = 1;
  // Answers are used in the order queued: the next dialog is cancelled, the one after it returns
  // the chosen font. 240 tenths are 24 points, or 32 pixels at 96 per inch, which agrees with the
  // height of -32.
  headless::QueueFontAnswer(false);
  headless::QueueFontAnswer(true, chosen, 240);
  EXPECT_FALSE(ChooseFontDialog(&d, 0x2001, 5, 96, font, tenths));
  EXPECT_EQ(font.lfHeight, -56);
  EXPECT_TRUE(ChooseFontDialog(&d, 0x2001, 6, 72, font, tenths));
  EXPECT_EQ(font.lfHeight, -32);
  EXPECT_EQ(font.lfItalic, 1);
  EXPECT_EQ(tenths, 240);

  const auto& records = headless::FontDialogs();
  // Cancelled dialogs are recorded too, hence three.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].owner, nullptr);
  EXPECT_EQ(records[0].flags, 0x2001u);
  EXPECT_EQ(records[0].initial.lfFaceName[0], L'A');
  EXPECT_EQ(records[1].owner, &d);
  EXPECT_EQ(records[2].sizeMin, 6);
  EXPECT_EQ(records[2].sizeMax, 72);
  // The record holds the font as it was when the dialog opened, before the answer replaced it with
  // -32.
  EXPECT_EQ(records[2].initial.lfHeight, -56);
}

TEST_F(GdiTest, ColorDialogRecordsItsOwnerFlagsAndInitialColour) {
  SwatchDialog d;
  headless::Open(d);
  uint32_t color = 0x000000FF;
  // Only one answer is queued, so the second dialog below counts as cancelled and the colour
  // stays.
  headless::QueueColorAnswer(true, 0x00FF0000);
  EXPECT_TRUE(ChooseColorDialog(&d, kCcFullOpen | kCcShowHelp, color));
  EXPECT_EQ(color, 0x00FF0000u);
  EXPECT_FALSE(ChooseColorDialog(&d, 10, color));
  EXPECT_EQ(color, 0x00FF0000u);
  const auto& records = headless::ColorDialogs();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].owner, &d);
  EXPECT_EQ(records[0].flags, 10u);
  EXPECT_EQ(records[0].initial, 0x000000FFu);
  // The second dialog opens with the colour chosen in the first.
  EXPECT_EQ(records[1].initial, 0x00FF0000u);
}

TEST_F(GdiTest, ControlColourReachesTheHandlerAndItsBrushLivesWithItsOwner) {
  // Counted beforehand so that the test compares differences and does not depend on brushes that
  // already exist.
  const int before = headless::LiveBrushes();
  {
    SwatchDialog d;
    headless::Open(d);
    // Asked first, while no brush exists: the handler returns before making one.
    EXPECT_EQ(headless::CtlColor(d, kOther), 0);
    const intptr_t brush = headless::CtlColor(d, kSwatch);
    ASSERT_NE(brush, 0);
    EXPECT_EQ(headless::BrushColor(reinterpret_cast<void*>(brush)), 0x00112233);
    EXPECT_EQ(headless::CtlColor(d, kSwatch), brush);
    EXPECT_EQ(headless::LiveBrushes(), before + 1);
  }
  // The inner scope has destroyed the dialog, and its brush member went with it.
  EXPECT_EQ(headless::LiveBrushes(), before);
}

}  // namespace
