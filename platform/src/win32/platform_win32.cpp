// Win32 backend.  Function order mirrors posix/platform_posix.cpp.
#include <windows.h>
#include <oleauto.h>
#include <tlhelp32.h>

#include <utility>

#include "../backend.h"
#include "platform/bstr.h"
#include "platform/clock.h"
#include "platform/dynlib.h"
#include "platform/local_time.h"
#include "platform/module.h"
#include "platform/sync.h"
#include "platform/thread.h"

namespace platform {

// ---- clock ------------------------------------------------------------------------------------

namespace backend {

uint64_t SystemNowMs() { return GetTickCount64(); }

void SystemSleepMs(uint32_t ms) { ::Sleep(ms); }

}  // namespace backend

LocalTime LocalTimeNow() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  return LocalTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

// ---- mutex ------------------------------------------------------------------------------------

struct Mutex::Impl {
  HANDLE h = nullptr;
};

Mutex::Mutex() : impl_(new Impl) { impl_->h = CreateMutexW(nullptr, FALSE, nullptr); }
Mutex::~Mutex() {
  if (impl_->h) CloseHandle(impl_->h);
}
void Mutex::Lock() { WaitForSingleObject(impl_->h, INFINITE); }
void Mutex::Unlock() { ReleaseMutex(impl_->h); }

// ---- manual-reset event -----------------------------------------------------------------------

struct ManualResetEvent::Impl {
  HANDLE h = nullptr;
};

ManualResetEvent::ManualResetEvent(bool initiallySet) : impl_(new Impl) {
  impl_->h = CreateEventW(nullptr, TRUE, initiallySet ? TRUE : FALSE, nullptr);
}

ManualResetEvent::~ManualResetEvent() {
  if (impl_->h) CloseHandle(impl_->h);
}

void ManualResetEvent::Set() { SetEvent(impl_->h); }

void ManualResetEvent::Reset() { ResetEvent(impl_->h); }

bool ManualResetEvent::IsSet() { return WaitForSingleObject(impl_->h, 0) == WAIT_OBJECT_0; }

bool ManualResetEvent::Wait(uint32_t timeoutMs) {
  DWORD t = timeoutMs == kWaitForever ? INFINITE : static_cast<DWORD>(timeoutMs);
  return WaitForSingleObject(impl_->h, t) == WAIT_OBJECT_0;
}

// ---- thread -----------------------------------------------------------------------------------

struct Thread::Impl {
  HANDLE thread = nullptr;
  std::function<void()> body;
};

namespace {
DWORD WINAPI ThreadEntry(LPVOID arg) {
  static_cast<Thread::Impl*>(arg)->body();
  return 0;
}
}  // namespace

Thread::Thread() : impl_(new Impl) {}
Thread::~Thread() { Join(); }

bool Thread::Start(std::function<void()> body) {
  if (impl_->thread || !body) return false;
  impl_->body = std::move(body);
  impl_->thread = CreateThread(nullptr, 0, ThreadEntry, impl_.get(), 0, nullptr);
  if (!impl_->thread) {
    impl_->body = nullptr;
    return false;
  }
  return true;
}

void Thread::Join() {
  if (!impl_->thread) return;
  WaitForSingleObject(impl_->thread, INFINITE);
  CloseHandle(impl_->thread);
  impl_->thread = nullptr;
  impl_->body = nullptr;
}

bool Thread::Joinable() const { return impl_->thread != nullptr; }

uint64_t CurrentThreadId() { return GetCurrentThreadId(); }

int ProcessThreadCount() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  const DWORD self = GetCurrentProcessId();
  int count = 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == self) ++count;
  }
  CloseHandle(snapshot);
  return count;
}

// ---- dynamic library --------------------------------------------------------------------------

namespace {
std::string LoadFailure(const std::filesystem::path& path) {
  return "cannot load " + path.string() + " (error " + std::to_string(GetLastError()) + ")";
}
}  // namespace

bool DynamicLibrary::Open(const std::filesystem::path& path) {
  Close();
  handle_ = reinterpret_cast<void*>(LoadLibraryW(path.c_str()));
  error_ = handle_ ? std::string() : LoadFailure(path);
  return handle_ != nullptr;
}

bool DynamicLibrary::OpenBeside(const std::filesystem::path& path) {
  Close();
  if (!path.is_absolute()) {
    error_ = "not an absolute path: " + path.string();
    return false;
  }
  handle_ = reinterpret_cast<void*>(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  error_ = handle_ ? std::string() : LoadFailure(path);
  return handle_ != nullptr;
}

bool DynamicLibrary::IsLoaded(const std::filesystem::path& path) {
  return GetModuleHandleW(path.c_str()) != nullptr;
}

void* DynamicLibrary::Symbol(const char* name) const {
  if (!handle_) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

void DynamicLibrary::Close() {
  if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
  handle_ = nullptr;
}

// ---- module -----------------------------------------------------------------------------------

std::filesystem::path ModulePathOf(const void* address) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCWSTR>(address), &module))
    return {};
  wchar_t buffer[MAX_PATH * 4];
  DWORD n = GetModuleFileNameW(module, buffer, static_cast<DWORD>(sizeof buffer / sizeof buffer[0]));
  if (n == 0 || n >= sizeof buffer / sizeof buffer[0]) return {};
  return std::filesystem::path(std::wstring(buffer, n));
}

std::string SharedLibraryFileName(const std::string& baseName) { return baseName + ".dll"; }

// ---- BSTR -------------------------------------------------------------------------------------

Bstr AllocBstr(const wchar_t* text) { return text ? SysAllocString(text) : nullptr; }

Bstr AllocBstrLen(const wchar_t* chars, uint32_t length) {
  // SysAllocStringLen takes a UINT and keeps the byte length in 32 bits.
  if (length > (0xFFFFFFFFu - sizeof(uint32_t) - sizeof(wchar_t)) / sizeof(wchar_t)) return nullptr;
  return SysAllocStringLen(chars, length);
}

void FreeBstr(Bstr bstr) { SysFreeString(bstr); }

uint32_t BstrLength(const wchar_t* bstr) { return SysStringLen(const_cast<BSTR>(bstr)); }

}  // namespace platform
