#include "ui/dialog.h"

#include <cwctype>

#include "dialog_impl.h"
#include "ui/app.h"

namespace ui {

const wchar_t kParseUIntMessage[] = L"请输入一个正整数。";
const wchar_t kRangeIntMessage[] = L"请输入一个 %1 至 %2 之间的整数。";

namespace {

std::unique_ptr<DialogImpl> MakeImpl(Dialog& d) {
#if defined(UI_HAS_WIN32_BACKEND)
  if (CurrentBackend() == Backend::kWin32) return CreateWin32Dialog(d);
#endif
  return CreateHeadlessDialog(d);
}

// Replaces %1 and %2 as the framework's message formatting does.
std::wstring FormatMessageText(std::wstring text, const std::wstring& a1, const std::wstring& a2) {
  for (const auto& [mark, value] : {std::pair{std::wstring(L"%1"), a1}, std::pair{std::wstring(L"%2"), a2}}) {
    for (size_t at = text.find(mark); at != std::wstring::npos; at = text.find(mark, at + value.size()))
      text.replace(at, mark.size(), value);
  }
  return text;
}

// An unsigned number as the framework's exchange reads one: blanks, digits, blanks; nothing else.
bool ParseUnsigned(const std::wstring& text, unsigned& value) {
  size_t i = 0;
  while (i < text.size() && std::iswspace(text[i])) ++i;
  const size_t first = i;
  unsigned long long v = 0;
  while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') {
    v = v * 10 + static_cast<unsigned>(text[i] - L'0');
    if (v > 0xFFFFFFFFull) return false;
    ++i;
  }
  if (i == first) return false;
  while (i < text.size() && std::iswspace(text[i])) ++i;
  if (i != text.size()) return false;
  value = static_cast<unsigned>(v);
  return true;
}

}  // namespace

// ---- data exchange --------------------------------------------------------------------------

void DataExchange::Fail(int controlId, const std::wstring& message) {
  if (failed_) return;
  failed_ = true;
  ShowMessageBox(&dialog_, message, AppName(), kMbOk | kMbIconExclamation);
  dialog_.SetFocusItem(controlId);
}

void DDX_Control(DataExchange& dx, int id, Control& control) {
  if (dx.failed()) return;
  if (!control.bound()) control.Attach(&dx.dialog(), id);
}

void DDX_Text(DataExchange& dx, int id, unsigned& value) {
  if (dx.failed()) return;
  dx.lastControl = id;
  if (!dx.saving()) {
    dx.dialog().SetItemText(id, std::to_wstring(value));
    return;
  }
  unsigned v = 0;
  if (!ParseUnsigned(dx.dialog().GetItemText(id), v)) return dx.Fail(id, kParseUIntMessage);
  value = v;
}

void DDX_Text(DataExchange& dx, int id, std::wstring& value) {
  if (dx.failed()) return;
  dx.lastControl = id;
  if (dx.saving())
    value = dx.dialog().GetItemText(id);
  else
    dx.dialog().SetItemText(id, value);
}

void DDV_MinMaxUInt(DataExchange& dx, unsigned value, unsigned minimum, unsigned maximum) {
  if (dx.failed() || !dx.saving()) return;
  if (value < minimum || value > maximum)
    dx.Fail(dx.lastControl,
            FormatMessageText(kRangeIntMessage, std::to_wstring(minimum), std::to_wstring(maximum)));
}

// ---- control wrappers -----------------------------------------------------------------------

void* Control::Handle() const { return dialog_ ? dialog_->ItemHandle(id_) : nullptr; }
void Control::Enable(bool enable) { if (dialog_) dialog_->EnableItem(id_, enable); }
bool Control::IsEnabled() const { return dialog_ && dialog_->IsItemEnabled(id_); }
void Control::Show(bool show) { if (dialog_) dialog_->ShowItem(id_, show); }
void Control::SetText(const std::wstring& text) { if (dialog_) dialog_->SetItemText(id_, text); }
std::wstring Control::GetText() const { return dialog_ ? dialog_->GetItemText(id_) : std::wstring(); }
void Control::Invalidate() { if (dialog_) dialog_->InvalidateItem(id_); }

int Button::GetCheck() const { return dialog_ ? dialog_->IsItemChecked(id_) : 0; }
void Button::SetCheck(int state) { if (dialog_) dialog_->CheckItem(id_, state); }

void BitmapButton::LoadBitmaps(int normal, int pressed) {
  if (dialog_) dialog_->SetButtonBitmaps(id_, normal, pressed);
}

int ComboBox::AddString(const std::wstring& text) { return dialog_ ? dialog_->ComboAdd(id_, text) : -1; }
void ComboBox::ResetContent() { if (dialog_) dialog_->ComboReset(id_); }
int ComboBox::DeleteString(int index) { return dialog_ ? dialog_->ComboDelete(id_, index) : -1; }
int ComboBox::GetCount() const { return dialog_ ? dialog_->ComboCount(id_) : 0; }
int ComboBox::GetCurSel() const { return dialog_ ? dialog_->ComboGetSel(id_) : -1; }
int ComboBox::SetCurSel(int index) { return dialog_ ? dialog_->ComboSetSel(id_, index) : -1; }
std::wstring ComboBox::GetLBText(int index) const { return dialog_ ? dialog_->ComboText(id_, index) : std::wstring(); }
int ComboBox::FindString(int after, const std::wstring& prefix) const {
  return dialog_ ? dialog_->ComboFind(id_, after, prefix) : -1;
}

void SliderCtrl::SetRange(int minimum, int maximum, bool redraw) {
  if (dialog_) dialog_->SliderSetRange(id_, minimum, maximum, redraw);
}
int SliderCtrl::GetRangeMin() const { return dialog_ ? dialog_->SliderMin(id_) : 0; }
int SliderCtrl::GetRangeMax() const { return dialog_ ? dialog_->SliderMax(id_) : 0; }
void SliderCtrl::SetPos(int pos) { if (dialog_) dialog_->SliderSetPos(id_, pos); }
int SliderCtrl::GetPos() const { return dialog_ ? dialog_->SliderGetPos(id_) : 0; }
void SliderCtrl::SetTicFreq(int frequency) { if (dialog_) dialog_->SliderSetTicFreq(id_, frequency); }

// ---- dialog ---------------------------------------------------------------------------------

Dialog::Dialog(const DialogTemplate& tmpl, Dialog* parent) : tmpl_(tmpl), parent_(parent) {}
Dialog::~Dialog() = default;

void Dialog::SetImpl(std::unique_ptr<DialogImpl> impl) { impl_ = std::move(impl); }

intptr_t Dialog::DoModal() {
  impl_ = MakeImpl(*this);
  result_ = static_cast<int>(impl_->RunModal());
  return result_;
}

void Dialog::EndDialog(int result) {
  result_ = result;
  if (impl_) impl_->End(result);
}

bool Dialog::IsOpen() const { return impl_ && impl_->IsOpen(); }

bool Dialog::OnInitDialog() {
  UpdateData(false);
  return true;
}

void Dialog::OnOK() {
  if (UpdateData(true)) EndDialog(kIdOk);
}

void Dialog::OnCancel() { EndDialog(kIdCancel); }

void Dialog::DoDataExchange(DataExchange&) {}

bool Dialog::OnMessage(Message& m) {
  switch (m.kind) {
    case MessageKind::kCommand:
      if (m.code != kBnClicked) return false;
      if (m.id == kIdOk) {
        OnOK();
        return true;
      }
      if (m.id == kIdCancel) {
        OnCancel();
        return true;
      }
      return false;
    case MessageKind::kClose:
      // The framework's default for a closing dialog is its Cancel command.
      OnCancel();
      return true;
    default:
      return false;
  }
}

bool Dialog::UpdateData(bool saveAndValidate) {
  DataExchange dx(*this, saveAndValidate);
  DoDataExchange(dx);
  return !dx.failed();
}

void Dialog::DefaultTimer(int id) {
  if (impl_) impl_->DefaultTimer(id);
}

void Dialog::DefaultSysCommand(unsigned command, intptr_t param) {
  if (impl_) impl_->DefaultSysCommand(command, param);
}

void* Dialog::WindowHandle() const { return impl_ ? impl_->WindowHandle() : nullptr; }
void Dialog::SetWindowText(const std::wstring& text) { if (impl_) impl_->SetWindowText(text); }
std::wstring Dialog::GetWindowText() const { return impl_ ? impl_->GetWindowText() : std::wstring(); }
void Dialog::SetIcon(void* icon, bool big) { if (impl_) impl_->SetIcon(icon, big); }
bool Dialog::IsIconic() const { return impl_ && impl_->IsIconic(); }
Rect Dialog::ClientRect() const { return impl_ ? impl_->ClientRect() : Rect{}; }

void* Dialog::ItemHandle(int id) const { return impl_ ? impl_->ItemHandle(id) : nullptr; }
int Dialog::ItemTextWidth(int id) const { return impl_ ? impl_->ItemTextWidth(id) : -1; }
int Dialog::ItemIdOfHandle(const void* handle) const { return impl_ && handle ? impl_->ItemIdOfHandle(handle) : 0; }
void Dialog::SetItemText(int id, const std::wstring& text) { if (impl_) impl_->SetItemText(id, text); }
std::wstring Dialog::GetItemText(int id) const { return impl_ ? impl_->GetItemText(id) : std::wstring(); }

int Dialog::GetItemInt(int id, bool* ok, bool isSigned) const {
  const std::wstring text = GetItemText(id);
  size_t i = 0;
  while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
  bool negative = false;
  if (isSigned && i < text.size() && text[i] == L'-') {
    negative = true;
    ++i;
  }
  long long v = 0;
  const size_t first = i;
  while (i < text.size() && text[i] >= L'0' && text[i] <= L'9' && v <= 0xFFFFFFFFll) {
    v = v * 10 + (text[i] - L'0');
    ++i;
  }
  const bool number = i > first && v <= (isSigned ? 0x7FFFFFFFll + (negative ? 1 : 0) : 0xFFFFFFFFll);
  if (ok) *ok = number;
  if (!number) return 0;
  return static_cast<int>(negative ? -v : v);
}

void Dialog::SetItemInt(int id, int value, bool isSigned) {
  SetItemText(id, isSigned ? std::to_wstring(value) : std::to_wstring(static_cast<unsigned>(value)));
}

void Dialog::CheckItem(int id, int state) { if (impl_) impl_->CheckItem(id, state); }
int Dialog::IsItemChecked(int id) const { return impl_ ? impl_->IsItemChecked(id) : 0; }
void Dialog::EnableItem(int id, bool enable) { if (impl_) impl_->EnableItem(id, enable); }
bool Dialog::IsItemEnabled(int id) const { return impl_ && impl_->IsItemEnabled(id); }
void Dialog::ShowItem(int id, bool show) { if (impl_) impl_->ShowItem(id, show); }
bool Dialog::IsItemVisible(int id) const { return impl_ && impl_->IsItemVisible(id); }
Rect Dialog::GetItemRect(int id) const { return impl_ ? impl_->GetItemRect(id) : Rect{}; }
void Dialog::MoveItem(int id, const Rect& r, bool repaint) { if (impl_) impl_->MoveItem(id, r, repaint); }
void Dialog::InvalidateItem(int id) { if (impl_) impl_->InvalidateItem(id); }
void Dialog::SetFocusItem(int id) { if (impl_) impl_->SetFocusItem(id); }
int Dialog::FocusItem() const { return impl_ ? impl_->FocusItem() : 0; }

int Dialog::ComboAdd(int id, const std::wstring& text) { return impl_ ? impl_->ComboAdd(id, text) : -1; }
void Dialog::ComboReset(int id) { if (impl_) impl_->ComboReset(id); }
int Dialog::ComboDelete(int id, int index) { return impl_ ? impl_->ComboDelete(id, index) : -1; }
int Dialog::ComboCount(int id) const { return impl_ ? impl_->ComboCount(id) : 0; }
int Dialog::ComboGetSel(int id) const { return impl_ ? impl_->ComboGetSel(id) : -1; }
int Dialog::ComboSetSel(int id, int index) { return impl_ ? impl_->ComboSetSel(id, index) : -1; }
std::wstring Dialog::ComboText(int id, int index) const {
  return impl_ ? impl_->ComboText(id, index) : std::wstring();
}

int Dialog::ComboFind(int id, int after, const std::wstring& prefix) const {
  // Case ignored and the search wraps round, like the list's own prefix search.
  const int n = ComboCount(id);
  if (n <= 0) return -1;
  auto lower = [](std::wstring s) {
    for (auto& c : s) c = static_cast<wchar_t>(std::towlower(c));
    return s;
  };
  const std::wstring want = lower(prefix);
  const int start = (after < -1 || after >= n) ? -1 : after;
  for (int k = 1; k <= n; ++k) {
    const int i = (start + k) % n;
    if (lower(ComboText(id, i)).compare(0, want.size(), want) == 0) return i;
  }
  return -1;
}

void Dialog::SliderSetRange(int id, int minimum, int maximum, bool redraw) {
  if (impl_) impl_->SliderSetRange(id, minimum, maximum, redraw);
}
int Dialog::SliderMin(int id) const { return impl_ ? impl_->SliderMin(id) : 0; }
int Dialog::SliderMax(int id) const { return impl_ ? impl_->SliderMax(id) : 0; }
void Dialog::SliderSetPos(int id, int pos) { if (impl_) impl_->SliderSetPos(id, pos); }
int Dialog::SliderGetPos(int id) const { return impl_ ? impl_->SliderGetPos(id) : 0; }
void Dialog::SliderSetTicFreq(int id, int frequency) { if (impl_) impl_->SliderSetTicFreq(id, frequency); }

void Dialog::SetButtonBitmaps(int id, int normal, int pressed) {
  if (impl_) impl_->SetButtonBitmaps(id, normal, pressed);
}

bool Dialog::SetTimer(int id, unsigned periodMs) { return impl_ && impl_->SetTimer(id, periodMs); }
void Dialog::KillTimer(int id) { if (impl_) impl_->KillTimer(id); }

int Dialog::MessageBox(const std::wstring& text, const std::wstring& caption, unsigned type) {
  return ShowMessageBox(this, text, caption, type);
}

void Dialog::EnableToolTips(bool enable) { if (impl_) impl_->EnableToolTips(enable); }
void Dialog::SendCommand(int id, int code) { if (impl_) impl_->SendCommand(id, code); }
void Dialog::BeginWaitCursor() { if (impl_) impl_->SetWaitCursor(true); }
void Dialog::EndWaitCursor() { if (impl_) impl_->SetWaitCursor(false); }

int ShowMessageBox(Dialog* owner, const std::wstring& text, const std::wstring& caption, unsigned type) {
#if defined(UI_HAS_WIN32_BACKEND)
  if (CurrentBackend() == Backend::kWin32) return Win32MessageBox(owner, text, caption, type);
#endif
  return HeadlessMessageBox(owner, text, caption, type);
}

}  // namespace ui
