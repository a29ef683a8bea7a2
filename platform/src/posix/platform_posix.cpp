// POSIX backend.  Function order mirrors win32/platform_win32.cpp.
#include <dlfcn.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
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

// Reads the monotonic clock, so setting the wall clock does not move it. Only the difference
// between two calls has a meaning.
uint64_t SystemNowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // The seconds are widened to 64 bits before the multiplication. 12 s and 345678901 ns give 12000
  // + 345 = 12345.
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

void SystemSleepMs(uint32_t ms) {
  // tv_nsec has to stay below one second, hence the split: 2500 ms becomes 2 s and 500000000 ns.
  timespec ts{static_cast<time_t>(ms / 1000u), static_cast<long>(ms % 1000u) * 1000000L};
  // nanosleep writes the unslept rest back into ts, so a sleep broken by a signal goes on with
  // what is left instead of starting over.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

}  // namespace backend

LocalTime LocalTimeNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm parts{};
  localtime_r(&ts.tv_sec, &parts);
  // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                   parts.tm_min,         parts.tm_sec,     static_cast<int>(ts.tv_nsec / 1000000)};
}

// ---- mutex ------------------------------------------------------------------------------------

struct Mutex::Impl {
  pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
};

Mutex::Mutex() : impl_(new Impl) {}
Mutex::~Mutex() { pthread_mutex_destroy(&impl_->m); }
void Mutex::Lock() { pthread_mutex_lock(&impl_->m); }
void Mutex::Unlock() { pthread_mutex_unlock(&impl_->m); }

// ---- manual-reset event -----------------------------------------------------------------------

struct ManualResetEvent::Impl {
  pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
  // Has no static initializer here because it needs the clock attribute that the constructor sets.
  pthread_cond_t cv;
  bool set = false;
};

ManualResetEvent::ManualResetEvent(bool initiallySet) : impl_(new Impl) {
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  // Wait computes its deadline on CLOCK_MONOTONIC. The condition variable must measure by the same
  // clock; its default is the realtime one.
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(&impl_->cv, &attr);
  pthread_condattr_destroy(&attr);
  impl_->set = initiallySet;
}

ManualResetEvent::~ManualResetEvent() {
  pthread_cond_destroy(&impl_->cv);
  pthread_mutex_destroy(&impl_->m);
}

void ManualResetEvent::Set() {
  pthread_mutex_lock(&impl_->m);
  impl_->set = true;
  // Wakes every waiter, not just one, because the event stays set until Reset.
  pthread_cond_broadcast(&impl_->cv);
  pthread_mutex_unlock(&impl_->m);
}

void ManualResetEvent::Reset() {
  pthread_mutex_lock(&impl_->m);
  impl_->set = false;
  pthread_mutex_unlock(&impl_->m);
}

bool ManualResetEvent::IsSet() {
  pthread_mutex_lock(&impl_->m);
  bool s = impl_->set;
  pthread_mutex_unlock(&impl_->m);
  return s;
}

// Returns the flag as it stands when the wait ends, not the reason it ended, so an event set right
// at the deadline still counts. A time-out of 0 just reports the present state.
bool ManualResetEvent::Wait(uint32_t timeoutMs) {
  pthread_mutex_lock(&impl_->m);
  if (timeoutMs == kWaitForever) {
    while (!impl_->set) pthread_cond_wait(&impl_->cv, &impl_->m);
  } else {
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += timeoutMs / 1000u;
    deadline.tv_nsec += static_cast<long>(timeoutMs % 1000u) * 1000000L;
    // Carries into the seconds, since a tv_nsec of 1000000000 or more is invalid. At 10.8 s with
    // 1500 ms the sums are 11 s and 1300000000 ns, which become 12 s and 300000000 ns.
    if (deadline.tv_nsec >= 1000000000L) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1000000000L;
    }
    // The loop absorbs spurious wake-ups. The deadline is absolute, so waiting again does not
    // lengthen the time-out.
    while (!impl_->set) {
      if (pthread_cond_timedwait(&impl_->cv, &impl_->m, &deadline) == ETIMEDOUT) break;
    }
  }
  bool s = impl_->set;
  pthread_mutex_unlock(&impl_->m);
  return s;
}

// ---- thread -----------------------------------------------------------------------------------

struct Thread::Impl {
  pthread_t thread{};
  // True from a successful Start until Join, even when the body has already returned.
  bool joinable = false;
  // Kept here because the running thread calls it in place; it must not be changed or cleared
  // before the join.
  std::function<void()> body;
};

namespace {
void* ThreadEntry(void* arg) {
  static_cast<Thread::Impl*>(arg)->body();
  return nullptr;
}
}  // namespace

Thread::Thread() : impl_(new Impl) {}
// Blocks until the body returns, because the thread is still using impl_ until then.
Thread::~Thread() { Join(); }

// Refuses an empty body and a thread that has not been joined yet. After a false from
// pthread_create the object can be started again.
bool Thread::Start(std::function<void()> body) {
  if (impl_->joinable || !body) return false;
  // Stored before pthread_create, as the new thread may call it before that function returns here.
  impl_->body = std::move(body);
  if (pthread_create(&impl_->thread, nullptr, ThreadEntry, impl_.get()) != 0) {
    impl_->body = nullptr;
    return false;
  }
  impl_->joinable = true;
  return true;
}

// Does nothing if the thread was never started or is already joined. The body, with whatever it
// captured, is released only once the thread has ended.
void Thread::Join() {
  if (!impl_->joinable) return;
  pthread_join(impl_->thread, nullptr);
  impl_->joinable = false;
  impl_->body = nullptr;
}

bool Thread::Joinable() const { return impl_->joinable; }

uint64_t CurrentThreadId() { return static_cast<uint64_t>(syscall(SYS_gettid)); }

// Each entry of /proc/self/task is one thread, the calling one included. Gives -1 when the
// directory cannot be read.
int ProcessThreadCount() {
  std::error_code ec;
  int count = 0;
  // The error_code overloads keep a failure from throwing; ec then tells a failed walk from a
  // finished one.
  for (std::filesystem::directory_iterator it("/proc/self/task", ec), end; !ec && it != end; it.increment(ec)) ++count;
  return ec ? -1 : count;
}

// ---- dynamic library --------------------------------------------------------------------------

bool DynamicLibrary::Open(const std::filesystem::path& path) {
  // The library held so far is released first, even if the new one then fails to load.
  Close();
  // RTLD_NOW makes an unresolved symbol fail here rather than at its first call, and RTLD_LOCAL
  // keeps the library's symbols out of the lookups of libraries loaded later.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    // Read just once, because dlerror clears its message when it is called.
    const char* e = dlerror();
    error_ = e ? e : "cannot load " + path.string();
    return false;
  }
  error_.clear();
  return true;
}

bool DynamicLibrary::OpenBeside(const std::filesystem::path& path) {
  Close();
  // A bare name without a slash would send dlopen through the system's search directories.
  if (!path.is_absolute()) {
    error_ = "not an absolute path: " + path.string();
    return false;
  }
  // The dependencies are found through the library's own $ORIGIN run path, which dlopen honours.
  return Open(path);
}

bool DynamicLibrary::IsLoaded(const std::filesystem::path& path) {
  // RTLD_NOLOAD yields a handle only if the library is already in the process. That handle adds a
  // reference, which the dlclose below gives back.
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

// Null means either that no library is open or that the name was not found.
void* DynamicLibrary::Symbol(const char* name) const {
  return handle_ ? dlsym(handle_, name) : nullptr;
}

// Clearing handle_ makes a second call do nothing, which happens when OpenBeside closes and then
// calls Open. The last error text is kept.
void DynamicLibrary::Close() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
}

// ---- module -----------------------------------------------------------------------------------

std::filesystem::path ModulePathOf(const void* address) {
  Dl_info info{};
  // An address outside every loaded object gives an empty path.
  if (!dladdr(address, &info) || !info.dli_fname) return {};
  std::filesystem::path p(info.dli_fname);
  std::error_code ec;
  if (p.is_absolute()) return p;
  // The main program is reported by the name it was started with; its real file is better.
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  // A program started as "tool" and living at /usr/bin/tool matches by file name and gets the full
  // path. A library loaded by a relative path has another name and is resolved against the current
  // directory below.
  if (!ec && (p.empty() || self.filename() == p.filename())) return self;
  p = std::filesystem::absolute(p, ec);
  return ec ? std::filesystem::path() : p;
}

std::string SharedLibraryFileName(const std::string& baseName) { return baseName + ".so"; }

// ---- BSTR -------------------------------------------------------------------------------------

// The same layout as the Windows one: a 32-bit byte length, the characters, a zero character.
Bstr AllocBstr(const wchar_t* text) {
  if (!text) return nullptr;
  const size_t n = std::wcslen(text);
  // The length has to fit the 32-bit parameter of AllocBstrLen.
  if (n > 0xFFFFFFFFu) return nullptr;
  return AllocBstrLen(text, static_cast<uint32_t>(n));
}

// With null chars the text is length zero characters, for the caller to fill.
Bstr AllocBstrLen(const wchar_t* chars, uint32_t length) {
  // Keeps prefix, text and terminator together within 32 bits, so the product below cannot wrap.
  // With a 4-byte wchar_t the longest text is 1073741821 characters.
  if (length > (0xFFFFFFFFu - sizeof(uint32_t) - sizeof(wchar_t)) / sizeof(wchar_t)) return nullptr;
  const uint32_t bytes = length * static_cast<uint32_t>(sizeof(wchar_t));
  // For "ab" and a 4-byte wchar_t: bytes is 8, the block is 4 + 8 + 4 = 16 bytes, and the caller
  // gets its address plus 4.
  auto* block = static_cast<unsigned char*>(std::malloc(sizeof(uint32_t) + bytes + sizeof(wchar_t)));
  if (!block) return nullptr;
  std::memcpy(block, &bytes, sizeof bytes);
  auto* text = reinterpret_cast<wchar_t*>(block + sizeof(uint32_t));
  if (chars)
    std::memcpy(text, chars, bytes);
  else
    std::memset(text, 0, bytes);
  text[length] = L'\0';
  return text;
}

// Steps back over the prefix to the address malloc returned, so it takes only pointers from the
// two allocators above, or null.
void FreeBstr(Bstr bstr) {
  if (bstr) std::free(reinterpret_cast<unsigned char*>(bstr) - sizeof(uint32_t));
}

// Reads the prefix instead of searching for the terminator, so zero characters inside the text are
// counted. A prefix of 8 means 2 characters of 4 bytes.
uint32_t BstrLength(const wchar_t* bstr) {
  if (!bstr) return 0;
  uint32_t bytes = 0;
  std::memcpy(&bytes, reinterpret_cast<const unsigned char*>(bstr) - sizeof(uint32_t), sizeof bytes);
  return bytes / static_cast<uint32_t>(sizeof(wchar_t));
}

}  // namespace platform
