// A host for the adapter tests: it copies an adapter and the libraries a test chooses into a fresh
// folder, loads the adapter by its full path, binds every export through the C-convention pointer
// types of ridgel.h and checks the stack around each call on i386.  Beside it: a recorder of the
// callbacks, the controls of the stand-ins reached through the files the adapter loaded, decoys in
// the current folder, and the log of qv.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dactalgcap_controls.h"
#include "dactalgcap_sim.h"
#include "fake_dactalg/fake_dactalg.h"
#include "platform/dynlib.h"
#include "platform/sync.h"
#include "ridgel.h"
#include "testing/temp_folder.h"

namespace ridgel_test {

constexpr uint32_t kWaitMs = 10000;  // a bound for waits that end as soon as their event comes
constexpr int kFrameBytes = 256 * 360;

// A file the build made: bin/<subfolder>/<base name as a shared library>.
std::filesystem::path Built(const std::string& subfolder, const std::string& baseName);
// The files a host copies: the fake Dactalg and the DactalgCap stand-in, or other builds.
std::filesystem::path FakeDactalg();
std::filesystem::path RealDactalg();
std::filesystem::path StandInDactalgCap();

// A frame scripted for the fake Dactalg: quality in pixel 0, a fault mark in pixel 1, a tag in 2.
std::vector<unsigned char> ScriptedFrame(int quality, int tag = 0, int mark = 0);
// The record the fake extracts from such a frame.
std::vector<unsigned char> RecordOf(int quality, int tag);

// qv's lines since its last reset, as level and text.
std::vector<std::pair<int, std::string>> QvLines();
// The texts of qv's lines of one level.
std::vector<std::string> QvTexts(int level);

struct Event {
  int code;
  void* user;
  uint64_t thread;
};

// Records each callback; an action set by the test runs inside it, on the adapter's thread.
class Recorder {
 public:
  static void PLATFORM_CDECL Callback(int code, void* user);
  void SetAction(std::function<void(int code)> action);
  std::vector<Event> Events();
  bool WaitFor(size_t count, uint32_t timeoutMs = kWaitMs);

 private:
  platform::Mutex lock_;
  platform::ManualResetEvent changed_;
  std::vector<Event> events_;
  std::function<void(int)> action_;
};

// The controls of a loaded DactalgCap stand-in.
using CapSim = DactalgCapControls;

// The controls of a loaded fake Dactalg.
struct FakeSim {
  bool Open(const std::filesystem::path& file);
  platform::DynamicLibrary lib;
  FakeDactalg_Reset_Fn Reset = nullptr;
  FakeDactalg_SetBeginResult_Fn SetBeginResult = nullptr;
  FakeDactalg_SetSimilarity_Fn SetSimilarity = nullptr;
  FakeDactalg_Count_Fn Count = nullptr;
  FakeDactalg_SetEndHook_Fn SetEndHook = nullptr;
  FakeDactalg_LastMatch_Fn LastMatch = nullptr;
};

// The current folder moved to a fresh one for the object's lifetime, with decoys in it.
class DecoyFolder {
 public:
  DecoyFolder();
  ~DecoyFolder();
  void Plant(const std::filesystem::path& source, const std::string& baseName);
  const std::filesystem::path& Path() const { return folder_.Path(); }

 private:
  testing_support::TempFolder folder_;
  std::filesystem::path previous_;
};

// Copies a file into folder under a library's file name; false when it could not.
bool CopyLibrary(const std::filesystem::path& source, const std::filesystem::path& folder, const std::string& baseName);

class AdapterHost {
 public:
  // The adapter and each (source file, base name) copied into a fresh folder; the adapter loaded.
  explicit AdapterHost(const std::vector<std::pair<std::filesystem::path, std::string>>& libraries,
                       const std::string& adapter = "ridgel_tirmune2");
  AdapterHost(const AdapterHost&) = delete;
  AdapterHost& operator=(const AdapterHost&) = delete;

  bool Loaded() const { return adapter_.IsOpen(); }
  const std::filesystem::path& Folder() const { return folder_.Path(); }
  std::filesystem::path FileOf(const std::string& baseName) const;
  void Unload() { adapter_.Close(); }

  int InitRidgel();
  int DeinitRidgel();
  int GetRidgelTemplate(RidgelCallback callback, void* user);
  int StopGetRidgelTemplate();
  int GetRidgelTemplateData(char* buffer);
  int GetRidgelFeature(RidgelCallback callback, void* user);
  int StopGetRidgelFeature();
  int GetRidgelFeatureData(char* buffer);
  void* GetRidgelImage();
  int RidgelVerify(const char* templateData, const char* featureData);
  int RidgelImageMatch(const unsigned char* image, const char* featureData);

 private:
  testing_support::TempFolder folder_;
  platform::DynamicLibrary adapter_;
  InitRidgel_Fn init_ = nullptr;
  DeinitRidgel_Fn deinit_ = nullptr;
  GetRidgelTemplate_Fn getTemplate_ = nullptr;
  StopGetRidgelTemplate_Fn stopTemplate_ = nullptr;
  GetRidgelTemplateData_Fn templateData_ = nullptr;
  GetRidgelFeature_Fn getFeature_ = nullptr;
  StopGetRidgelFeature_Fn stopFeature_ = nullptr;
  GetRidgelFeatureData_Fn featureData_ = nullptr;
  GetRidgelImage_Fn image_ = nullptr;
  RidgelVerify_Fn verify_ = nullptr;
  RidgelImageMatch_Fn imageMatch_ = nullptr;
};

}  // namespace ridgel_test
