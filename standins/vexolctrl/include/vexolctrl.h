// The COM fingerprint control as its clients see it: the class, its main interface IVexolCtrl with
// the methods at their slots, and the event interface _IVexolCtrlEvents with its dispatch ids.
// Every method ends with a pointer to a 16-bit result, 0 or more for success.
#pragma once

#include "platform/com.h"

namespace vexol {

using platform::com::BSTR;
using platform::com::HRESULT;

constexpr platform::com::CLSID CLSID_VexolCtrl = {
    0xAD270EF3, 0xE9EF, 0x4928, {0xBA, 0x2A, 0x53, 0x20, 0x5B, 0x9B, 0x52, 0x11}};
constexpr platform::com::IID IID_IVexolCtrl = {
    0x89C1516C, 0x0EDD, 0x4078, {0x86, 0xE3, 0x50, 0x7D, 0x90, 0x6E, 0x7D, 0x92}};
constexpr platform::com::IID DIID__IVexolCtrlEvents = {
    0x7BEA5C9C, 0xEC92, 0x4FD7, {0x8D, 0xB0, 0xF2, 0x07, 0x80, 0xE8, 0x49, 0x9C}};

// Dispatch ids of the events.  Their parameters, in the event's own order (the dispatch
// parameters carry them last first):
//   image:          hex text (BSTR), characters (I4), width, height, status (-1: none), quality (I2)
//   feature ready:  feature text (BSTR), featureSize, pressTimes, featureNum, gType (I2)
//   template ready: template text (BSTR), templateSize, pressTimes, featureNum, gType (I2)
constexpr platform::com::DISPID kEventImage = 8;
constexpr platform::com::DISPID kEventFeature = 9;
constexpr platform::com::DISPID kEventTemplate = 10;
constexpr unsigned kImageEventArgs = 6;
constexpr unsigned kDataEventArgs = 5;

struct IVexolCtrl;
using Method0 = HRESULT(PLATFORM_STDCALL*)(IVexolCtrl* self, int16_t* result);
using Unused = HRESULT(PLATFORM_STDCALL*)(IVexolCtrl* self);  // slots no client here calls

struct IVexolCtrlVtbl {
  PLATFORM_COM_DISPATCH_METHODS(IVexolCtrl);
  Method0 InitControl;     // 7
  Method0 DeinitControl;   // 8
  Method0 BeginFeature;    // 9
  Method0 CancelFeature;   // 10
  Method0 BeginTemplate;   // 11
  Method0 CancelTemplate;  // 12
  Unused unused13[7];      // 13 .. 19
  Method0 SelectDevice;    // 20
  Unused unused21[5];      // 21 .. 25
  Method0 OpenDevice;      // 26
  Method0 CloseDevice;     // 27
  HRESULT(PLATFORM_STDCALL* SetParameter)(IVexolCtrl* self, int32_t a, int32_t b, int32_t c, int16_t* result);  // 28
  Unused unused29[8];  // 29 .. 36
  HRESULT(PLATFORM_STDCALL* MatchTemplate)(IVexolCtrl* self, BSTR templateText, BSTR featureText,
                                           int16_t* similarity);  // 37
};
struct IVexolCtrl {
  const IVexolCtrlVtbl* lpVtbl;
};

PLATFORM_COM_SLOT(IVexolCtrlVtbl, Invoke, 6);
PLATFORM_COM_SLOT(IVexolCtrlVtbl, InitControl, 7);
PLATFORM_COM_SLOT(IVexolCtrlVtbl, DeinitControl, 8);
PLATFORM_COM_SLOT(IVexolCtrlVtbl, BeginFeature, 9);
PLATFORM_COM_SLOT(IVexolCtrlVtbl, CancelFeature, 10);
PLATFORM_COM_SLOT(IVexolCtrlVtbl, BeginTemplate, 11);
PLATFORM_COM_SLOT(IVexolCtrlVtbl, CancelTemplate, 12);
PLATFORM_COM_SLOT(IVexolCtrlVtbl, SelectDevice, 20);
PLATFORM_COM_SLOT(IVexolCtrlVtbl, OpenDevice, 26);
PLATFORM_COM_SLOT(IVexolCtrlVtbl, CloseDevice, 27);
PLATFORM_COM_SLOT(IVexolCtrlVtbl, SetParameter, 28);
PLATFORM_COM_SLOT(IVexolCtrlVtbl, MatchTemplate, 37);
static_assert(sizeof(IVexolCtrlVtbl) == 38 * sizeof(void*), "slots 0 .. 37");

}  // namespace vexol
