// The fake Dactalg: scripted by its frames and its controls, counting what it is asked.
#include "fake_dactalg.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/library_main.h"
#include "platform/sync.h"

#ifdef FAKE_DACTALG_DECOY
#include "qv.h"
#endif

namespace {

struct State {
  platform::Mutex lock;
  int counts[7] = {};
  int beginResult = 1;
  float similarity = 0.25f;
  bool writeSimilarity = true;
  FakeDactalg_Hook endHook = nullptr;
  void* endContext = nullptr;
  unsigned char lastFirst[16] = {};
  unsigned char lastSecond[16] = {};
};

State& S() {
  static State state;
  return state;
}

void Count(int call) {
  platform::MutexLock hold(S().lock);
  ++S().counts[call];
}

int Match(int call, const unsigned char* first, const unsigned char* second, float* similarity) {
  State& s = S();
  platform::MutexLock hold(s.lock);
  ++s.counts[call];
  if (first) std::memcpy(s.lastFirst, first, sizeof s.lastFirst);
  if (second) std::memcpy(s.lastSecond, second, sizeof s.lastSecond);
  if (s.writeSimilarity && similarity) *similarity = s.similarity;
  return 1;
}

// A decoy records that it was loaded: no test may ever see this line.
bool Attach() {
#ifdef FAKE_DACTALG_DECOY
  qvWriteInfo(1, "decoy Dactalg loaded");
#endif
  return true;
}
void Detach() {}

}  // namespace

PLATFORM_LIBRARY_MAIN(Attach, Detach)

extern "C" {

int PLATFORM_STDCALL FP_GetVersion(unsigned char* version) {
  if (!version) return -1;
  std::memcpy(version, "FAKE", 4);
  return 1;
}

int PLATFORM_STDCALL FP_Begin(void) {
  State& s = S();
  platform::MutexLock hold(s.lock);
  ++s.counts[FAKE_BEGIN];
  return s.beginResult;
}

int PLATFORM_STDCALL FP_End(void) {
  FakeDactalg_Hook hook;
  void* context;
  {
    State& s = S();
    platform::MutexLock hold(s.lock);
    ++s.counts[FAKE_END];
    hook = s.endHook;
    context = s.endContext;
  }
  if (hook) hook(context);
  return 1;
}

int PLATFORM_STDCALL FP_GetQualityScore(const unsigned char* image, unsigned char* score) {
  Count(FAKE_QUALITY);
  if (image[1] == FAKE_FAIL_QUALITY) return -2;
  *score = image[0];
  return 1;
}

int PLATFORM_STDCALL FP_FeatureExtract(unsigned char, unsigned char, const unsigned char* image, unsigned char* record) {
  Count(FAKE_EXTRACT);
  if (image[1] == FAKE_FAIL_EXTRACT) return -2;
  char unit[11];
  std::snprintf(unit, sizeof unit, "FRAME%02X%02X/", image[2], image[0]);
  for (int i = 0; i < 512; ++i) record[i] = static_cast<unsigned char>(unit[i % 10]);
  return 1;
}

int PLATFORM_STDCALL FP_FeatureMatch(const unsigned char* first, const unsigned char* second, float* similarity) {
  return Match(FAKE_FEATURE_MATCH, first, second, similarity);
}

int PLATFORM_STDCALL FP_ImageMatch(const unsigned char* image, const unsigned char* record, float* similarity) {
  return Match(FAKE_IMAGE_MATCH, image, record, similarity);
}

int PLATFORM_STDCALL FP_Compress(int, int, int, const unsigned char*, int, unsigned char*, char*) { return -1; }
int PLATFORM_STDCALL FP_Decompress(const unsigned char*, unsigned char*, char*) { return -1; }
int PLATFORM_STDCALL FP_GenFeatureFromEmpty1(unsigned char, unsigned char, unsigned char*) { return -1; }
int PLATFORM_STDCALL FP_GenFeatureFromEmpty2(unsigned char, unsigned char*) { return -1; }

void PLATFORM_STDCALL FakeDactalg_Reset(void) {
  State& s = S();
  platform::MutexLock hold(s.lock);
  for (int& c : s.counts) c = 0;
  s.beginResult = 1;
  s.similarity = 0.25f;
  s.writeSimilarity = true;
  s.endHook = nullptr;
  s.endContext = nullptr;
}

void PLATFORM_STDCALL FakeDactalg_SetBeginResult(int result) {
  platform::MutexLock hold(S().lock);
  S().beginResult = result;
}

void PLATFORM_STDCALL FakeDactalg_SetSimilarity(float similarity, int write) {
  platform::MutexLock hold(S().lock);
  S().similarity = similarity;
  S().writeSimilarity = write != 0;
}

int PLATFORM_STDCALL FakeDactalg_Count(int call) {
  platform::MutexLock hold(S().lock);
  return call >= 1 && call <= 6 ? S().counts[call] : -1;
}

void PLATFORM_STDCALL FakeDactalg_SetEndHook(FakeDactalg_Hook hook, void* context) {
  platform::MutexLock hold(S().lock);
  S().endHook = hook;
  S().endContext = context;
}

void PLATFORM_STDCALL FakeDactalg_LastMatch(unsigned char* first16, unsigned char* second16) {
  platform::MutexLock hold(S().lock);
  if (first16) std::memcpy(first16, S().lastFirst, 16);
  if (second16) std::memcpy(second16, S().lastSecond, 16);
}

}  // extern "C"
