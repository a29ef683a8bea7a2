// QVXridgelImpl: the implementation of ridgel_tirmune over the COM fingerprint control.  Start-up
// enters a single-threaded apartment, creates the control and connects the event sink; a capture
// runs on a worker that begins an acquisition and waits for the control's data event, pausing
// 200 ms after each pass.  The control's image events are kept for the image hand-out and passed
// to the host as quality notices on the thread that delivers them.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/com.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "ridgel/module.h"
#include "vexolctrl.h"

namespace tirmune {

// Decodes n bytes from the hexadecimal characters 2i and 2i + 1 of text (which holds 2n of them):
// '0'..'9' and 'A'..'F' are digits; any other character ends its byte with the value so far.
void DecodeHexImage(const char* text, int n, unsigned char* out);

// The quality notice of an image event's quality value, and its text in code page 936.
struct QualityNotice {
  int code;
  const char* text;
};
QualityNotice NoticeOf(int quality);

class QVXridgelImpl;

// The event sink handed to the control.  It is not reference-counted: it lives as long as its
// owner, and once disconnected it ignores every late event.
struct CVexolCtrlCallback {
  const platform::com::IDispatchVtbl* lpVtbl;
  QVXridgelImpl* owner = nullptr;

  CVexolCtrlCallback();
  // Refuses events from now on and waits for one that is running to return.
  void Disconnect();
  void Reconnect();

 private:
  friend class QVXridgelImpl;
  // Enters an event; false once disconnected.
  bool Enter();
  void Leave();
  platform::Mutex lock_;
  platform::ManualResetEvent idle_{true};
  int running_ = 0;
  bool disconnected_ = false;
};

class QVXridgelImpl final : public ridgel::Impl {
 public:
  QVXridgelImpl();
  ~QVXridgelImpl() override;
  QVXridgelImpl(const QVXridgelImpl&) = delete;
  QVXridgelImpl& operator=(const QVXridgelImpl&) = delete;

  int Init() override;
  int Deinit() override;
  int GetRidgelTemplate(RidgelCallback callback, void* user) override;
  int StopGetRidgelTemplate() override;
  int GetRidgelTemplateData(char* buffer) override;
  int GetRidgelFeature(RidgelCallback callback, void* user) override;
  int StopGetRidgelFeature() override;
  int GetRidgelFeatureData(char* buffer) override;
  void* GetRidgelImage() override;
  int Verify(const char* templateData, const char* featureData) override;
  int ImageMatch(const unsigned char*, const char*) override { return -1; }  // not offered here

  // The sink's dispatch of one event.
  void OnEvent(platform::com::DISPID id, const platform::com::DISPPARAMS* params);

 private:
  enum Kind { kTemplate = 1, kFeature = 2 };
  struct Text {
    std::string bytes;  // what was kept, without its terminating zero
  };

  int Start(Kind kind, RidgelCallback callback, void* user);
  int Stop(Kind kind);
  int Data(const Text& text, char* buffer);
  void ThreadFunc(Kind kind);
  void JoinWorker();
  bool InCallback() const;
  // Connects the sink (Advise) or disconnects it (Unadvise); a control without points is no error.
  void Connect(bool advise);
  void ReleaseControl();
  void OnData(Kind kind, const platform::com::DISPPARAMS& p);
  void OnImage(const platform::com::DISPPARAMS& p);
  int16_t Call(vexol::Method0 method);

  CVexolCtrlCallback sink_;
  vexol::IVexolCtrl* control_ = nullptr;
  bool comEntered_ = false;
  platform::com::DWORD cookie_ = 0;

  // Texts and the image, taken by the events, the getters and the hand-out; never held over a
  // callback or a control call.
  platform::Mutex dataLock_;
  Text template_;
  Text feature_;
  std::string imageText_;
  int32_t imageLength_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;

  // Signalled while no acquisition waits for its data.
  platform::ManualResetEvent dataEvent_{true};

  // Orders the worker's pass with the stop, and guards the callbacks; never held over a control
  // call or the host.
  platform::Mutex lock_;
  RidgelCallback templateCallback_ = nullptr;
  void* templateUser_ = nullptr;
  RidgelCallback featureCallback_ = nullptr;
  void* featureUser_ = nullptr;
  RidgelCallback currentCallback_ = nullptr;
  void* currentUser_ = nullptr;
  bool beginning_ = false;          // the worker is inside a Begin
  bool cancelAfterBegin_ = false;   // a stop came meanwhile: the worker cancels once Begin returns

  platform::Thread worker_;
  std::atomic<uint64_t> workerId_{0};
  std::atomic<bool> joinPending_{false};  // stopped from inside a callback; joined by the next start
  std::atomic<bool> stop_{false};
  std::atomic<int> mode_{0};
};

}  // namespace tirmune
