// A minimal COM: the types an in-process client and server speak (C structs whose first member
// points at a table of stdcall methods), the apartment calls, in-process creation, registering an
// in-process server, and wide text to and from the system's ANSI code page.
//
// On Windows every call goes to the system (ole32, oleaut32, the registry) and the types are
// checked there against the system's own headers.  Elsewhere one shared library holds the state
// of the whole process: an apartment per thread and a table of registered classes, whose servers
// are loaded on the first creation and asked through their DllGetClassObject.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/bstr.h"
#include "platform/callconv.h"

namespace platform::com {

using HRESULT = int32_t;
using ULONG = uint32_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using WORD = uint16_t;
using LCID = uint32_t;
using DISPID = int32_t;
using VARTYPE = uint16_t;
using BSTR = platform::Bstr;
using OLECHAR = wchar_t;

// Results, named with a k so that they never meet the system headers' macros.
constexpr HRESULT kS_OK = 0;
constexpr HRESULT kS_FALSE = 1;
constexpr HRESULT kE_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT kE_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT kE_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT kE_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT kE_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT kE_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT kCLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT kCLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
constexpr HRESULT kREGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT kCO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
constexpr HRESULT kRPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106u);
constexpr HRESULT kCONNECT_E_NOCONNECTION = static_cast<HRESULT>(0x80040200u);
constexpr HRESULT kCONNECT_E_CANNOTCONNECT = static_cast<HRESULT>(0x80040202u);
constexpr HRESULT kSELFREG_E_CLASS = static_cast<HRESULT>(0x80040201u);

inline bool Failed(HRESULT hr) { return hr < 0; }

constexpr DWORD kCOINIT_MULTITHREADED = 0x0;
constexpr DWORD kCOINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD kCLSCTX_INPROC_SERVER = 0x1;
constexpr WORD kDISPATCH_METHOD = 0x1;

// Variant types the events carry.
constexpr VARTYPE kVT_EMPTY = 0;
constexpr VARTYPE kVT_I2 = 2;
constexpr VARTYPE kVT_I4 = 3;
constexpr VARTYPE kVT_BSTR = 8;

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;

inline bool IsSameGuid(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}

// The system's identifiers of the interfaces below.
constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_IConnectionPointContainer = {
    0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
constexpr IID IID_IConnectionPoint = {0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

// VARIANT: the type, three reserved words, and the value (16 bytes on 32-bit Windows).
struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    int32_t lVal;
    int16_t iVal;
    BSTR bstrVal;
    double dblVal;
    int64_t llVal;
    void* byref;
    void* record[2];
  };
};

struct DISPPARAMS {
  VARIANT* rgvarg;  // the arguments, last first
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO;  // never read here
struct ITypeInfo;  // never handed out here
struct IEnumConnectionPoints;
struct IEnumConnections;

// The methods every interface begins with, usable in any namespace.
#define PLATFORM_COM_METHOD(name, Self, ...) \
  ::platform::com::HRESULT(PLATFORM_STDCALL* name)(Self * self, ##__VA_ARGS__)
#define PLATFORM_COM_UNKNOWN_METHODS(Self)                                                    \
  PLATFORM_COM_METHOD(QueryInterface, Self, const ::platform::com::IID* iid, void** out);    \
  ::platform::com::ULONG(PLATFORM_STDCALL* AddRef)(Self * self);                             \
  ::platform::com::ULONG(PLATFORM_STDCALL* Release)(Self * self)
#define PLATFORM_COM_DISPATCH_METHODS(Self)                                                               \
  PLATFORM_COM_UNKNOWN_METHODS(Self);                                                                     \
  PLATFORM_COM_METHOD(GetTypeInfoCount, Self, ::platform::com::UINT* count);                              \
  PLATFORM_COM_METHOD(GetTypeInfo, Self, ::platform::com::UINT index, ::platform::com::LCID lcid,         \
                      ::platform::com::ITypeInfo** info);                                                 \
  PLATFORM_COM_METHOD(GetIDsOfNames, Self, const ::platform::com::IID* iid, ::platform::com::OLECHAR** names, \
                      ::platform::com::UINT count, ::platform::com::LCID lcid, ::platform::com::DISPID* ids); \
  PLATFORM_COM_METHOD(Invoke, Self, ::platform::com::DISPID id, const ::platform::com::IID* iid,          \
                      ::platform::com::LCID lcid, ::platform::com::WORD flags,                            \
                      ::platform::com::DISPPARAMS* params, ::platform::com::VARIANT* result,              \
                      ::platform::com::EXCEPINFO* exception, ::platform::com::UINT* argError)

struct IUnknown;
struct IUnknownVtbl {
  PLATFORM_COM_UNKNOWN_METHODS(IUnknown);
};
struct IUnknown {
  const IUnknownVtbl* lpVtbl;
};

struct IDispatch;
struct IDispatchVtbl {
  PLATFORM_COM_DISPATCH_METHODS(IDispatch);
};
struct IDispatch {
  const IDispatchVtbl* lpVtbl;
};

struct IClassFactory;
struct IClassFactoryVtbl {
  PLATFORM_COM_UNKNOWN_METHODS(IClassFactory);
  PLATFORM_COM_METHOD(CreateInstance, IClassFactory, IUnknown* outer, const IID* iid, void** out);
  PLATFORM_COM_METHOD(LockServer, IClassFactory, int32_t lock);
};
struct IClassFactory {
  const IClassFactoryVtbl* lpVtbl;
};

struct IConnectionPoint;
struct IConnectionPointContainer;
struct IConnectionPointContainerVtbl {
  PLATFORM_COM_UNKNOWN_METHODS(IConnectionPointContainer);
  PLATFORM_COM_METHOD(EnumConnectionPoints, IConnectionPointContainer, IEnumConnectionPoints** out);
  PLATFORM_COM_METHOD(FindConnectionPoint, IConnectionPointContainer, const IID* iid, IConnectionPoint** out);
};
struct IConnectionPointContainer {
  const IConnectionPointContainerVtbl* lpVtbl;
};

struct IConnectionPointVtbl {
  PLATFORM_COM_UNKNOWN_METHODS(IConnectionPoint);
  PLATFORM_COM_METHOD(GetConnectionInterface, IConnectionPoint, IID* iid);
  PLATFORM_COM_METHOD(GetConnectionPointContainer, IConnectionPoint, IConnectionPointContainer** out);
  PLATFORM_COM_METHOD(Advise, IConnectionPoint, IUnknown* sink, DWORD* cookie);
  PLATFORM_COM_METHOD(Unadvise, IConnectionPoint, DWORD cookie);
  PLATFORM_COM_METHOD(EnumConnections, IConnectionPoint, IEnumConnections** out);
};
struct IConnectionPoint {
  const IConnectionPointVtbl* lpVtbl;
};

// Slot n of a method table lies n pointers in.
#define PLATFORM_COM_SLOT(Vtbl, method, n) static_assert(offsetof(Vtbl, method) == (n) * sizeof(void*), #method)
PLATFORM_COM_SLOT(IUnknownVtbl, Release, 2);
PLATFORM_COM_SLOT(IDispatchVtbl, GetTypeInfoCount, 3);
PLATFORM_COM_SLOT(IDispatchVtbl, Invoke, 6);
PLATFORM_COM_SLOT(IClassFactoryVtbl, LockServer, 4);
PLATFORM_COM_SLOT(IConnectionPointContainerVtbl, FindConnectionPoint, 4);
PLATFORM_COM_SLOT(IConnectionPointVtbl, Advise, 5);
PLATFORM_COM_SLOT(IConnectionPointVtbl, EnumConnections, 7);
static_assert(offsetof(VARIANT, lVal) == 8, "a variant's value follows four words");
static_assert(sizeof(GUID) == 16, "GUID");

// The server's entry points, stdcall on 32-bit Windows.
using DllGetClassObjectFn = HRESULT(PLATFORM_STDCALL*)(const CLSID* clsid, const IID* iid, void** out);
using DllCanUnloadNowFn = HRESULT(PLATFORM_STDCALL*)();

// Enters the calling thread into an apartment: S_OK the first time, S_FALSE when it already is in
// one of the same kind (counted: each success needs its CoUninitialize), RPC_E_CHANGED_MODE when it
// is in the other kind (not counted).  CoInitialize is the single-threaded form.
HRESULT CoInitialize(void* reserved);
HRESULT CoInitializeEx(void* reserved, DWORD coinit);
// Undoes one successful CoInitialize(Ex) of this thread.
void CoUninitialize();

// Creates an object of an in-process class: CO_E_NOTINITIALIZED on a thread outside an apartment,
// REGDB_E_CLASSNOTREG for a class not registered, else what the server answers.  *out is cleared
// first.
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD context, const IID& iid, void** out);

// Registers module as the in-process server of clsid, with a threading model ("Both",
// "Apartment"...); replaces a registration.  S_OK or SELFREG_E_CLASS.
HRESULT RegisterInprocServer(const CLSID& clsid, const std::filesystem::path& module, const char* threadingModel);
// Removes the registration; S_OK also when there was none.
HRESULT UnregisterInprocServer(const CLSID& clsid);

// Wide text to and from the system's ANSI code page (code page 936 where the system has none);
// a character the code page cannot hold becomes '?', as do bytes that form no character.
std::string WideToAnsi(std::wstring_view text);
std::wstring AnsiToWide(std::string_view bytes);

}  // namespace platform::com
