// The main dialog as a user sees it after start-up, at the base units of the dialog font on Chinese
// Windows (6 x 12) and under wine (7 x 14): each group holds its controls with its frame whole, no
// two groups touch, no two controls overlap, controls side by side are level, and the frames the
// template fixes stay where they are.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "ui/headless.h"
#include "vistrel/dialog_templates.h"
#include "vistrel/main_dialog.h"
#include "vistrel/resource.h"

namespace {

using namespace vistrel;
namespace hl = ui::headless;

struct Shown {
  int id;  // ui::kNoId for frames without one
  ui::ControlKind kind;
  bool captioned;
  ui::Rect rect;  // pixels, client coordinates
};

bool Intersect(const ui::Rect& a, const ui::Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string Name(const Shown& c) {
  return c.id == ui::kNoId ? "a frame at " + std::to_string(c.rect.left) + "," + std::to_string(c.rect.top)
                           : std::to_string(c.id);
}

class LayoutTest : public vistrel_test::DialogTest {
 protected:
  // Every control a user sees: those with an identifier as the dialog shows them after its start
  // (moved, bitmap buttons sized to their bitmaps), drop-down lists closed, that is one line of
  // the font and the list's frame; those without one where the template puts them.
  std::vector<Shown> ShownControls(const CquivoDllDemoDlg& dlg, int baseX, int baseY) {
    std::vector<Shown> shown;
    const ui::DialogTemplate& t = kMainDialogTemplate;
    for (size_t i = 0; i < t.controlCount; ++i) {
      const ui::ControlTemplate& c = t.controls[i];
      Shown s{c.id, c.kind, c.text && *c.text, {}};
      if (c.id == ui::kNoId) {
        if (c.flags & ui::kHidden) continue;
        s.rect = {c.x * baseX / 4, c.y * baseY / 8, (c.x + c.cx) * baseX / 4, (c.y + c.cy) * baseY / 8};
      } else {
        const hl::ControlState state = hl::State(dlg, c.id);
        if (!state.visible) continue;
        s.rect = state.rect;
        if (c.kind == ui::ControlKind::kDropList) s.rect.bottom = s.rect.top + baseY + 8;
      }
      shown.push_back(s);
    }
    return shown;
  }
};

bool IsFrame(const Shown& c) {
  return c.kind == ui::ControlKind::kGroupBox || c.kind == ui::ControlKind::kEtchedFrame;
}

TEST_F(LayoutTest, GroupsHoldTheirControlsWithWholeFramesAndRowsLineUp) {
  for (auto [baseX, baseY] : {std::pair{6, 12}, std::pair{7, 14}}) {
    SCOPED_TRACE("base units " + std::to_string(baseX) + " x " + std::to_string(baseY));
    hl::SetBaseUnits(baseX, baseY);
    CquivoDllDemoDlg dlg;
    hl::Open(dlg);
    const std::vector<Shown> shown = ShownControls(dlg, baseX, baseY);
    const auto px = [&](int dluY) { return dluY * baseY / 8; };

    std::vector<Shown> groups, controls;
    for (const Shown& c : shown) {
      if (c.kind == ui::ControlKind::kGroupBox)
        groups.push_back(c);
      else if (!IsFrame(c))
        controls.push_back(c);
    }
    ASSERT_EQ(groups.size(), 10u);  // the nine of the left panel and " 连拍"

    // No two groups overlap or touch, which would hide an edge of one.
    for (size_t i = 0; i < groups.size(); ++i)
      for (size_t j = i + 1; j < groups.size(); ++j) {
        ui::Rect a = groups[i].rect;
        a.bottom += 1;
        a.right += 1;
        EXPECT_FALSE(Intersect(a, groups[j].rect) || Intersect(groups[j].rect, a))
            << Name(groups[i]) << " and " << Name(groups[j]);
      }

    // A control is inside a group, clear of its frame and its caption, or outside it entirely.
    // The frame's top line runs through the middle of the caption's line, also without a caption.
    std::vector<int> holder(controls.size(), -1);
    for (size_t k = 0; k < controls.size(); ++k) {
      const Shown& c = controls[k];
      int holders = 0;
      for (size_t n = 0; n < groups.size(); ++n) {
        const Shown& g = groups[n];
        if (!Intersect(c.rect, g.rect)) continue;
        ++holders;
        holder[k] = static_cast<int>(n);
        const int top = g.rect.top + (g.captioned ? baseY : baseY / 2 + 2);
        EXPECT_TRUE(c.rect.left >= g.rect.left + 2 && c.rect.right <= g.rect.right - 2 && c.rect.top >= top &&
                    c.rect.bottom <= g.rect.bottom - 3)
            << Name(c) << " is cut by the frame of " << Name(g);
      }
      EXPECT_LE(holders, 1) << Name(c);
      // The left panel holds only groups: every control of it is in one.
      if (c.rect.right <= 129 * baseX / 4) {
        EXPECT_EQ(holders, 1) << Name(c) << " lies in the panel outside a group";
      }
    }

    // No two controls overlap; two of one group, or of the bottom row, whose heights overlap stand
    // in one row, level to a pixel or two.
    const auto isHost = [](const Shown& c) { return c.kind == ui::ControlKind::kHostFrame; };
    for (size_t i = 0; i < controls.size(); ++i)
      for (size_t j = i + 1; j < controls.size(); ++j) {
        const ui::Rect& a = controls[i].rect;
        const ui::Rect& b = controls[j].rect;
        EXPECT_FALSE(Intersect(a, b)) << Name(controls[i]) << " and " << Name(controls[j]);
        if (holder[i] == holder[j] && !isHost(controls[i]) && !isHost(controls[j]) && a.top < b.bottom &&
            b.top < a.bottom) {
          EXPECT_NEAR(a.top + a.bottom, b.top + b.bottom, 4) << Name(controls[i]) << " and " << Name(controls[j]);
        }
      }

    // The fixed frames: the left panel around every group of it, the two hosts, and the bottom row.
    const auto at = [&](int x, int y, int cx, int cy) {
      return ui::Rect{x * baseX / 4, y * baseY / 8, (x + cx) * baseX / 4, (y + cy) * baseY / 8};
    };
    const ui::Rect panel = at(7, 7, 122, 365);
    bool panelFound = false;
    for (const Shown& c : shown) panelFound |= c.kind == ui::ControlKind::kEtchedFrame && c.rect == panel;
    EXPECT_TRUE(panelFound);
    EXPECT_EQ(hl::State(dlg, IDC_VIEW_HOST).rect, at(128, 7, 365, 325));
    EXPECT_EQ(hl::State(dlg, IDC_THUMBNAIL_HOST).rect, at(499, 7, 97, 325));
    for (const Shown& g : groups) {
      if (g.id == IDC_CONTINUOUS_GROUP) continue;
      EXPECT_TRUE(g.rect.left >= panel.left && g.rect.right <= panel.right && g.rect.top >= panel.top &&
                  g.rect.bottom <= panel.bottom)
          << Name(g);
    }
    for (int id : {IDC_ROTATE_LEFT, IDC_ROTATE_RIGHT, IDC_FLIP, IDC_MIRROR, IDC_CONTINUOUS_GROUP, IDC_CAPTURE,
                   IDC_SUBMIT}) {
      const ui::Rect r = hl::State(dlg, id).rect;
      EXPECT_TRUE(r.top >= px(347) && r.bottom <= px(371)) << id << " leaves the bottom row";
    }
    hl::CloseBox(dlg);
  }
}

#if defined(_WIN32)
// The dialog in real windows: measures its texts once it has started, then closes.
class MeasuredDialog : public CquivoDllDemoDlg {
 public:
  std::function<void(CquivoDllDemoDlg&)> measure;
  bool OnInitDialog() override {
    const bool result = CquivoDllDemoDlg::OnInitDialog();
    measure(*this);
    OnClose();
    return result;
  }
};

// What a control's frame leaves of its width for the text, in pixels: a check box's box, a
// button's edges, a group's caption inset, a list's drop button.
int FrameAllowance(ui::ControlKind kind) {
  switch (kind) {
    case ui::ControlKind::kCheckBox:
    case ui::ControlKind::kRadioButton: return 18;
    case ui::ControlKind::kPushButton:
    case ui::ControlKind::kDefPushButton: return 8;
    case ui::ControlKind::kGroupBox: return 16;
    case ui::ControlKind::kDropList: return 24;
    default: return 0;
  }
}
#endif

TEST_F(LayoutTest, EveryTextOfTheThreeLanguagesFitsItsControlInTheDialogFont) {
#if !defined(_WIN32)
  GTEST_SKIP() << "text extents come from the platform's fonts: measured under wine, with the CJK font linked";
#else
  // The controls whose texts change with the language, and the colour-format list.
  const int ids[] = {1093, 1052, 1053, 1054, 1092, 1094, 1095, 1009, 1096, 1010, 1011, 1012, 1079,
                     1020, 1086, 1087, 1088, 1089, 1066, 1067, 1057, 1060, 1005, 1006, 1097, 1014,
                     1019, 1098, 1013, 1064, 1055, 1104, 1105, 1107, 1109, 1111, 1051, 1076};
  std::vector<std::string> cut;
  MeasuredDialog dlg;
  dlg.measure = [&](CquivoDllDemoDlg& d) {
    for (int language : {0, 1, 2}) {
      d.m_nLanguage = language;
      d.ApplyLanguage();
      // The language button and the switch button name languages and cameras of their own.
      d.SetItemText(IDC_LANGUAGE, language == 1 ? L"中文" : L"English");
      for (int id : ids) {
        const ui::ControlTemplate* c = nullptr;
        for (size_t i = 0; i < kMainDialogTemplate.controlCount; ++i)
          if (kMainDialogTemplate.controls[i].id == id) c = &kMainDialogTemplate.controls[i];
        ASSERT_NE(c, nullptr) << id;
        const int text = d.ItemTextWidth(id);
        const int room = d.GetItemRect(id).Width() - FrameAllowance(c->kind);
        if (text < 0 || text > room)
          cut.push_back(std::to_string(id) + " in language " + std::to_string(language) + ": " +
                        std::to_string(text) + " px of text, room for " + std::to_string(room));
      }
    }
  };
  ui::SelectBackend(ui::Backend::kWin32);
  dlg.DoModal();
  ui::SelectBackend(ui::Backend::kHeadless);
  std::string all;
  for (const std::string& c : cut) all += c + "\n";
  EXPECT_TRUE(cut.empty()) << all;
#endif
}

}  // namespace
