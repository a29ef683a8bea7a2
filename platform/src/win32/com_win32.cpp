// The minimal COM on Windows: the system's own, over ole32 and the registry.  The C forms of the
// system's interface declarations are taken here so that every type and slot of com.h can be
// checked against them.
#define CINTERFACE
#define COBJMACROS
#include <windows.h>
#include <objbase.h>
#include <ocidl.h>
#include <oaidl.h>
#include <olectl.h>

#include <cstddef>
#include <string>

#include "platform/com.h"

namespace com = platform::com;

// The results, flags and layouts of com.h are the system's.
static_assert(com::kS_OK == S_OK && com::kS_FALSE == S_FALSE);
static_assert(com::kE_NOTIMPL == E_NOTIMPL && com::kE_NOINTERFACE == E_NOINTERFACE && com::kE_POINTER == E_POINTER);
static_assert(com::kE_FAIL == E_FAIL && com::kE_OUTOFMEMORY == E_OUTOFMEMORY && com::kE_INVALIDARG == E_INVALIDARG);
static_assert(com::kCLASS_E_NOAGGREGATION == CLASS_E_NOAGGREGATION);
static_assert(com::kCLASS_E_CLASSNOTAVAILABLE == CLASS_E_CLASSNOTAVAILABLE);
static_assert(com::kREGDB_E_CLASSNOTREG == REGDB_E_CLASSNOTREG && com::kCO_E_NOTINITIALIZED == CO_E_NOTINITIALIZED);
static_assert(com::kRPC_E_CHANGED_MODE == RPC_E_CHANGED_MODE);
static_assert(com::kCONNECT_E_NOCONNECTION == CONNECT_E_NOCONNECTION);
static_assert(com::kCONNECT_E_CANNOTCONNECT == CONNECT_E_CANNOTCONNECT && com::kSELFREG_E_CLASS == SELFREG_E_CLASS);
static_assert(com::kCOINIT_MULTITHREADED == COINIT_MULTITHREADED);
static_assert(com::kCOINIT_APARTMENTTHREADED == COINIT_APARTMENTTHREADED);
static_assert(com::kCLSCTX_INPROC_SERVER == CLSCTX_INPROC_SERVER && com::kDISPATCH_METHOD == DISPATCH_METHOD);
static_assert(com::kVT_EMPTY == VT_EMPTY && com::kVT_I2 == VT_I2 && com::kVT_I4 == VT_I4 && com::kVT_BSTR == VT_BSTR);

static_assert(sizeof(com::GUID) == sizeof(::GUID) && offsetof(com::GUID, Data4) == offsetof(::GUID, Data4));
static_assert(sizeof(com::VARIANT) == sizeof(::VARIANT) && sizeof(com::VARIANT) == 16);
static_assert(offsetof(com::VARIANT, vt) == offsetof(::VARIANT, vt));
static_assert(offsetof(com::VARIANT, lVal) == offsetof(::VARIANT, lVal));
static_assert(offsetof(com::VARIANT, iVal) == offsetof(::VARIANT, iVal));
static_assert(offsetof(com::VARIANT, bstrVal) == offsetof(::VARIANT, bstrVal));
static_assert(sizeof(com::DISPPARAMS) == sizeof(::DISPPARAMS));
static_assert(offsetof(com::DISPPARAMS, rgvarg) == offsetof(::DISPPARAMS, rgvarg));
static_assert(offsetof(com::DISPPARAMS, rgdispidNamedArgs) == offsetof(::DISPPARAMS, rgdispidNamedArgs));
static_assert(offsetof(com::DISPPARAMS, cArgs) == offsetof(::DISPPARAMS, cArgs));
static_assert(offsetof(com::DISPPARAMS, cNamedArgs) == offsetof(::DISPPARAMS, cNamedArgs));
static_assert(sizeof(com::BSTR) == sizeof(::BSTR) && sizeof(com::OLECHAR) == sizeof(::OLECHAR));

#define PLATFORM_COM_SAME_SLOT(Vtbl, method) \
  static_assert(offsetof(com::Vtbl, method) == offsetof(::Vtbl, method), #Vtbl "::" #method)
PLATFORM_COM_SAME_SLOT(IUnknownVtbl, QueryInterface);
PLATFORM_COM_SAME_SLOT(IUnknownVtbl, AddRef);
PLATFORM_COM_SAME_SLOT(IUnknownVtbl, Release);
PLATFORM_COM_SAME_SLOT(IDispatchVtbl, GetTypeInfoCount);
PLATFORM_COM_SAME_SLOT(IDispatchVtbl, GetTypeInfo);
PLATFORM_COM_SAME_SLOT(IDispatchVtbl, GetIDsOfNames);
PLATFORM_COM_SAME_SLOT(IDispatchVtbl, Invoke);
PLATFORM_COM_SAME_SLOT(IClassFactoryVtbl, CreateInstance);
PLATFORM_COM_SAME_SLOT(IClassFactoryVtbl, LockServer);
PLATFORM_COM_SAME_SLOT(IConnectionPointContainerVtbl, EnumConnectionPoints);
PLATFORM_COM_SAME_SLOT(IConnectionPointContainerVtbl, FindConnectionPoint);
PLATFORM_COM_SAME_SLOT(IConnectionPointVtbl, GetConnectionInterface);
PLATFORM_COM_SAME_SLOT(IConnectionPointVtbl, GetConnectionPointContainer);
PLATFORM_COM_SAME_SLOT(IConnectionPointVtbl, Advise);
PLATFORM_COM_SAME_SLOT(IConnectionPointVtbl, Unadvise);
PLATFORM_COM_SAME_SLOT(IConnectionPointVtbl, EnumConnections);
static_assert(sizeof(com::IConnectionPointVtbl) == sizeof(::IConnectionPointVtbl));
static_assert(sizeof(com::IDispatchVtbl) == sizeof(::IDispatchVtbl));

namespace platform::com {

namespace {

const ::GUID& Sys(const GUID& g) { return *reinterpret_cast<const ::GUID*>(&g); }

// The class's key below the classes' root, CLSID\{...}, where self-registering servers write.
std::wstring ClassKey(const CLSID& clsid) {
  wchar_t text[40] = {};
  if (StringFromGUID2(Sys(clsid), text, 40) == 0) return std::wstring();
  return std::wstring(L"CLSID\\") + text;
}

bool SetString(HKEY key, const wchar_t* name, const std::wstring& value) {
  const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes) == ERROR_SUCCESS;
}

}  // namespace

HRESULT CoInitialize(void* reserved) { return ::CoInitialize(reserved); }

HRESULT CoInitializeEx(void* reserved, DWORD coinit) { return ::CoInitializeEx(reserved, coinit); }

void CoUninitialize() { ::CoUninitialize(); }

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD context, const IID& iid, void** out) {
  if (!out) return kE_POINTER;
  *out = nullptr;
  return ::CoCreateInstance(Sys(clsid), reinterpret_cast<::IUnknown*>(outer), context, Sys(iid), out);
}

HRESULT RegisterInprocServer(const CLSID& clsid, const std::filesystem::path& module, const char* threadingModel) {
  const std::wstring key = ClassKey(clsid);
  if (key.empty() || module.empty() || !threadingModel) return kSELFREG_E_CLASS;
  HKEY server = nullptr;
  if (RegCreateKeyExW(HKEY_CLASSES_ROOT, (key + L"\\InprocServer32").c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                      &server, nullptr) != ERROR_SUCCESS)
    return kSELFREG_E_CLASS;
  const bool ok =
      SetString(server, nullptr, module.wstring()) && SetString(server, L"ThreadingModel", AnsiToWide(threadingModel));
  RegCloseKey(server);
  return ok ? kS_OK : kSELFREG_E_CLASS;
}

HRESULT UnregisterInprocServer(const CLSID& clsid) {
  const std::wstring key = ClassKey(clsid);
  if (key.empty()) return kSELFREG_E_CLASS;
  const LSTATUS r = RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
  return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND ? kS_OK : kSELFREG_E_CLASS;
}

std::string WideToAnsi(std::wstring_view text) {
  if (text.empty()) return std::string();
  if (text.size() > 0x7FFFFFFF / 4) return std::string();
  const int n = static_cast<int>(text.size());
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text.data(), n, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::string();
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), n, &out[0], bytes, nullptr, nullptr);
  return out;
}

std::wstring AnsiToWide(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > 0x7FFFFFFF) return std::wstring();
  const int n = static_cast<int>(bytes.size());
  const int chars = MultiByteToWideChar(CP_ACP, 0, bytes.data(), n, nullptr, 0);
  if (chars <= 0) return std::wstring();
  std::wstring out(static_cast<size_t>(chars), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), n, &out[0], chars);
  return out;
}

}  // namespace platform::com
