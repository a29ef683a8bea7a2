// QVXridgelImpl2: the implementation of ridgel_tirmune2 over Dactalg and the capture library
// DactalgCap, both loaded from one folder.  A capture runs on a worker thread that polls the device
// about every 20 ms, keeps only an image of better quality than the best of its capture, extracts a
// record from it and calls the host back from the worker.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "dactalg.h"
#include "dactalgcap.h"
#include "platform/dynlib.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "ridgel/module.h"

namespace tirmune2 {

// Starts the worker on thread; false when no thread could be made.  Tests put their own in place.
using ThreadStart = std::function<bool(platform::Thread& thread, std::function<void()> body)>;
bool StartSystemThread(platform::Thread& thread, std::function<void()> body);

// Dactalg's extraction exports, bound by name like the rest of its functions.
typedef int(PLATFORM_STDCALL* FeatureExtractFn)(unsigned char, unsigned char, const unsigned char*, unsigned char*);
typedef int(PLATFORM_STDCALL* ImageMatchFn)(const unsigned char*, const unsigned char*, float*);
typedef int(PLATFORM_STDCALL* QualityScoreFn)(const unsigned char*, unsigned char*);

constexpr int kImageWidth = 256;
constexpr int kImageHeight = 360;
constexpr int kImageBytes = DACTALG_IMAGE_BYTES;
constexpr int kRecordBytes = DACTALG_RECORD_BYTES;

class QVXridgelImpl2 final : public ridgel::Impl {
 public:
  // libraryFolder: where Dactalg and DactalgCap are loaded from, an absolute path.
  explicit QVXridgelImpl2(std::filesystem::path libraryFolder, ThreadStart startThread = StartSystemThread);
  ~QVXridgelImpl2() override;
  QVXridgelImpl2(const QVXridgelImpl2&) = delete;
  QVXridgelImpl2& operator=(const QVXridgelImpl2&) = delete;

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
  int ImageMatch(const unsigned char* image, const char* featureData) override;

 private:
  enum Kind { kTemplate = 0, kFeature = 1 };
  // One kind of capture: what its start call keeps, its best quality and its published record.
  struct Capture {
    RidgelCallback callback = nullptr;
    void* user = nullptr;
    std::atomic<bool> wanted{false};
    uint8_t best = 0;  // the worker's; set back to 0 when the worker is joined
    std::array<unsigned char, kRecordBytes + 1> data{};  // one zero byte after the record
    int32_t length = 0;
  };

  struct DactalgFunctions {
    FP_GetVersion_Fn getVersion = nullptr;
    FP_Begin_Fn begin = nullptr;
    FeatureExtractFn featureExtract = nullptr;
    FP_FeatureMatch_Fn featureMatch = nullptr;
    ImageMatchFn imageMatch = nullptr;
    FP_Compress_Fn compress = nullptr;
    FP_Decompress_Fn decompress = nullptr;
    QualityScoreFn qualityScore = nullptr;
    FP_GenFeatureFromEmpty1_Fn empty1 = nullptr;
    FP_GenFeatureFromEmpty2_Fn empty2 = nullptr;
    FP_End_Fn end = nullptr;
  };
  struct DactalgCapFunctions {
    LIVESCAN_Init_Fn init = nullptr;
    LIVESCAN_Close_Fn close = nullptr;
    LIVESCAN_GetChannelCount_Fn getChannelCount = nullptr;
    LIVESCAN_SetBright_Fn setBright = nullptr;
    LIVESCAN_SetContrast_Fn setContrast = nullptr;
    LIVESCAN_GetBright_Fn getBright = nullptr;
    LIVESCAN_GetContrast_Fn getContrast = nullptr;
    LIVESCAN_GetMaxImageSize_Fn getMaxImageSize = nullptr;
    LIVESCAN_GetCaptWindow_Fn getCaptWindow = nullptr;
    LIVESCAN_SetCaptWindow_Fn setCaptWindow = nullptr;
    LIVESCAN_Setup_Fn setup = nullptr;
    LIVESCAN_BeginCapture_Fn beginCapture = nullptr;
    LIVESCAN_GetFPRawData_Fn getFPRawData = nullptr;
    LIVESCAN_GetFPBmpData_Fn getFPBmpData = nullptr;
    LIVESCAN_EndCapture_Fn endCapture = nullptr;
    LIVESCAN_IsSupportSetup_Fn isSupportSetup = nullptr;
    LIVESCAN_GetVersion_Fn getVersion = nullptr;
    LIVESCAN_GetDesc_Fn getDesc = nullptr;
    LIVESCAN_GetErrorInfo_Fn getErrorInfo = nullptr;
    LIVESCAN_SetBufferEmpty_Fn setBufferEmpty = nullptr;
  };

  int Start(Kind kind, RidgelCallback callback, void* user);
  int Stop(Kind kind);
  // Writes the similarity line and answers the score.
  int Match(const char* label, const char* result, float similarity);
  void ThreadFunc();
  void Step(Kind kind);
  // Waits for the worker to end and starts the next capture of each kind from quality 0.
  void JoinWorker();
  bool LibrariesLoaded() const { return dactalg_.IsOpen() && dactalgCap_.IsOpen(); }
  bool OnWorker() const;
  int FailStartUp(const char* message, bool deviceOpen);

  const std::filesystem::path folder_;
  const ThreadStart startThread_;

  // What the getters hand out, published by the worker under lock_ (never held over the callback).
  platform::Mutex lock_;
  std::array<unsigned char, kImageBytes> image_{};
  int32_t imageLength_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  Capture captures_[2];

  // The worker's own frame and record.
  std::array<unsigned char, kImageBytes> frame_{};
  std::array<unsigned char, kRecordBytes> record_{};

  std::atomic<bool> stop_{false};
  std::atomic<bool> joinPending_{false};  // stopped from inside the callback; joined by the next start
  std::atomic<uint64_t> workerId_{0};
  platform::Thread worker_;

  platform::DynamicLibrary dactalg_;
  DactalgFunctions fp_;
  platform::DynamicLibrary dactalgCap_;
  DactalgCapFunctions scan_;
};

}  // namespace tirmune2
