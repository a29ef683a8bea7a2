// The stand-in loaded by name as a host loads it, every export bound once, and a fixture that puts
// it back to its defaults around each test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "QuivoDll.h"
#include "platform/sync.h"
#include "quivo_sim.h"

struct QuivoApi {
#define QUIVO_API_MEMBER(name) decltype(&::name) name = nullptr;
  QUIVO_DLL_FUNCTIONS(QUIVO_API_MEMBER)
  QUIVO_SIM_FUNCTIONS(QUIVO_API_MEMBER)
#undef QUIVO_API_MEMBER
};

// Loaded once and never unloaded, as the application does: the library's worker must not outlive
// its code.  Null (with the reason in error) when the library or an export cannot be found.
const QuivoApi* LoadQuivo(std::string* error);

// A pointer as the call log writes it.
std::string Hex(const void* p);

class QuivoTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The call log, line by line.
  std::vector<std::string> Calls() const;

  const QuivoApi& q() const { return *api_; }

 private:
  const QuivoApi* api_ = nullptr;
};

// Device events as a host receives them, with the thread each came on.
struct DeviceEventLog {
  struct Event {
    int kind, index, event;
    std::thread::id thread;
    bool onWorker;
  };
  platform::Mutex m;
  std::vector<Event> events;
  platform::ManualResetEvent arrived;
  const QuivoApi* api = nullptr;

  static void PLATFORM_STDCALL Callback(int kind, int index, int event, void* user);
  std::vector<Event> Take();
  // Waits until at least n events arrived; false after ten seconds.
  bool WaitFor(size_t n);
};

// The text a view shows, or "<none>".
std::wstring ViewText(const QuivoApi& q, QuivoView view);
