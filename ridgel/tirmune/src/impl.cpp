#include "tirmune/impl.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "qv.h"

namespace com = platform::com;

namespace tirmune {

namespace {

constexpr const char* kInit = "QVXridgelImpl::Init";
constexpr const char* kInvoke = "CVexolCtrlCallback::Invoke";
constexpr uint32_t kPauseMs = 200;

// Depth of sink events on this thread: a host called back from one may not start or shut down.
thread_local int tInEvent = 0;

// The thread of the worker that called back: stop and shut-down may not wait for it there.
thread_local bool tOnWorker = false;

// The sink's table.  It answers for IUnknown and the event interface only.
com::HRESULT PLATFORM_STDCALL SinkQueryInterface(com::IDispatch* self, const com::IID* iid, void** out) {
  if (!out) return com::kE_POINTER;
  *out = nullptr;
  if (!iid) return com::kE_NOINTERFACE;
  if (!com::IsSameGuid(*iid, com::IID_IUnknown) && !com::IsSameGuid(*iid, vexol::DIID__IVexolCtrlEvents))
    return com::kE_NOINTERFACE;
  *out = self;
  self->lpVtbl->AddRef(self);
  return com::kS_OK;
}
com::ULONG PLATFORM_STDCALL SinkAddRef(com::IDispatch*) { return 1; }
com::ULONG PLATFORM_STDCALL SinkRelease(com::IDispatch*) { return 1; }
com::HRESULT PLATFORM_STDCALL SinkGetTypeInfoCount(com::IDispatch*, com::UINT*) { return 0; }
com::HRESULT PLATFORM_STDCALL SinkGetTypeInfo(com::IDispatch*, com::UINT, com::LCID, com::ITypeInfo**) { return 0; }
com::HRESULT PLATFORM_STDCALL SinkGetIDsOfNames(com::IDispatch*, const com::IID*, com::OLECHAR**, com::UINT,
                                                com::LCID, com::DISPID*) {
  return 0;
}
com::HRESULT PLATFORM_STDCALL SinkInvoke(com::IDispatch* self, com::DISPID id, const com::IID*, com::LCID, com::WORD,
                                         com::DISPPARAMS* params, com::VARIANT*, com::EXCEPINFO*, com::UINT*) {
  auto* sink = reinterpret_cast<CVexolCtrlCallback*>(self);
  if (!sink->owner) return 0;
  ++tInEvent;
  sink->owner->OnEvent(id, params);
  --tInEvent;
  return 0;
}
const com::IDispatchVtbl kSinkTable = {SinkQueryInterface, SinkAddRef,        SinkRelease, SinkGetTypeInfoCount,
                                       SinkGetTypeInfo,    SinkGetIDsOfNames, SinkInvoke};

// The event's parameter k (1 = its first), which the dispatch parameters carry last first.
const com::VARIANT& Param(const com::DISPPARAMS& p, unsigned k) { return p.rgvarg[p.cArgs - k]; }

// A BSTR parameter as 8-bit text in the ANSI code page, up to its first zero character.
std::string AnsiOf(const com::VARIANT& v) {
  const com::BSTR b = v.bstrVal;
  if (!b) return std::string();
  const uint32_t n = platform::BstrLength(b);
  const wchar_t* end = std::find(b, b + n, L'\0');
  return com::WideToAnsi(std::wstring_view(b, static_cast<size_t>(end - b)));
}

// What a size keeps of a converted text: never more than the text, nothing for a negative one.
size_t Kept(int32_t size, const std::string& converted) {
  return size <= 0 ? 0 : std::min(static_cast<size_t>(size), converted.size());
}

bool Carries(const com::DISPPARAMS* p, unsigned count) {
  return p && p->rgvarg && p->cArgs >= count && Param(*p, 1).vt == com::kVT_BSTR;
}

}  // namespace

void DecodeHexImage(const char* text, int n, unsigned char* out) {
  for (int i = 0; i < n; ++i) {
    uint8_t value = 0;
    for (int j = 0; j < 2; ++j) {
      const char c = text[2 * i + j];
      if (c >= '0' && c <= '9')
        value = static_cast<uint8_t>(value * 16 + (c - '0'));
      else if (c >= 'A' && c <= 'F')
        value = static_cast<uint8_t>(value * 16 + (c - 'A' + 10));
      else
        break;
    }
    out[i] = value;
  }
}

QualityNotice NoticeOf(int quality) {
  switch (quality) {
    case 0: return {9, "\xcb\xa2\xb5\xc4\xb2\xbb\xb4\xed"};
    case 2: return {11, "\xcd\xbc\xcf\xf1\xb5\xe3\xca\xfd\xcc\xab\xc9\xd9"};
    case 3: return {12, "\xcc\xab\xbf\xec"};
    case 4: return {13, "\xcc\xab\xc2\xfd"};
    case 15: return {10, "\xcd\xbc\xcf\xf1\xd6\xca\xc1\xbf\xcc\xab\xb2\xee"};
    default: return {14, "\xc6\xe4\xcb\xfc\xd6\xca\xc1\xbf\xce\xca\xcc\xe2"};
  }
}

CVexolCtrlCallback::CVexolCtrlCallback() : lpVtbl(&kSinkTable) {}

bool CVexolCtrlCallback::Enter() {
  platform::MutexLock hold(lock_);
  if (disconnected_) return false;
  if (running_++ == 0) idle_.Reset();
  return true;
}

void CVexolCtrlCallback::Leave() {
  platform::MutexLock hold(lock_);
  if (--running_ == 0) idle_.Set();
}

void CVexolCtrlCallback::Disconnect() {
  {
    platform::MutexLock hold(lock_);
    disconnected_ = true;
  }
  idle_.Wait(platform::kWaitForever);
}

void CVexolCtrlCallback::Reconnect() {
  platform::MutexLock hold(lock_);
  disconnected_ = false;
}

QVXridgelImpl::QVXridgelImpl() = default;

QVXridgelImpl::~QVXridgelImpl() {
  stop_ = true;
  dataEvent_.Set();
  worker_.Join();
  sink_.Disconnect();
}

int16_t QVXridgelImpl::Call(vexol::Method0 method) {
  int16_t result = -1;
  method(control_, &result);
  return result;
}

void QVXridgelImpl::Connect(bool advise) {
  void* out = nullptr;
  control_->lpVtbl->QueryInterface(control_, &com::IID_IConnectionPointContainer, &out);
  auto* container = static_cast<com::IConnectionPointContainer*>(out);
  if (!container) return;
  com::IConnectionPoint* point = nullptr;
  container->lpVtbl->FindConnectionPoint(container, &vexol::DIID__IVexolCtrlEvents, &point);
  if (point) {
    if (advise) {
      sink_.owner = this;
      point->lpVtbl->Advise(point, reinterpret_cast<com::IUnknown*>(&sink_), &cookie_);
    } else {
      point->lpVtbl->Unadvise(point, cookie_);
    }
    point->lpVtbl->Release(point);
  }
  container->lpVtbl->Release(container);
}

void QVXridgelImpl::ReleaseControl() {
  control_->lpVtbl->Release(control_);
  control_ = nullptr;
  if (comEntered_) com::CoUninitialize();
  comEntered_ = false;
}

int QVXridgelImpl::Init() {
  if (control_) return -1;
  const com::HRESULT entered = com::CoInitialize(nullptr);
  if (entered == com::kRPC_E_CHANGED_MODE) {
    qvWriteInfo(2, "(%s)(%s)\r\n", kInit, "must be single-thread mode");
    return -1;
  }
  comEntered_ = !com::Failed(entered);
  void* out = nullptr;
  if (com::Failed(com::CoCreateInstance(vexol::CLSID_VexolCtrl, nullptr, com::kCLSCTX_INPROC_SERVER,
                                        vexol::IID_IVexolCtrl, &out)) ||
      !out) {
    if (comEntered_) com::CoUninitialize();
    comEntered_ = false;
    qvWriteInfo(2, "(%s)(%s)\r\n", kInit, "CoCreateInstance");
    return -1;
  }
  control_ = static_cast<vexol::IVexolCtrl*>(out);
  sink_.Reconnect();
  Connect(true);
  int16_t ignored = 0;
  control_->lpVtbl->SetParameter(control_, 0, 1, 0, &ignored);
  control_->lpVtbl->SetParameter(control_, 0, 2, 7, &ignored);
  bool ok = Call(control_->lpVtbl->SelectDevice) >= 0 && Call(control_->lpVtbl->OpenDevice) >= 0;
  if (ok && Call(control_->lpVtbl->InitControl) < 0) {
    Call(control_->lpVtbl->CloseDevice);
    ok = false;
  }
  if (!ok) {
    Connect(false);
    sink_.Disconnect();
    ReleaseControl();
    qvWriteInfo(2, "(%s) %s\r\n", kInit, "Select And Open Device failed!");
    return -1;
  }
  dataEvent_.Set();
  qvWriteInfo(4, "(%s) %s\r\n", kInit, "Init Success");
  return 0;
}

int QVXridgelImpl::Deinit() {
  if (!control_) return -1;
  // Shutting down under a callback would pull the control and the sink from under it.
  if (InCallback()) return -1;
  Stop(kTemplate);
  Stop(kFeature);
  if (worker_.Joinable()) JoinWorker();
  Call(control_->lpVtbl->DeinitControl);
  Call(control_->lpVtbl->CloseDevice);
  Connect(false);
  sink_.Disconnect();
  ReleaseControl();
  // The data event stays with the object: a late event that got in before the disconnect has
  // returned by now, and no later one touches it.
  dataEvent_.Set();
  qvWriteInfo(4, "(%s)(%s)\r\n", "QVXridgelImpl::Deinit", "Deinit Success");
  return 0;
}

bool QVXridgelImpl::InCallback() const { return tInEvent > 0 || tOnWorker; }

void QVXridgelImpl::JoinWorker() {
  worker_.Join();
  workerId_ = 0;
  joinPending_ = false;
}

int QVXridgelImpl::Start(Kind kind, RidgelCallback callback, void* user) {
  if (!control_) return -1;
  if (InCallback()) return -1;
  if (worker_.Joinable()) {
    if (!joinPending_) return -1;
    JoinWorker();  // the capture stopped from inside a callback ends here
  }
  {
    platform::MutexLock hold(dataLock_);
    (kind == kTemplate ? template_ : feature_).bytes.clear();
  }
  if (kind == kTemplate && !callback) return -1;
  platform::MutexLock hold(lock_);
  stop_ = false;
  if (kind == kTemplate) {
    templateCallback_ = callback;
    templateUser_ = user;
  } else {
    featureCallback_ = callback;
    featureUser_ = user;
  }
  currentCallback_ = callback;
  currentUser_ = user;
  mode_ = kind;
  if (!worker_.Start([this, kind] { ThreadFunc(kind); })) {
    mode_ = 0;
    return -1;
  }
  return 0;
}

int QVXridgelImpl::Stop(Kind kind) {
  if (!control_ || mode_ != kind || !worker_.Joinable()) return -1;
  bool cancel = false;
  {
    platform::MutexLock hold(lock_);
    stop_ = true;
    if (!dataEvent_.IsSet()) {
      dataEvent_.Set();
      // A Begin still running is cancelled by the worker once it returns, never before it.
      if (beginning_)
        cancelAfterBegin_ = true;
      else
        cancel = true;
    }
  }
  if (cancel) Call(kind == kTemplate ? control_->lpVtbl->CancelTemplate : control_->lpVtbl->CancelFeature);
  // Inside a callback the stop does not wait: the worker ends once the callback returns, and the
  // next start or the shut-down joins it.
  if (InCallback()) {
    joinPending_ = true;
    return 0;
  }
  JoinWorker();
  return 0;
}

int QVXridgelImpl::GetRidgelTemplate(RidgelCallback callback, void* user) { return Start(kTemplate, callback, user); }
int QVXridgelImpl::GetRidgelFeature(RidgelCallback callback, void* user) { return Start(kFeature, callback, user); }
int QVXridgelImpl::StopGetRidgelTemplate() { return Stop(kTemplate); }
int QVXridgelImpl::StopGetRidgelFeature() { return Stop(kFeature); }

int QVXridgelImpl::Data(const Text& text, char* buffer) {
  if (!control_ || !dataEvent_.IsSet()) return -1;
  platform::MutexLock hold(dataLock_);
  const int length = static_cast<int>(text.bytes.size());
  if (!buffer) return length + 1;
  std::memcpy(buffer, text.bytes.data(), text.bytes.size());
  buffer[length] = '\0';
  return length;
}

int QVXridgelImpl::GetRidgelTemplateData(char* buffer) { return Data(template_, buffer); }
int QVXridgelImpl::GetRidgelFeatureData(char* buffer) { return Data(feature_, buffer); }

void* QVXridgelImpl::GetRidgelImage() {
  platform::MutexLock hold(dataLock_);
  if (imageLength_ == 0 || width_ == 0 || height_ == 0 || imageText_.empty() || imageLength_ % 2 != 0) return nullptr;
  // The pixel buffer holds image-text-length bytes; an image that does not fit it stays unmade.
  if (width_ < 0 || height_ < 0 || static_cast<int64_t>(width_) * height_ > imageLength_) return nullptr;
  std::vector<unsigned char> pixels(static_cast<size_t>(imageLength_), 0);
  DecodeHexImage(imageText_.data(), imageLength_ / 2, pixels.data());
  const int size[2] = {static_cast<int16_t>(width_), static_cast<int16_t>(height_)};
  void* image = qvCreateImage(size, 1, pixels.data(), width_, 1);
  imageText_.clear();
  imageLength_ = width_ = height_ = 0;
  return image;
}

int QVXridgelImpl::Verify(const char* templateData, const char* featureData) {
  if (!control_ || !templateData || !featureData) return -1;
  const std::wstring t = com::AnsiToWide(templateData);
  const std::wstring f = com::AnsiToWide(featureData);
  com::BSTR tb = platform::AllocBstrLen(t.data(), static_cast<uint32_t>(t.size()));
  com::BSTR fb = platform::AllocBstrLen(f.data(), static_cast<uint32_t>(f.size()));
  // A MatchTemplate that writes nothing leaves the similarity below 0.
  int16_t similarity = -1;
  if (tb && fb) control_->lpVtbl->MatchTemplate(control_, tb, fb, &similarity);
  platform::FreeBstr(tb);
  platform::FreeBstr(fb);
  qvWriteInfo(4, "(%s)(%s) similarity=%d\r\n", "QVXridgelImpl::Verify", "Verify result", similarity);
  return similarity < 0 ? -1 : similarity;
}

void QVXridgelImpl::ThreadFunc(Kind kind) {
  tOnWorker = true;
  workerId_ = platform::CurrentThreadId();
  const vexol::Method0 begin = kind == kTemplate ? control_->lpVtbl->BeginTemplate : control_->lpVtbl->BeginFeature;
  const vexol::Method0 cancel = kind == kTemplate ? control_->lpVtbl->CancelTemplate : control_->lpVtbl->CancelFeature;
  for (;;) {
    {
      platform::MutexLock hold(lock_);
      if (stop_) break;
      dataEvent_.Reset();
      beginning_ = true;
    }
    const int16_t started = Call(begin);
    bool cancelNow = false;
    {
      platform::MutexLock hold(lock_);
      beginning_ = false;
      if (started < 0) dataEvent_.Set();
      cancelNow = cancelAfterBegin_;
      cancelAfterBegin_ = false;
    }
    if (cancelNow && started >= 0) Call(cancel);
    if (started >= 0) {
      dataEvent_.Wait(platform::kWaitForever);
      RidgelCallback callback = nullptr;
      void* user = nullptr;
      {
        platform::MutexLock hold(lock_);
        callback = kind == kTemplate ? templateCallback_ : featureCallback_;
        user = kind == kTemplate ? templateUser_ : featureUser_;
      }
      if (callback && !stop_) callback(kind == kTemplate ? RIDGEL_TEMPLATE_READY : RIDGEL_FEATURE_READY, user);
    }
    platform::SleepMs(kPauseMs);
  }
  mode_ = 0;
}

void QVXridgelImpl::OnEvent(com::DISPID id, const com::DISPPARAMS* params) {
  if (!sink_.Enter()) return;
  if (id == vexol::kEventTemplate && Carries(params, vexol::kDataEventArgs))
    OnData(kTemplate, *params);
  else if (id == vexol::kEventFeature && Carries(params, vexol::kDataEventArgs))
    OnData(kFeature, *params);
  else if (id == vexol::kEventImage && Carries(params, vexol::kImageEventArgs))
    OnImage(*params);
  sink_.Leave();
}

void QVXridgelImpl::OnData(Kind kind, const com::DISPPARAMS& p) {
  const std::string converted = AnsiOf(Param(p, 1));
  const int size = Param(p, 2).iVal;
  qvWriteInfo(4,
              kind == kTemplate ? "(%s)(%s) templateSize=%d, pressTimes=%d, featureNum=%d, gType=%d\r\n"
                                : "(%s)(%s) featureSize=%d, pressTimes=%d, featureNum=%d, gType=%d\r\n",
              kInvoke, kind == kTemplate ? "Get Template completed" : "get feature complete:", size,
              Param(p, 3).iVal, Param(p, 4).iVal, Param(p, 5).iVal);
  {
    platform::MutexLock hold(dataLock_);
    (kind == kTemplate ? template_ : feature_).bytes.assign(converted, 0, Kept(size, converted));
  }
  dataEvent_.Set();
}

void QVXridgelImpl::OnImage(const com::DISPPARAMS& p) {
  if (Param(p, 5).iVal == -1) return;
  const std::string converted = AnsiOf(Param(p, 1));
  const size_t kept = Kept(Param(p, 2).lVal, converted);
  const int32_t width = Param(p, 3).iVal;
  const int32_t height = Param(p, 4).iVal;
  {
    platform::MutexLock hold(dataLock_);
    imageText_.assign(converted, 0, kept);
    imageLength_ = static_cast<int32_t>(kept);
    width_ = width;
    height_ = height;
  }
  const QualityNotice notice = NoticeOf(Param(p, 6).iVal);
  RidgelCallback callback = nullptr;
  void* user = nullptr;
  {
    platform::MutexLock hold(lock_);
    callback = currentCallback_;
    user = currentUser_;
  }
  if (callback && !stop_) callback(notice.code, user);
  qvWriteInfo(4, "(%s)(%s) %s width = %d, heigth = %d, len = %d\r\n", kInvoke, "get FingerPrint image data completed",
              notice.text, width, height, static_cast<int>(kept));
}

}  // namespace tirmune
