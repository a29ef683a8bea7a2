// The minimal COM on posix: one shared library, so the adapter, the control and the tests meet one
// apartment per thread and one class table.  Registered servers are loaded on their first creation
// and stay loaded for the process, as a server's objects may outlive any one client.
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/com.h"
#include "platform/dynlib.h"

namespace platform::com {

namespace {

struct Apartment {
  DWORD kind = 0;
  uint32_t count = 0;  // successful CoInitialize(Ex) calls not yet undone
};
thread_local Apartment tApartment;

struct GuidLess {
  bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
};

struct Registration {
  std::filesystem::path module;
  std::string threadingModel;
};

struct ClassTable {
  std::mutex lock;
  std::map<GUID, Registration, GuidLess> classes;
  std::map<std::filesystem::path, std::unique_ptr<DynamicLibrary>> loaded;
};

ClassTable& Table() {
  static ClassTable* table = new ClassTable;  // never destroyed: servers stay loaded to the end
  return *table;
}

// The class object's entry point of a registered class, its server loaded once.
DllGetClassObjectFn EntryOf(const CLSID& clsid, HRESULT& failure) {
  ClassTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  const auto found = t.classes.find(clsid);
  if (found == t.classes.end()) {
    failure = kREGDB_E_CLASSNOTREG;
    return nullptr;
  }
  std::unique_ptr<DynamicLibrary>& lib = t.loaded[found->second.module];
  if (!lib) {
    auto opened = std::make_unique<DynamicLibrary>();
    if (!opened->Open(found->second.module)) {
      t.loaded.erase(found->second.module);
      failure = kREGDB_E_CLASSNOTREG;
      return nullptr;
    }
    lib = std::move(opened);
  }
  DllGetClassObjectFn entry = nullptr;
  if (!lib->Bind("DllGetClassObject", entry)) failure = kREGDB_E_CLASSNOTREG;
  return entry;
}

// One iconv descriptor per conversion, opened and closed around it.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (Ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // Converts from in; false with in unchanged when its first unit cannot be converted.
  bool Step(const char*& in, size_t& inLeft, std::string& out) {
    char buffer[16];
    char* o = buffer;
    size_t oLeft = sizeof buffer;
    char* i = const_cast<char*>(in);
    size_t before = inLeft;
    const size_t r = iconv(cd_, &i, &inLeft, &o, &oLeft);
    out.append(buffer, static_cast<size_t>(o - buffer));
    in = i;
    if (r == static_cast<size_t>(-1) && errno != E2BIG && inLeft == before) {
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      return false;
    }
    return true;
  }

 private:
  iconv_t cd_;
};

constexpr const char* kAnsi = "CP936";

}  // namespace

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, kCOINIT_APARTMENTTHREADED); }

HRESULT CoInitializeEx(void*, DWORD coinit) {
  const DWORD kind = coinit & kCOINIT_APARTMENTTHREADED;
  Apartment& a = tApartment;
  if (a.count == 0) {
    a.kind = kind;
    a.count = 1;
    return kS_OK;
  }
  if (a.kind != kind) return kRPC_E_CHANGED_MODE;
  ++a.count;
  return kS_FALSE;
}

void CoUninitialize() {
  if (tApartment.count > 0) --tApartment.count;
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD context, const IID& iid, void** out) {
  if (!out) return kE_POINTER;
  *out = nullptr;
  if (tApartment.count == 0) return kCO_E_NOTINITIALIZED;
  if (!(context & kCLSCTX_INPROC_SERVER)) return kREGDB_E_CLASSNOTREG;
  HRESULT failure = kS_OK;
  const DllGetClassObjectFn entry = EntryOf(clsid, failure);
  if (!entry) return failure;
  void* object = nullptr;
  HRESULT hr = entry(&clsid, &IID_IClassFactory, &object);
  if (Failed(hr)) return hr;
  if (!object) return kE_FAIL;
  auto* factory = static_cast<IClassFactory*>(object);
  hr = factory->lpVtbl->CreateInstance(factory, outer, &iid, out);
  factory->lpVtbl->Release(factory);
  if (Failed(hr)) *out = nullptr;
  return hr;
}

HRESULT RegisterInprocServer(const CLSID& clsid, const std::filesystem::path& module, const char* threadingModel) {
  if (module.empty() || !threadingModel) return kSELFREG_E_CLASS;
  ClassTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  t.classes[clsid] = Registration{module, threadingModel};
  return kS_OK;
}

HRESULT UnregisterInprocServer(const CLSID& clsid) {
  ClassTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  t.classes.erase(clsid);
  return kS_OK;
}

std::string WideToAnsi(std::wstring_view text) {
  std::string out;
  Converter c(kAnsi, "WCHAR_T");
  if (!c.Ok()) return std::string(text.size(), '?');
  for (const wchar_t ch : text) {
    const char* in = reinterpret_cast<const char*>(&ch);
    size_t left = sizeof ch;
    if (!c.Step(in, left, out) || left != 0) out.push_back('?');
  }
  return out;
}

std::wstring AnsiToWide(std::string_view bytes) {
  std::wstring out;
  Converter c("WCHAR_T", kAnsi);
  if (!c.Ok()) return std::wstring(bytes.size(), L'?');
  const char* in = bytes.data();
  size_t left = bytes.size();
  std::string converted;
  while (left > 0) {
    if (!c.Step(in, left, converted)) {
      converted.append(reinterpret_cast<const char*>(L"?"), sizeof(wchar_t));
      ++in;
      --left;
    }
  }
  out.resize(converted.size() / sizeof(wchar_t));
  std::memcpy(&out[0], converted.data(), out.size() * sizeof(wchar_t));
  return out;
}

}  // namespace platform::com
