// The two settings files of the main dialog, on the headless backend: what the start-up takes from
// them, what closing the video writes back, and in which order.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "ui/headless.h"
#include "vistrel/main_dialog.h"
#include "vistrel/resource.h"

namespace {

using namespace vistrel;
namespace hl = ui::headless;

constexpr wchar_t kApp[] = L"App";
constexpr wchar_t kSetting[] = L"SETTING";
// Angle brackets keep this apart from real values, the empty text included: a key stored as ""
// reads back as "", while an absent key reads back as this marker.
constexpr wchar_t kMissing[] = L"<missing>";

// The resolutions the default main camera offers, in list order.
const std::vector<std::wstring> kResolutions = {L"1600 * 1200", L"2592 * 1944", L"1280 * 960", L"640 * 480"};

// A key's text as the profile calls read it; kMissing when the key is not there.
std::wstring Stored(const std::wstring& file, const wchar_t* section, const std::wstring& key) {
  return platform::GetIniString(section, key, kMissing, 260, file);
}

// The key names of an ini file made by the profile calls (UTF-16LE), in the order of their lines.
std::vector<std::wstring> KeysInFileOrder(const std::wstring& file) {
  // Binary mode matters because the text is UTF-16: a 0x0D or 0x0A byte may be half of a character
  // and must reach the loop unchanged. A file that can't be opened gives no bytes and so an empty
  // key list.
  std::ifstream in(platform::ToNativePath(file), std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::wstring text;
  // Joins two bytes to one character, low byte first: 8B 5B becomes 0x5B8B, the first character of
  // the default font name. Without the unsigned casts a byte such as 0x8B could be sign-extended
  // and spoil the upper half. A single byte left over at the end is ignored.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
  // Drops the byte order mark, so that the first line begins with its own first character, which
  // the test for a section heading looks at.
  if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
  std::vector<std::wstring> keys;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(L'\n', start);
    // A last line without a line feed runs to the end of the text; start then moves past the end
    // and the loop stops.
    if (end == std::wstring::npos) end = text.size();
    const std::wstring line = text.substr(start, end - start);
    const std::size_t eq = line.find(L'=');
    // Keeps what stands before the first '=', so a value may hold further '=' signs. Section
    // headings and lines without '=' are passed over, and a carriage return at the line's end
    // falls into the value part. A key that occurs twice is listed twice, which lets a comparison
    // of the whole list notice it.
    if (eq != std::wstring::npos && !line.empty() && line[0] != L'[') keys.push_back(line.substr(0, eq));
    start = end + 1;
  }
  return keys;
}

// Ties each section to its file: App lives in CfgFile(), SETTING in ConfigFile(). The tests put
// their values before hl::Open, because the dialog reads them while it opens, and look at the
// files again after hl::CloseBox, which makes it write.
class SettingsTest : public vistrel_test::DialogTest {
 protected:
  // ASSERT_TRUE leaves only this helper when it fails, not the test that called it; the failure is
  // still recorded and names the key.
  void PutApp(const std::wstring& key, const std::wstring& value) {
    ASSERT_TRUE(platform::WriteIniString(kApp, key, value, settings_.CfgFile())) << key;
  }
  void PutSetting(const std::wstring& key, const std::wstring& value) {
    ASSERT_TRUE(platform::WriteIniString(kSetting, key, value, settings_.ConfigFile())) << key;
  }
  std::wstring App(const std::wstring& key) const { return Stored(settings_.CfgFile(), kApp, key); }
  std::wstring Setting(const std::wstring& key) const { return Stored(settings_.ConfigFile(), kSetting, key); }
};

// Every key closing the video writes, in its order, with the text it writes after a start without
// any settings file.
const struct {
  // The order of the rows is part of the expectation: ClosingWritesEveryAppKeyInItsOrder compares
  // this column with the lines of the file. A new saved key needs its row at the place where it is
  // written.
  const wchar_t* key;
  // Compared as text and not as a number, so "-56" has to match character by character.
  const wchar_t* text;
} kSavedDefaults[] = {
    {L"Scale", L"100"},          {L"xDPI", L"200"},
    {L"yDPI", L"200"},           {L"enableDPI", L"0"},
    {L"enableDESKEW2", L"0"},    {L"enableDESKEW", L"1"},
    {L"enableDELBKCOLOR", L"0"}, {L"enableWatermark", L"0"},
    {L"waterText", L"Merov"},    {L"enableWatertext", L"1"},
    {L"enableWatertime", L"1"},  {L"waterfontHeight", L"-56"},
    {L"waterfontname", L"宋体"}, {L"waterfontItalic", L"0"},
    {L"waterfontUnderline", L"0"}, {L"waterfontStrikeOut", L"0"},
    {L"waterclr", L"255"},       {L"waterHorivalue", L"20"},
    {L"waterVertvalue", L"20"},  {L"waterpos", L"0"},
    {L"clrfmt", L"0"},           {L"enableDryness", L"0"},
    {L"autoExposure", L"0"},     {L"imgMergeType", L"0"},
    {L"enableSave32", L"0"},
};

// Puts nothing into either file, so each value checked here is a default of the dialog. The first
// half reads the controls, the second the watermark members.
TEST_F(SettingsTest, WithoutFilesTheDialogStartsWithTheDefaults) {
  CquivoDllDemoDlg dlg;
  hl::Open(dlg);
  EXPECT_EQ(dlg.GetItemText(IDC_SCALE), L"100");
  EXPECT_EQ(dlg.GetItemText(IDC_X_DPI), L"200");
  EXPECT_EQ(dlg.GetItemText(IDC_Y_DPI), L"200");
  EXPECT_EQ(hl::State(dlg, IDC_ENABLE_DPI).check, 0);
  // The DPI switch starts off, and the two edits are disabled together with their labels although
  // they already hold 200.
  for (int id : {IDC_X_DPI, IDC_Y_DPI, IDC_X_DPI_LABEL, IDC_Y_DPI_LABEL})
    EXPECT_FALSE(hl::State(dlg, id).enabled) << id;
  EXPECT_EQ(hl::State(dlg, IDC_DESKEW).check, 1);
  for (int id : {IDC_BOX_SELECT, IDC_DEL_BKCOLOR, IDC_WATERMARK, IDC_DENOISE, IDC_EXPOSURE_AUTO,
                 IDC_MERGE_HORIZONTAL, IDC_SAVE32, IDC_AUTO_BRIGHTNESS, IDC_AUTO_FOCUS})
    EXPECT_EQ(hl::State(dlg, id).check, 0) << id;
  // Each radio pair has exactly one button checked: the automatic and horizontal ones were 0 in
  // the loop above, so manual and vertical must be 1.
  EXPECT_EQ(hl::State(dlg, IDC_EXPOSURE_MANUAL).check, 1);
  EXPECT_EQ(hl::State(dlg, IDC_MERGE_VERTICAL).check, 1);
  EXPECT_EQ(hl::State(dlg, IDC_COLOR_FORMAT_LIST).items, (std::vector<std::wstring>{L"彩色", L"灰度", L"黑白"}));
  EXPECT_EQ(hl::State(dlg, IDC_COLOR_FORMAT_LIST).selection, 0);
  EXPECT_EQ(hl::State(dlg, IDC_RESOLUTION_LIST).items, kResolutions);
  EXPECT_EQ(hl::State(dlg, IDC_RESOLUTION_LIST).selection, 0);  // the stored default matches none

  EXPECT_EQ(dlg.m_strWaterText, L"Merov");
  EXPECT_EQ(dlg.m_bWaterText, 1);
  EXPECT_EQ(dlg.m_bWaterTime, 1);
  EXPECT_EQ(dlg.m_clrWater, 255u);
  EXPECT_EQ(dlg.m_nWaterX, 20);
  EXPECT_EQ(dlg.m_nWaterY, 20);
  EXPECT_EQ(dlg.m_nWaterPos, 0);
  // A negative height in a LOGFONT asks for a character height, a positive one for a cell height,
  // so the sign has to survive loading and saving.
  EXPECT_EQ(dlg.m_lfWater.lfHeight, -56);
  EXPECT_EQ(std::wstring(dlg.m_lfWater.lfFaceName), L"宋体");
  EXPECT_EQ(dlg.m_lfWater.lfItalic + dlg.m_lfWater.lfUnderline + dlg.m_lfWater.lfStrikeOut, 0);
  EXPECT_EQ(dlg.m_nLanguage, 0);
  hl::CloseBox(dlg);
}

// Keys are appended to the file as they are first written, so a file that did not exist shows
// the order of the writes.
TEST_F(SettingsTest, ClosingWritesEveryAppKeyInItsOrder) {
  CquivoDllDemoDlg dlg;
  hl::Open(dlg);
  EXPECT_FALSE(std::filesystem::exists(platform::ToNativePath(settings_.CfgFile())));  // loading writes nothing
  hl::CloseBox(dlg);

  // Comparing the two lists whole finds a missing, an extra, a repeated and a misplaced key alike;
  // the values are checked separately below.
  std::vector<std::wstring> expectedKeys;
  for (const auto& d : kSavedDefaults) expectedKeys.push_back(d.key);
  EXPECT_EQ(KeysInFileOrder(settings_.CfgFile()), expectedKeys);
  // Deskew is written as it was before closing unchecks it.
  for (const auto& d : kSavedDefaults) EXPECT_EQ(App(d.key), d.text) << d.key;
  // Lang has no row in kSavedDefaults: closing leaves it out, so it stays absent after a run that
  // began without files.
  EXPECT_EQ(App(L"Lang"), kMissing);
}

// Each App key that closing writes gets a value other than its default here. A key that was not
// loaded would be written back as its default, such as 100 in place of 150 for Scale, and fail in
// the last loop.
TEST_F(SettingsTest, LoadThenSaveRewritesEveryKeyExactly) {
  const struct {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* text;
  } stored[] = {
      {kApp, L"Scale", L"150"},
      {kApp, L"Lang", L"1"},
      {kApp, L"clrfmt", L"2"},
      {kApp, L"enableDPI", L"1"},
      {kApp, L"xDPI", L"300"},
      {kApp, L"yDPI", L"-150"},
      {kApp, L"enableDESKEW2", L"1"},
      {kApp, L"enableDESKEW", L"0"},
      {kApp, L"enableDELBKCOLOR", L"1"},
      {kApp, L"enableWatermark", L"1"},
      {kApp, L"waterText", L"水印 Test"},
      {kApp, L"enableWatertext", L"0"},
      {kApp, L"enableWatertime", L"0"},
      {kApp, L"waterclr", L"16711680"},
      {kApp, L"waterHorivalue", L"35"},
      {kApp, L"waterVertvalue", L"-12"},
      {kApp, L"waterpos", L"3"},
      {kApp, L"waterfontHeight", L"-40"},
      {kApp, L"waterfontItalic", L"1"},
      {kApp, L"waterfontUnderline", L"1"},
      {kApp, L"waterfontStrikeOut", L"1"},
      {kApp, L"waterfontname", L"Arial"},
      {kApp, L"enableDryness", L"1"},
      {kApp, L"autoExposure", L"1"},
      {kApp, L"imgMergeType", L"1"},
      {kApp, L"enableSave32", L"1"},
      {kSetting, L"分辨率", L"1280 * 960"},
      {kSetting, L"自动调亮", L"1"},
      {kSetting, L"自动调焦", L"1"},
      {kSetting, L"亮度", L"12"},
      {kSetting, L"焦点", L"640"},
  };
  // Sends each row to the file of its section. The wstring makes this a comparison of the text and
  // not of two pointers.
  for (const auto& s : stored) {
    if (std::wstring(s.section) == kApp)
      PutApp(s.key, s.text);
    else
      PutSetting(s.key, s.text);
  }

  CquivoDllDemoDlg dlg;
  hl::Open(dlg);
  EXPECT_EQ(dlg.GetItemText(IDC_SCALE), L"150");
  // The stored Lang of 1 is not taken over at the start, yet the last loop still expects "1" in
  // the file: closing leaves the key alone.
  EXPECT_EQ(dlg.m_nLanguage, 0);
  EXPECT_EQ(hl::State(dlg, IDC_COLOR_FORMAT_LIST).selection, 2);
  EXPECT_EQ(hl::State(dlg, IDC_ENABLE_DPI).check, 1);
  for (int id : {IDC_X_DPI, IDC_Y_DPI, IDC_X_DPI_LABEL, IDC_Y_DPI_LABEL})
    EXPECT_TRUE(hl::State(dlg, id).enabled) << id;
  EXPECT_EQ(dlg.GetItemText(IDC_X_DPI), L"300");
  EXPECT_EQ(dlg.GetItemText(IDC_Y_DPI), L"-150");
  // Some key names differ from what they switch: IDC_BOX_SELECT takes its state from enableDESKEW2
  // and IDC_DENOISE from enableDryness.
  for (int id : {IDC_BOX_SELECT, IDC_DEL_BKCOLOR, IDC_WATERMARK, IDC_DENOISE, IDC_EXPOSURE_AUTO,
                 IDC_MERGE_HORIZONTAL, IDC_SAVE32, IDC_AUTO_BRIGHTNESS, IDC_AUTO_FOCUS})
    EXPECT_EQ(hl::State(dlg, id).check, 1) << id;
  for (int id : {IDC_DESKEW, IDC_EXPOSURE_MANUAL, IDC_MERGE_VERTICAL}) EXPECT_EQ(hl::State(dlg, id).check, 0) << id;
  EXPECT_EQ(dlg.m_strWaterText, L"水印 Test");
  EXPECT_EQ(dlg.m_bWaterText, 0);
  EXPECT_EQ(dlg.m_bWaterTime, 0);
  // The file holds the colour in decimal: 16711680 is 255 * 65536, that is 0xFF0000.
  EXPECT_EQ(dlg.m_clrWater, 0xFF0000u);
  EXPECT_EQ(dlg.m_nWaterX, 35);
  EXPECT_EQ(dlg.m_nWaterY, -12);
  EXPECT_EQ(dlg.m_nWaterPos, 3);
  EXPECT_EQ(dlg.m_lfWater.lfHeight, -40);
  EXPECT_EQ(dlg.m_lfWater.lfItalic, 1);
  EXPECT_EQ(dlg.m_lfWater.lfUnderline, 1);
  EXPECT_EQ(dlg.m_lfWater.lfStrikeOut, 1);
  EXPECT_EQ(std::wstring(dlg.m_lfWater.lfFaceName), L"Arial");
  // "1280 * 960" is the third entry of kResolutions, hence index 2.
  EXPECT_EQ(hl::State(dlg, IDC_RESOLUTION_LIST).selection, 2);
  hl::CloseBox(dlg);

  // Reads every stored row again, Lang and the SETTING keys included, so a key that closing drops
  // or reformats shows up here. 亮度 and 焦点 are checked only in this loop, not on a control.
  for (const auto& s : stored) {
    const std::wstring file = std::wstring(s.section) == kApp ? settings_.CfgFile() : settings_.ConfigFile();
    EXPECT_EQ(Stored(file, s.section, s.key), s.text) << s.key;
  }
}

// What closing writes is what the controls and members hold then, edit texts as typed.
TEST_F(SettingsTest, ClosingSavesTheControlsAsTheyAreThen) {
  CquivoDllDemoDlg dlg;
  hl::Open(dlg);
  // An emptied edit is a value of its own: the key is written with an empty text and is neither
  // left out nor set back to 100.
  ASSERT_TRUE(hl::Type(dlg, IDC_SCALE, L""));
  // Switched on before the typing, because the DPI edits start disabled.
  ASSERT_TRUE(hl::Click(dlg, IDC_ENABLE_DPI));
  EXPECT_TRUE(hl::State(dlg, IDC_Y_DPI_LABEL).enabled);
  // "0300" and "abc" show that the edits are saved without a detour through a number, which would
  // turn them into something like 300 and 0.
  ASSERT_TRUE(hl::Type(dlg, IDC_X_DPI, L"0300"));
  ASSERT_TRUE(hl::Type(dlg, IDC_Y_DPI, L"abc"));
  ASSERT_TRUE(hl::Click(dlg, IDC_BOX_SELECT));
  ASSERT_TRUE(hl::Click(dlg, IDC_WATERMARK));
  ASSERT_TRUE(hl::Select(dlg, IDC_COLOR_FORMAT_LIST, 1));
  dlg.CheckItem(IDC_MERGE_VERTICAL, 0);  // the merge radios are disabled while merge is off
  dlg.CheckItem(IDC_MERGE_HORIZONTAL, 1);
  // The watermark values are saved from the dialog's members, so setting these is enough to change
  // what closing writes.
  dlg.m_strWaterText = L"Firma";
  dlg.m_nWaterPos = 2;
  // Saved in decimal: 0x12 * 65536 + 0x34 * 256 + 0x56 = 1179648 + 13312 + 86 = 1193046.
  dlg.m_clrWater = 0x00123456;
  dlg.m_lfWater.lfHeight = -72;
  hl::CloseBox(dlg);

  const struct {
    const wchar_t* key;
    const wchar_t* text;
  } expected[] = {{L"Scale", L""},          {L"xDPI", L"0300"},       {L"yDPI", L"abc"},
                  {L"enableDPI", L"1"},     {L"enableDESKEW2", L"1"}, {L"enableWatermark", L"1"},
                  {L"clrfmt", L"1"},        {L"imgMergeType", L"1"},  {L"waterText", L"Firma"},
                  {L"waterpos", L"2"},      {L"waterclr", L"1193046"}, {L"waterfontHeight", L"-72"}};
  for (const auto& e : expected) EXPECT_EQ(App(e.key), e.text) << e.key;
}

// Out-of-range DPI and scale values are refused where a capture uses them, not when loading.
TEST_F(SettingsTest, NumbersOutsideTheirUseAreLoadedAndSavedAsStored) {
  // None of these three is a usable scale or DPI, and no clamping may replace them on the way in
  // or out. The DPI switch stays at its default of off, so this also shows that the disabled edits
  // are loaded and saved.
  PutApp(L"Scale", L"-5");
  PutApp(L"xDPI", L"0");
  PutApp(L"yDPI", L"-200");
  CquivoDllDemoDlg dlg;
  hl::Open(dlg);
  EXPECT_EQ(dlg.GetItemText(IDC_SCALE), L"-5");
  EXPECT_EQ(dlg.GetItemText(IDC_X_DPI), L"0");
  EXPECT_EQ(dlg.GetItemText(IDC_Y_DPI), L"-200");
  hl::CloseBox(dlg);
  EXPECT_EQ(App(L"Scale"), L"-5");
  EXPECT_EQ(App(L"xDPI"), L"0");
  EXPECT_EQ(App(L"yDPI"), L"-200");
}

// Both signs of the language are checked, the member and the texts of the colour format list,
// since either could change without the other.
TEST_F(SettingsTest, AStoredLanguageDoesNotChangeTheStartingOne) {
  PutApp(L"Lang", L"2");
  CquivoDllDemoDlg dlg;
  hl::Open(dlg);
  EXPECT_EQ(dlg.m_nLanguage, 0);
  EXPECT_EQ(hl::State(dlg, IDC_COLOR_FORMAT_LIST).items, (std::vector<std::wstring>{L"彩色", L"灰度", L"黑白"}));
  hl::CloseBox(dlg);
  EXPECT_EQ(App(L"Lang"), L"2");  // only the language button writes it
}

// The list has the entries 0 to 2. Values beyond them, on either side, fall back to 0, and closing
// writes the selection and not the stored number, so a stored "3" or "-1" becomes "0" in the file.
TEST_F(SettingsTest, StoredColorFormatSelectsItsEntryOrTheFirst) {
  const struct {
    const wchar_t* stored;
    int selection;
  } cases[] = {{L"1", 1}, {L"2", 2}, {L"3", 0}, {L"5", 0}, {L"-1", 0}};
  for (const auto& c : cases) {
    // All passes share one file: this overwrites what the dialog of the pass before wrote when it
    // closed.
    PutApp(L"clrfmt", c.stored);
    ResetCameras();
    CquivoDllDemoDlg dlg;
    hl::Open(dlg);
    EXPECT_EQ(hl::State(dlg, IDC_COLOR_FORMAT_LIST).selection, c.selection) << c.stored;
    hl::CloseBox(dlg);
    EXPECT_EQ(App(L"clrfmt"), std::to_wstring(c.selection)) << c.stored;
  }
}

// Only 0 means vertical; any other value tried here means horizontal. The 7 is saved as 1 because
// the radios can hold no more than which of the two is checked.
TEST_F(SettingsTest, MergeTypeSetsTheMergeRadiosAndClosingWritesItAgain) {
  const struct {
    const wchar_t* stored;
    int vertical, horizontal;
    const wchar_t* saved;
  } cases[] = {{L"0", 1, 0, L"0"}, {L"1", 0, 1, L"1"}, {L"7", 0, 1, L"1"}};
  for (const auto& c : cases) {
    PutApp(L"imgMergeType", c.stored);
    ResetCameras();
    CquivoDllDemoDlg dlg;
    hl::Open(dlg);
    EXPECT_EQ(hl::State(dlg, IDC_MERGE_VERTICAL).check, c.vertical) << c.stored;
    EXPECT_EQ(hl::State(dlg, IDC_MERGE_HORIZONTAL).check, c.horizontal) << c.stored;
    hl::CloseBox(dlg);
    EXPECT_EQ(App(L"imgMergeType"), c.saved) << c.stored;
  }
}

// A check box takes any stored value but 0 as checked and saves it as 1.
TEST_F(SettingsTest, StoredChecksOtherThanZeroOrOneSaveAsOne) {
  PutApp(L"enableDESKEW2", L"2");
  // Negative numbers count as checked too; a test for "greater than 0" would fail here.
  PutApp(L"enableDryness", L"-1");
  PutApp(L"autoExposure", L"9");
  CquivoDllDemoDlg dlg;
  hl::Open(dlg);
  EXPECT_EQ(hl::State(dlg, IDC_BOX_SELECT).check, 1);
  EXPECT_EQ(hl::State(dlg, IDC_DENOISE).check, 1);
  EXPECT_EQ(hl::State(dlg, IDC_EXPOSURE_AUTO).check, 1);
  // The two exposure radios exclude each other, so the stored 9 must also clear the manual one,
  // which is checked by default.
  EXPECT_EQ(hl::State(dlg, IDC_EXPOSURE_MANUAL).check, 0);
  hl::CloseBox(dlg);
  for (const wchar_t* key : {L"enableDESKEW2", L"enableDryness", L"autoExposure"}) EXPECT_EQ(App(key), L"1") << key;
}

// The stored text is searched as the beginning of an entry, from the second entry round to the
// first. "1" fits both 1600 and 1280, but 1280 at index 2 comes up first; "16" passes 2592, 1280
// and 640 before it reaches 1600. Index 0 is also the result when nothing fits, so it can't tell a
// match from a miss.
TEST_F(SettingsTest, StoredResolutionSelectsTheEntryItBegins) {
  const struct {
    const wchar_t* stored;
    int selection;
  } cases[] = {
      {L"1600 * 1200", 0}, {L"2592 * 1944", 1}, {L"1280 * 960", 2}, {L"640 * 480", 3},
      {L"800 * 600", 0},                     // not offered: the first entry
      {L"2592\uFF0A1944", 0},                // the default text matches none
      {L"1", 2},                             // the search starts at the second entry ...
      {L"16", 0},                            // ... and ends at the first
  };
  for (const auto& c : cases) {
    PutSetting(L"分辨率", c.stored);
    ResetCameras();
    CquivoDllDemoDlg dlg;
    hl::Open(dlg);
    EXPECT_EQ(hl::State(dlg, IDC_RESOLUTION_LIST).selection, c.selection) << c.stored;
    hl::CloseBox(dlg);
  }
}

// The number at the start of the text decides, and any number but 0 switches on: "12abc" counts as
// 12, "-1" is on, "x1", "00" and the empty text are 0. "99999999999" doesn't fit into 32 bits and
// must still come out as on.
TEST_F(SettingsTest, AutoBrightnessAndFocusFollowTheIntegerOfTheirText) {
  const struct {
    const wchar_t* brightness;
    const wchar_t* focus;
    int brightnessCheck, focusCheck;
  } cases[] = {{L"1", L"0", 1, 0}, {L"0", L"1", 0, 1}, {L"12abc", L"x1", 1, 0},
               {L"-1", L"00", 1, 0}, {L"99999999999", L"", 1, 0}};
  for (const auto& c : cases) {
    PutSetting(L"自动调亮", c.brightness);
    PutSetting(L"自动调焦", c.focus);
    ResetCameras();
    CquivoDllDemoDlg dlg;
    hl::Open(dlg);
    EXPECT_EQ(hl::State(dlg, IDC_AUTO_BRIGHTNESS).check, c.brightnessCheck) << c.brightness;
    EXPECT_EQ(hl::State(dlg, IDC_AUTO_FOCUS).check, c.focusCheck) << c.focus;
    hl::CloseBox(dlg);
  }
}

// The three Chinese key names stay three keys, whatever the system's code page: a file that
// folded them into one name would give all three the same value.
TEST_F(SettingsTest, TheChineseCameraKeysStayApart) {
  // The three values differ so that a mix-up shows: if the names fell together, the last write
  // would win and all three would read "0", giving resolution index 0 in place of 3 and auto
  // brightness off.
  PutSetting(L"分辨率", L"640 * 480");
  PutSetting(L"自动调亮", L"1");
  PutSetting(L"自动调焦", L"0");
  CquivoDllDemoDlg dlg;
  hl::Open(dlg);
  EXPECT_EQ(hl::State(dlg, IDC_RESOLUTION_LIST).selection, 3);
  EXPECT_EQ(hl::State(dlg, IDC_AUTO_BRIGHTNESS).check, 1);
  EXPECT_EQ(hl::State(dlg, IDC_AUTO_FOCUS).check, 0);
  hl::CloseBox(dlg);
  EXPECT_EQ(Setting(L"分辨率"), L"640 * 480");
  EXPECT_EQ(Setting(L"自动调亮"), L"1");
  EXPECT_EQ(Setting(L"自动调焦"), L"0");
}

TEST_F(SettingsTest, TheWatermarkFontComesFromItsFiveKeys) {
  // A LOGFONT face name has room for 32 characters with the closing zero, so 31 remain: A to Z and
  // a to e. The last five are lost at loading, and closing writes the shortened name over the long
  // one.
  const std::wstring longName = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij";  // 36 characters
  PutApp(L"waterfontHeight", L"-40");
  PutApp(L"waterfontItalic", L"1");
  PutApp(L"waterfontname", longName);
  CquivoDllDemoDlg dlg;
  // Set before the dialog opens, so the zeros expected below prove that the start clears the whole
  // structure and then fills in the five stored fields.
  dlg.m_lfWater.lfWeight = 700;  // nothing but the five keys survives the start
  dlg.m_lfWater.lfCharSet = 134;
  hl::Open(dlg);
  EXPECT_EQ(dlg.m_lfWater.lfHeight, -40);
  EXPECT_EQ(dlg.m_lfWater.lfItalic, 1);
  // This key was not put, so it takes its default of 0 beside the stored ones.
  EXPECT_EQ(dlg.m_lfWater.lfUnderline, 0);
  EXPECT_EQ(dlg.m_lfWater.lfWeight, 0);
  EXPECT_EQ(dlg.m_lfWater.lfCharSet, 0);
  EXPECT_EQ(std::wstring(dlg.m_lfWater.lfFaceName), longName.substr(0, 31));
  hl::CloseBox(dlg);
  EXPECT_EQ(App(L"waterfontHeight"), L"-40");
  EXPECT_EQ(App(L"waterfontname"), longName.substr(0, 31));
}

TEST_F(SettingsTest, AFileThatCannotBeWrittenIsNotReported) {
  // The program's folder is not there, so neither file can be made.
  const std::wstring missing = settings_.Folder() + L"\\missing";
  // Only the folder part of this path matters here; the program named in it need not exist.
  g_strSettingsModulePath = missing + L"\\LarqenVistrel.exe";
  CquivoDllDemoDlg dlg;
  hl::Open(dlg);
  EXPECT_EQ(dlg.GetItemText(IDC_SCALE), L"100");
  // Changes a setting, so that closing has something new to save and fails to.
  ASSERT_TRUE(hl::Click(dlg, IDC_BOX_SELECT));
  hl::CloseBox(dlg);
  // The failed save must neither keep the dialog open nor raise a message box, nor may it create
  // the missing folder.
  EXPECT_FALSE(dlg.IsOpen());
  EXPECT_TRUE(hl::MessageBoxes().empty());
  EXPECT_FALSE(std::filesystem::exists(platform::ToNativePath(missing)));
}

// Without a test's folder the two files lie beside the running program.
TEST_F(SettingsTest, TheFilesLieBesideTheProgram) {
  g_strSettingsModulePath.clear();
  const std::wstring exe = platform::ExecutablePath();
  const std::wstring folder = exe.substr(0, exe.rfind(L'\\'));
  const std::filesystem::path written = platform::ToNativePath(folder + L"\\QuivoCfg.ini");
  // This test writes into the real program folder. It notes beforehand whether the file was there,
  // so that the clean-up at the end removes only a file that the test itself made.
  const bool wasThere = std::filesystem::exists(written);
  CquivoDllDemoDlg dlg;
  hl::Open(dlg);
  // m_szCfgFile is wrapped in a wstring so that the texts are compared and not an address.
  EXPECT_EQ(std::wstring(dlg.m_szCfgFile), folder + L"\\QuivoCfg.ini");
  EXPECT_EQ(g_strConfigFile, folder + L"\\quivoconfig.ini");
  hl::CloseBox(dlg);
  EXPECT_TRUE(std::filesystem::exists(written));
  if (!wasThere) std::filesystem::remove(written);
}

}  // namespace
