#include "quivo_fixture.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/dynlib.h"
#include "platform/module.h"

const QuivoApi* LoadQuivo(std::string* error) {
  struct Loaded {
    platform::DynamicLibrary lib;
    QuivoApi api;
    std::string error;
  };
  // Kept for the life of the process, never closed.
  static Loaded* const loaded = [] {
    auto* l = new Loaded;
    static int anchor;
    const auto path = platform::ModulePathOf(&anchor).parent_path() / platform::SharedLibraryFileName("QuivoDll");
    if (!l->lib.Open(path)) {
      l->error = l->lib.LastError();
      return l;
    }
#define QUIVO_API_BIND(name) \
  if (l->error.empty() && !l->lib.Bind(#name, l->api.name)) l->error = "no export " #name;
    QUIVO_DLL_FUNCTIONS(QUIVO_API_BIND)
    QUIVO_SIM_FUNCTIONS(QUIVO_API_BIND)
#undef QUIVO_API_BIND
    return l;
  }();
  if (!loaded->error.empty()) {
    *error = loaded->error;
    return nullptr;
  }
  return &loaded->api;
}

std::string Hex(const void* p) {
  if (!p) return "null";
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
  return buf;
}

void QuivoTest::SetUp() {
  std::string error;
  api_ = LoadQuivo(&error);
  ASSERT_NE(api_, nullptr) << error;
  q().QuivoSim_Reset();
  q().QuivoSim_UseVirtualClock(1);
}

void QuivoTest::TearDown() {
  if (api_) q().QuivoSim_Reset();
}

std::vector<std::string> QuivoTest::Calls() const {
  std::vector<std::string> lines;
  const int n = q().QuivoSim_CallCount();
  for (int i = 0; i < n; ++i) {
    const int len = q().QuivoSim_GetCall(i, nullptr, 0);
    std::string line(static_cast<size_t>(len < 0 ? 0 : len) + 1, '\0');
    q().QuivoSim_GetCall(i, line.data(), static_cast<int>(line.size()));
    line.resize(line.size() - 1);
    lines.push_back(line);
  }
  return lines;
}

void PLATFORM_STDCALL DeviceEventLog::Callback(int kind, int index, int event, void* user) {
  auto* log = static_cast<DeviceEventLog*>(user);
  const bool onWorker = log->api && log->api->QuivoSim_IsWorkerThread() == 1;
  platform::MutexLock lock(log->m);
  log->events.push_back({kind, index, event, std::this_thread::get_id(), onWorker});
  log->arrived.Set();
}

std::vector<DeviceEventLog::Event> DeviceEventLog::Take() {
  platform::MutexLock lock(m);
  std::vector<Event> out;
  out.swap(events);
  arrived.Reset();
  return out;
}

bool DeviceEventLog::WaitFor(size_t n) {
  for (;;) {
    {
      platform::MutexLock lock(m);
      if (events.size() >= n) return true;
      arrived.Reset();
    }
    // Woken by each event; the bound only keeps a broken library from hanging the test.
    if (!arrived.Wait(10000)) {
      platform::MutexLock lock(m);
      return events.size() >= n;
    }
  }
}

std::wstring ViewText(const QuivoApi& q, QuivoView view) {
  const int n = q.QuivoSim_ViewText(view, nullptr, 0);
  if (n < 0) return L"<none>";
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  q.QuivoSim_ViewText(view, text.data(), n + 1);
  text.resize(static_cast<size_t>(n));
  return text;
}
