#include "host.h"

#include <cstdio>
#include <system_error>

#include "platform/module.h"
#include "platform/thread.h"
#include "qv_sim.h"

namespace ridgel_test {

namespace {

std::filesystem::path BinFolder() {
  static const int anchor = 0;
  return platform::ModulePathOf(&anchor).parent_path();
}

// Calls an export through its C-convention pointer.  On i386 the stack pointer is read before and
// after the call: a callee that removed its own arguments would leave it moved.
#if defined(__i386__)
#define RIDGEL_TEST_STACK_FRAME __attribute__((noinline, optimize("no-defer-pop")))
#else
#define RIDGEL_TEST_STACK_FRAME __attribute__((noinline))
#endif
template <typename R, typename... P, typename... A>
RIDGEL_TEST_STACK_FRAME R Checked(R(PLATFORM_CDECL* fn)(P...), A... args) {
  if (!fn) {
    ADD_FAILURE() << "export not bound";
    return R();
  }
#if defined(__i386__)
  uintptr_t before = 0, after = 0;
  asm volatile("movl %%esp, %0" : "=r"(before) : : "memory");
  R r = fn(args...);
  asm volatile("movl %%esp, %0" : "=r"(after) : : "memory");
  EXPECT_EQ(before, after) << "the stack moved across the call: the export does not use the C convention";
  return r;
#else
  return fn(args...);
#endif
}

template <typename Fn>
void BindOrFail(const platform::DynamicLibrary& lib, const char* name, Fn& fn) {
  if (!lib.Bind(name, fn)) ADD_FAILURE() << name << " is not exported";
}

}  // namespace

std::filesystem::path Built(const std::string& subfolder, const std::string& baseName) {
  const std::filesystem::path folder = subfolder.empty() ? BinFolder() : BinFolder() / subfolder;
  return folder / platform::SharedLibraryFileName(baseName);
}

std::filesystem::path FakeDactalg() { return Built("fake_dactalg", "Dactalg"); }
std::filesystem::path RealDactalg() { return Built("", "Dactalg"); }
std::filesystem::path StandInDactalgCap() { return Built("", "DactalgCap"); }

std::vector<unsigned char> ScriptedFrame(int quality, int tag, int mark) {
  std::vector<unsigned char> frame(kFrameBytes, static_cast<unsigned char>(tag * 7 + quality));
  frame[0] = static_cast<unsigned char>(quality);
  frame[1] = static_cast<unsigned char>(mark);
  frame[2] = static_cast<unsigned char>(tag);
  return frame;
}

std::vector<unsigned char> RecordOf(int quality, int tag) {
  char unit[11];
  std::snprintf(unit, sizeof unit, "FRAME%02X%02X/", tag, quality);
  std::vector<unsigned char> record(512);
  for (size_t i = 0; i < record.size(); ++i) record[i] = static_cast<unsigned char>(unit[i % 10]);
  return record;
}

std::vector<std::pair<int, std::string>> QvLines() {
  std::vector<std::pair<int, std::string>> lines;
  const int n = qvSim_LineCount();
  for (int i = 0; i < n; ++i) {
    int level = 0;
    const int length = qvSim_Line(i, &level, nullptr, 0);
    if (length < 0) break;
    std::string text(static_cast<size_t>(length) + 1, '\0');
    qvSim_Line(i, nullptr, &text[0], length + 1);
    text.resize(static_cast<size_t>(length));
    lines.emplace_back(level, text);
  }
  return lines;
}

std::vector<std::string> QvTexts(int level) {
  std::vector<std::string> texts;
  for (const auto& line : QvLines())
    if (line.first == level) texts.push_back(line.second);
  return texts;
}

void PLATFORM_CDECL Recorder::Callback(int code, void* user) {
  auto* self = static_cast<Recorder*>(user);
  std::function<void(int)> action;
  {
    platform::MutexLock hold(self->lock_);
    action = self->action_;
  }
  if (action) action(code);
  // Recorded once the action is done, so a test that waits for the event sees all it did.
  platform::MutexLock hold(self->lock_);
  self->events_.push_back(Event{code, user, platform::CurrentThreadId()});
  self->changed_.Set();
}

void Recorder::SetAction(std::function<void(int)> action) {
  platform::MutexLock hold(lock_);
  action_ = std::move(action);
}

std::vector<Event> Recorder::Events() {
  platform::MutexLock hold(lock_);
  return events_;
}

bool Recorder::WaitFor(size_t count, uint32_t timeoutMs) {
  for (;;) {
    {
      platform::MutexLock hold(lock_);
      if (events_.size() >= count) return true;
      changed_.Reset();
    }
    if (!changed_.Wait(timeoutMs)) {
      platform::MutexLock hold(lock_);
      return events_.size() >= count;
    }
  }
}

bool FakeSim::Open(const std::filesystem::path& file) {
  if (!lib.Open(file)) return false;
  BindOrFail(lib, "FakeDactalg_Reset", Reset);
  BindOrFail(lib, "FakeDactalg_SetBeginResult", SetBeginResult);
  BindOrFail(lib, "FakeDactalg_SetSimilarity", SetSimilarity);
  BindOrFail(lib, "FakeDactalg_Count", Count);
  BindOrFail(lib, "FakeDactalg_SetEndHook", SetEndHook);
  BindOrFail(lib, "FakeDactalg_LastMatch", LastMatch);
  return Reset != nullptr;
}

DecoyFolder::DecoyFolder() : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(folder_.Path());
}

DecoyFolder::~DecoyFolder() {
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
}

void DecoyFolder::Plant(const std::filesystem::path& source, const std::string& baseName) {
  EXPECT_TRUE(CopyLibrary(source, folder_.Path(), baseName)) << source.string();
}

bool CopyLibrary(const std::filesystem::path& source, const std::filesystem::path& folder, const std::string& baseName) {
  std::error_code ec;
  std::filesystem::copy_file(source, folder / platform::SharedLibraryFileName(baseName),
                             std::filesystem::copy_options::overwrite_existing, ec);
  return !ec;
}

AdapterHost::AdapterHost(const std::vector<std::pair<std::filesystem::path, std::string>>& libraries,
                         const std::string& adapter) {
  for (const auto& lib : libraries)
    EXPECT_TRUE(CopyLibrary(lib.first, folder_.Path(), lib.second)) << lib.first.string();
  if (!CopyLibrary(Built("", adapter), folder_.Path(), adapter)) {
    ADD_FAILURE() << "cannot copy " << adapter;
    return;
  }
  if (!adapter_.Open(FileOf(adapter))) {
    ADD_FAILURE() << adapter_.LastError();
    return;
  }
  BindOrFail(adapter_, "InitRidgel", init_);
  BindOrFail(adapter_, "DeinitRidgel", deinit_);
  BindOrFail(adapter_, "GetRidgelTemplate", getTemplate_);
  BindOrFail(adapter_, "StopGetRidgelTemplate", stopTemplate_);
  BindOrFail(adapter_, "GetRidgelTemplateData", templateData_);
  BindOrFail(adapter_, "GetRidgelFeature", getFeature_);
  BindOrFail(adapter_, "StopGetRidgelFeature", stopFeature_);
  BindOrFail(adapter_, "GetRidgelFeatureData", featureData_);
  BindOrFail(adapter_, "GetRidgelImage", image_);
  BindOrFail(adapter_, "RidgelVerify", verify_);
  // The image match is ridgel_tirmune2's alone.
  if (adapter == "ridgel_tirmune")
    EXPECT_FALSE(adapter_.Bind("RidgelImageMatch", imageMatch_)) << "ridgel_tirmune exports RidgelImageMatch";
  else
    BindOrFail(adapter_, "RidgelImageMatch", imageMatch_);
}

std::filesystem::path AdapterHost::FileOf(const std::string& baseName) const {
  return folder_.Path() / platform::SharedLibraryFileName(baseName);
}

int AdapterHost::InitRidgel() { return Checked(init_); }
int AdapterHost::DeinitRidgel() { return Checked(deinit_); }
int AdapterHost::GetRidgelTemplate(RidgelCallback callback, void* user) { return Checked(getTemplate_, callback, user); }
int AdapterHost::StopGetRidgelTemplate() { return Checked(stopTemplate_); }
int AdapterHost::GetRidgelTemplateData(char* buffer) { return Checked(templateData_, buffer); }
int AdapterHost::GetRidgelFeature(RidgelCallback callback, void* user) { return Checked(getFeature_, callback, user); }
int AdapterHost::StopGetRidgelFeature() { return Checked(stopFeature_); }
int AdapterHost::GetRidgelFeatureData(char* buffer) { return Checked(featureData_, buffer); }
void* AdapterHost::GetRidgelImage() { return Checked(image_); }
int AdapterHost::RidgelVerify(const char* templateData, const char* featureData) {
  return Checked(verify_, templateData, featureData);
}
int AdapterHost::RidgelImageMatch(const unsigned char* image, const char* featureData) {
  return Checked(imageMatch_, image, featureData);
}

}  // namespace ridgel_test
