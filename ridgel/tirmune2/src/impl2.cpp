#include "tirmune2/impl2.h"

#include <cstring>
#include <utility>

#include "platform/clock.h"
#include "platform/module.h"
#include "qv.h"

namespace tirmune2 {

namespace {

constexpr const char* kInitLabel = "QVXridgelImpl2::Init";
constexpr const char* kDactalgFailed = "load library Dactalg.dll failed";
constexpr const char* kDactalgCapFailed = "load library DactalgCap.dll failed";
constexpr uint32_t kPauseMs = 20;
constexpr unsigned char kHeaderByte2 = 7;
constexpr unsigned char kHeaderByte5 = 99;

// What tells the two kinds of capture apart in the worker's steps.
struct KindText {
  const char* label;
  const char* notBetter;
  const char* dataLine;
  int code;
};
constexpr KindText kKinds[2] = {
    {"QVXridgelImpl2::GetRidgelTemplFun", "(%s) pnTemplateScore>=score", "(%s) m_pTemplateData length=%d",
     RIDGEL_TEMPLATE_READY},
    {"QVXridgelImpl2::GetRidgelFeatureFun", "(%s) pnFeatureScore>=score", "(%s) m_pFeatureData length=%d",
     RIDGEL_FEATURE_READY},
};

void InitLine(const char* message) { qvWriteInfo(1, "(%s) %s", kInitLabel, message); }

// The similarity as a score 0 ... 100, truncated; -1 for one outside 0 ... 1 (none written, or a
// value no matcher gives, which would not fit the conversion).
int ScoreOf(float similarity) {
  if (!(similarity >= 0.0f) || similarity > 1.0f) return -1;
  return static_cast<int>(static_cast<double>(similarity) * 100.0);
}

}  // namespace

bool StartSystemThread(platform::Thread& thread, std::function<void()> body) { return thread.Start(std::move(body)); }

QVXridgelImpl2::QVXridgelImpl2(std::filesystem::path libraryFolder, ThreadStart startThread)
    : folder_(std::move(libraryFolder)), startThread_(std::move(startThread)) {}

QVXridgelImpl2::~QVXridgelImpl2() {
  stop_ = true;
  for (Capture& c : captures_) c.wanted = false;
  worker_.Join();
}

int QVXridgelImpl2::FailStartUp(const char* message, bool deviceOpen) {
  InitLine(message);
  if (deviceOpen) scan_.close();
  dactalg_.Close();
  dactalgCap_.Close();
  return -1;
}

int QVXridgelImpl2::Init() {
  if (dactalg_.IsOpen()) return -1;
  // Nothing is loaded through a folder that is not known whole: a relative one would be the
  // current folder's, an empty one a drive's root.
  if (folder_.empty() || !folder_.is_absolute()) return FailStartUp(kDactalgFailed, false);

  if (!dactalg_.OpenBeside(folder_ / platform::SharedLibraryFileName("Dactalg")))
    return FailStartUp(kDactalgFailed, false);
  dactalg_.Bind("FP_GetVersion", fp_.getVersion);
  dactalg_.Bind("FP_Begin", fp_.begin);
  dactalg_.Bind("FP_FeatureExtract", fp_.featureExtract);
  dactalg_.Bind("FP_FeatureMatch", fp_.featureMatch);
  dactalg_.Bind("FP_ImageMatch", fp_.imageMatch);
  dactalg_.Bind("FP_Compress", fp_.compress);
  dactalg_.Bind("FP_Decompress", fp_.decompress);
  dactalg_.Bind("FP_GetQualityScore", fp_.qualityScore);
  dactalg_.Bind("FP_GenFeatureFromEmpty1", fp_.empty1);
  dactalg_.Bind("FP_GenFeatureFromEmpty2", fp_.empty2);
  dactalg_.Bind("FP_End", fp_.end);
  if (!fp_.begin || !fp_.end || !fp_.qualityScore || !fp_.featureExtract || !fp_.featureMatch || !fp_.imageMatch)
    return FailStartUp(kDactalgFailed, false);

  if (!dactalgCap_.OpenBeside(folder_ / platform::SharedLibraryFileName("DactalgCap")))
    return FailStartUp(kDactalgCapFailed, false);
  dactalgCap_.Bind("LIVESCAN_Init", scan_.init);
  dactalgCap_.Bind("LIVESCAN_Close", scan_.close);
  dactalgCap_.Bind("LIVESCAN_GetChannelCount", scan_.getChannelCount);
  dactalgCap_.Bind("LIVESCAN_SetBright", scan_.setBright);
  dactalgCap_.Bind("LIVESCAN_SetContrast", scan_.setContrast);
  dactalgCap_.Bind("LIVESCAN_GetBright", scan_.getBright);
  dactalgCap_.Bind("LIVESCAN_GetContrast", scan_.getContrast);
  dactalgCap_.Bind("LIVESCAN_GetMaxImageSize", scan_.getMaxImageSize);
  dactalgCap_.Bind("LIVESCAN_GetCaptWindow", scan_.getCaptWindow);
  dactalgCap_.Bind("LIVESCAN_SetCaptWindow", scan_.setCaptWindow);
  dactalgCap_.Bind("LIVESCAN_Setup", scan_.setup);
  dactalgCap_.Bind("LIVESCAN_BeginCapture", scan_.beginCapture);
  dactalgCap_.Bind("LIVESCAN_GetFPRawData", scan_.getFPRawData);
  dactalgCap_.Bind("LIVESCAN_GetFPBmpData", scan_.getFPBmpData);
  dactalgCap_.Bind("LIVESCAN_EndCapture", scan_.endCapture);
  dactalgCap_.Bind("LIVESCAN_IsSupportSetup", scan_.isSupportSetup);
  dactalgCap_.Bind("LIVESCAN_GetVersion", scan_.getVersion);
  dactalgCap_.Bind("LIVESCAN_GetDesc", scan_.getDesc);
  dactalgCap_.Bind("LIVESCAN_GetErrorInfo", scan_.getErrorInfo);
  dactalgCap_.Bind("LIVESCAN_SetBufferEmpty", scan_.setBufferEmpty);
  if (!scan_.init || !scan_.close || !scan_.beginCapture || !scan_.getFPRawData || !scan_.endCapture)
    return FailStartUp(kDactalgCapFailed, false);

  if (scan_.init() != 1) return FailStartUp("init ridgel device failed", false);
  if (fp_.begin() != 1) return FailStartUp("init ridgel algorithm library failed", true);
  InitLine("init ridgel success");
  return 0;
}

int QVXridgelImpl2::Deinit() {
  if (!dactalg_.IsOpen() && !dactalgCap_.IsOpen()) return -1;
  // Ending the libraries under the worker that called back would pull them from under it.
  if (OnWorker()) return -1;
  stop_ = true;
  for (Capture& c : captures_) c.wanted = false;
  JoinWorker();
  if (fp_.end) fp_.end();
  if (scan_.close) scan_.close();
  dactalg_.Close();
  dactalgCap_.Close();
  return 0;
}

bool QVXridgelImpl2::OnWorker() const {
  return worker_.Joinable() && workerId_.load() == platform::CurrentThreadId();
}

void QVXridgelImpl2::JoinWorker() {
  worker_.Join();
  workerId_ = 0;
  joinPending_ = false;
  // A late frame of the capture just ended can no longer raise these.
  for (Capture& c : captures_) c.best = 0;
}

int QVXridgelImpl2::Start(Kind kind, RidgelCallback callback, void* user) {
  if (OnWorker()) return -1;
  if (worker_.Joinable()) {
    if (!joinPending_) return -1;
    JoinWorker();  // the capture stopped from inside its callback ends here
  }
  Capture& c = captures_[kind];
  const RidgelCallback oldCallback = c.callback;
  void* const oldUser = c.user;
  const bool oldStop = stop_;
  stop_ = false;
  c.wanted = true;
  c.callback = callback;
  c.user = user;
  if (!startThread_(worker_, [this] { ThreadFunc(); })) {
    c.wanted = false;
    c.callback = oldCallback;
    c.user = oldUser;
    stop_ = oldStop;
    return -1;
  }
  return 0;
}

int QVXridgelImpl2::Stop(Kind kind) {
  Capture& c = captures_[kind];
  if (!LibrariesLoaded() || !worker_.Joinable() || !c.wanted || stop_) return -1;
  stop_ = true;
  c.wanted = false;
  // From inside the callback the worker cannot wait for itself: it ends once the callback returns,
  // and the next start or the shut-down joins it.
  if (OnWorker()) {
    joinPending_ = true;
    return 0;
  }
  JoinWorker();
  return 0;
}

int QVXridgelImpl2::GetRidgelTemplate(RidgelCallback callback, void* user) { return Start(kTemplate, callback, user); }
int QVXridgelImpl2::GetRidgelFeature(RidgelCallback callback, void* user) { return Start(kFeature, callback, user); }
int QVXridgelImpl2::StopGetRidgelTemplate() { return Stop(kTemplate); }
int QVXridgelImpl2::StopGetRidgelFeature() { return Stop(kFeature); }

int QVXridgelImpl2::GetRidgelTemplateData(char* buffer) {
  if (!LibrariesLoaded()) return -1;
  platform::MutexLock hold(lock_);
  const Capture& c = captures_[kTemplate];
  if (buffer) std::memcpy(buffer, c.data.data(), static_cast<size_t>(c.length));
  return c.length;
}

int QVXridgelImpl2::GetRidgelFeatureData(char* buffer) {
  if (!LibrariesLoaded()) return -1;
  platform::MutexLock hold(lock_);
  const Capture& c = captures_[kFeature];
  if (!buffer) return c.length + 1;
  std::memcpy(buffer, c.data.data(), static_cast<size_t>(c.length) + 1);
  return 0;
}

void* QVXridgelImpl2::GetRidgelImage() {
  platform::MutexLock hold(lock_);
  if (imageLength_ == 0 || width_ == 0 || height_ == 0 || imageLength_ % 2 != 0) return nullptr;
  const int size[2] = {static_cast<int16_t>(width_), static_cast<int16_t>(height_)};
  void* image = qvCreateImage(size, 1, image_.data(), width_, 1);
  imageLength_ = width_ = height_ = 0;
  return image;
}

int QVXridgelImpl2::Match(const char* label, const char* result, float similarity) {
  const int score = ScoreOf(similarity);
  qvWriteInfo(4, "(%s)(%s) similarity=%d\r\n", label, result, score);
  return score;
}

int QVXridgelImpl2::Verify(const char* templateData, const char* featureData) {
  if (!LibrariesLoaded() || !templateData || !featureData) return -1;
  // The result is not looked at: a failure inside the matcher shows as a low similarity, and one
  // that writes nothing leaves the similarity below 0.
  float similarity = -1.0f;
  fp_.featureMatch(reinterpret_cast<const unsigned char*>(templateData),
                   reinterpret_cast<const unsigned char*>(featureData), &similarity);
  return Match("QVXridgelImpl2::Verify", "Verify result", similarity);
}

int QVXridgelImpl2::ImageMatch(const unsigned char* image, const char* featureData) {
  if (!LibrariesLoaded() || !image || !featureData) return -1;
  float similarity = -1.0f;
  fp_.imageMatch(image, reinterpret_cast<const unsigned char*>(featureData), &similarity);
  return Match("QVXridgelImpl2::ImageMatch", "ImageMatch result", similarity);
}

void QVXridgelImpl2::ThreadFunc() {
  workerId_ = platform::CurrentThreadId();
  qvWriteInfo(4, "(%s) thread begin", "QVXridgelImpl2::ThreadFunc");
  while (!stop_) {
    if (captures_[kTemplate].wanted) {
      Step(kTemplate);
      platform::SleepMs(kPauseMs);
    }
    if (captures_[kFeature].wanted) {
      Step(kFeature);
      platform::SleepMs(kPauseMs);
    }
    qvWriteInfo(4, "(%s) thread_fun", "QVXridgelImpl2::thread_fun");
  }
  qvWriteInfo(4, "(%s) thread end", "QVXridgelImpl2::ThreadFunc");
}

void QVXridgelImpl2::Step(Kind kind) {
  const KindText& text = kKinds[kind];
  Capture& c = captures_[kind];
  if (kind == kTemplate) qvWriteInfo(4, "(%s) GetRidgelTemplFun in", text.label);
  unsigned char score = 0;
  if (scan_.beginCapture(0) != 1) {
    qvWriteInfo(4, "(%s) LIVESCAN_BeginCapture failed", text.label);
    return;
  }
  if (scan_.getFPRawData(0, frame_.data()) != 1) {
    qvWriteInfo(4, "(%s) LIVESCAN_GetFPRawData failed", text.label);
    scan_.endCapture(0);
    return;
  }
  if (fp_.qualityScore(frame_.data(), &score) != 1) {
    qvWriteInfo(4, "(%s) FP_GetQualityScore failed", text.label);
    scan_.endCapture(0);
    return;
  }
  scan_.endCapture(0);
  if (c.best >= score) {
    qvWriteInfo(4, text.notBetter, text.label);
    return;
  }
  c.best = score;
  if (fp_.featureExtract(kHeaderByte2, kHeaderByte5, frame_.data(), record_.data()) != 1) {
    qvWriteInfo(4, "(%s) FP_FeatureExtract failed", text.label);
    return;
  }
  {
    platform::MutexLock hold(lock_);
    std::memcpy(c.data.data(), record_.data(), record_.size());
    c.length = kRecordBytes;
    image_ = frame_;
    imageLength_ = kImageBytes;
    width_ = kImageWidth;
    height_ = kImageHeight;
  }
  if (!c.callback || stop_) return;
  qvWriteInfo(4, text.dataLine, text.label, kRecordBytes);
  c.callback(text.code, c.user);
}

}  // namespace tirmune2
