// The VexolCtrl stand-in through the minimal COM, as a client meets it: registered by its own
// DllRegisterServer, created in process, its methods at their slots, its connection point and the
// events of a Begin, with the VexolSim_ controls read through the very file registered.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/dynlib.h"
#include "platform/module.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "vexolctrl.h"
#include "vexolctrl_sim.h"

namespace com = platform::com;

namespace {

constexpr int kWaitMs = 10000;

std::filesystem::path StandIn() {
  static const int anchor = 0;
  return platform::ModulePathOf(&anchor).parent_path() / platform::SharedLibraryFileName("VexolCtrl");
}

// What a sink saw of one event: its id, the thread, and the arguments in the event's own order.
struct Seen {
  com::DISPID id;
  uint64_t thread;
  std::vector<int> numbers;  // from the second parameter on
  std::wstring text;
  com::UINT args;
};

// A sink that records every event; it offers the event interface unless told not to.
struct Sink {
  struct Face {
    const com::IDispatchVtbl* lpVtbl;
    Sink* owner;
  } face{&kTable, this};
  bool offersEvents = true;
  std::mutex lock;
  std::vector<Seen> seen;
  std::function<void(const Seen&)> action;

  static Sink* Of(com::IDispatch* self) { return reinterpret_cast<Face*>(self)->owner; }
  static com::HRESULT PLATFORM_STDCALL QueryInterface(com::IDispatch* self, const com::IID* iid, void** out) {
    *out = nullptr;
    if (com::IsSameGuid(*iid, com::IID_IUnknown) ||
        (Of(self)->offersEvents && com::IsSameGuid(*iid, vexol::DIID__IVexolCtrlEvents))) {
      *out = self;
      return com::kS_OK;
    }
    return com::kE_NOINTERFACE;
  }
  static com::ULONG PLATFORM_STDCALL AddRef(com::IDispatch*) { return 1; }
  static com::ULONG PLATFORM_STDCALL Release(com::IDispatch*) { return 1; }
  static com::HRESULT PLATFORM_STDCALL GetTypeInfoCount(com::IDispatch*, com::UINT*) { return com::kE_NOTIMPL; }
  static com::HRESULT PLATFORM_STDCALL GetTypeInfo(com::IDispatch*, com::UINT, com::LCID, com::ITypeInfo**) {
    return com::kE_NOTIMPL;
  }
  static com::HRESULT PLATFORM_STDCALL GetIDsOfNames(com::IDispatch*, const com::IID*, com::OLECHAR**, com::UINT,
                                                     com::LCID, com::DISPID*) {
    return com::kE_NOTIMPL;
  }
  static com::HRESULT PLATFORM_STDCALL Invoke(com::IDispatch* self, com::DISPID id, const com::IID*, com::LCID,
                                              com::WORD, com::DISPPARAMS* p, com::VARIANT*, com::EXCEPINFO*,
                                              com::UINT*) {
    Seen s{id, platform::CurrentThreadId(), {}, {}, p->cArgs};
    // The parameters come last first.
    for (com::UINT i = p->cArgs; i-- > 0;) {
      const com::VARIANT& v = p->rgvarg[i];
      if (v.vt == com::kVT_BSTR)
        s.text.assign(v.bstrVal, platform::BstrLength(v.bstrVal));
      else
        s.numbers.push_back(v.vt == com::kVT_I4 ? v.lVal : v.iVal);
    }
    Sink* sink = Of(self);
    std::function<void(const Seen&)> action;
    {
      std::lock_guard<std::mutex> hold(sink->lock);
      action = sink->action;
    }
    if (action) action(s);
    std::lock_guard<std::mutex> hold(sink->lock);
    sink->seen.push_back(s);
    return com::kS_OK;
  }
  static constexpr com::IDispatchVtbl kTable = {QueryInterface, AddRef,        Release, GetTypeInfoCount,
                                                GetTypeInfo,    GetIDsOfNames, Invoke};
  com::IUnknown* Unknown() { return reinterpret_cast<com::IUnknown*>(&face); }
  std::vector<Seen> Seen_() {
    std::lock_guard<std::mutex> hold(lock);
    return seen;
  }
};

class VexolCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib_.Open(StandIn())) << lib_.LastError();
    ASSERT_TRUE(lib_.Bind("DllRegisterServer", reg_));
    ASSERT_TRUE(lib_.Bind("DllUnregisterServer", unreg_));
    lib_.Bind("VexolSim_Reset", reset_);
    reset_();
    ASSERT_EQ(reg_(), com::kS_OK);
    ASSERT_EQ(com::CoInitialize(nullptr), com::kS_OK);
  }
  void TearDown() override {
    if (point_) {
      point_->lpVtbl->Unadvise(point_, cookie_);
      point_->lpVtbl->Release(point_);
    }
    if (ctrl_) ctrl_->lpVtbl->Release(ctrl_);
    com::CoUninitialize();
    EXPECT_EQ(unreg_(), com::kS_OK);
    EXPECT_EQ(Sim<VexolSim_LiveObjects_Fn>("VexolSim_LiveObjects")(), 0);
    EXPECT_EQ(Sim<VexolSim_References_Fn>("VexolSim_References")(), 0);
  }

  template <typename Fn>
  Fn Sim(const char* name) {
    Fn fn = nullptr;
    EXPECT_TRUE(lib_.Bind(name, fn)) << name;
    return fn;
  }

  void Create() {
    void* out = nullptr;
    ASSERT_EQ(com::CoCreateInstance(vexol::CLSID_VexolCtrl, nullptr, com::kCLSCTX_INPROC_SERVER, vexol::IID_IVexolCtrl,
                                    &out),
              com::kS_OK);
    ctrl_ = static_cast<vexol::IVexolCtrl*>(out);
  }

  com::IConnectionPoint* Point() {
    void* out = nullptr;
    EXPECT_EQ(ctrl_->lpVtbl->QueryInterface(ctrl_, &com::IID_IConnectionPointContainer, &out), com::kS_OK);
    auto* container = static_cast<com::IConnectionPointContainer*>(out);
    if (!container) return nullptr;
    com::IConnectionPoint* point = nullptr;
    EXPECT_EQ(container->lpVtbl->FindConnectionPoint(container, &vexol::DIID__IVexolCtrlEvents, &point), com::kS_OK);
    container->lpVtbl->Release(container);
    return point;
  }

  // Created, with sink_ advised on the control's connection point (point_, cookie_).
  void CreateConnected() {
    ASSERT_NO_FATAL_FAILURE(Create());
    point_ = Point();
    ASSERT_NE(point_, nullptr);
    ASSERT_EQ(point_->lpVtbl->Advise(point_, sink_.Unknown(), &cookie_), com::kS_OK);
  }

  std::string Log() {
    auto log = Sim<VexolSim_Log_Fn>("VexolSim_Log");
    std::string text(static_cast<size_t>(log(nullptr, 0)) + 1, '\0');
    log(&text[0], static_cast<int>(text.size()));
    text.pop_back();
    return text;
  }

  platform::DynamicLibrary lib_;
  com::HRESULT(PLATFORM_STDCALL* reg_)() = nullptr;
  com::HRESULT(PLATFORM_STDCALL* unreg_)() = nullptr;
  VexolSim_Reset_Fn reset_ = nullptr;
  vexol::IVexolCtrl* ctrl_ = nullptr;
  Sink sink_;  // outlives the connection, which TearDown ends
  com::IConnectionPoint* point_ = nullptr;
  com::DWORD cookie_ = 0;
};

TEST_F(VexolCtrlTest, MethodsAnswerAtTheirSlotsAndAreLogged) {
  Sim<VexolSim_SetResult_Fn>("VexolSim_SetResult")(VEXOLSIM_OPEN, -7);
  Sim<VexolSim_SetSimilarity_Fn>("VexolSim_SetSimilarity")(61, 1);
  ASSERT_NO_FATAL_FAILURE(Create());
  const vexol::IVexolCtrlVtbl& t = *ctrl_->lpVtbl;
  int16_t r = 99;
  EXPECT_EQ(t.SetParameter(ctrl_, 0, 2, 7, &r), com::kS_OK);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(t.SelectDevice(ctrl_, &r), com::kS_OK);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(t.OpenDevice(ctrl_, &r), com::kS_OK);
  EXPECT_EQ(r, -7);
  const com::BSTR a = platform::AllocBstr(L"T1");
  const com::BSTR b = platform::AllocBstr(L"F22");
  r = 0;
  EXPECT_EQ(t.MatchTemplate(ctrl_, a, b, &r), com::kS_OK);
  EXPECT_EQ(r, 61);
  platform::FreeBstr(a);
  platform::FreeBstr(b);
  // Every slot the adapter does not call answers E_NOTIMPL.
  for (vexol::Unused u : t.unused13) EXPECT_EQ(u(ctrl_), com::kE_NOTIMPL);
  for (vexol::Unused u : t.unused29) EXPECT_EQ(u(ctrl_), com::kE_NOTIMPL);
  EXPECT_EQ(Log(), "SetParameter(0,2,7)\nSelectDevice()\nOpenDevice()\nMatchTemplate(T1,F22)\n");
  EXPECT_EQ(Sim<VexolSim_LiveObjects_Fn>("VexolSim_LiveObjects")(), 1);
  EXPECT_EQ(Sim<VexolSim_References_Fn>("VexolSim_References")(), 1);
}

TEST_F(VexolCtrlTest, UnregisteredItIsNotFound) {
  ASSERT_EQ(unreg_(), com::kS_OK);
  void* out = &out;
  EXPECT_EQ(com::CoCreateInstance(vexol::CLSID_VexolCtrl, nullptr, com::kCLSCTX_INPROC_SERVER, vexol::IID_IVexolCtrl,
                                  &out),
            com::kREGDB_E_CLASSNOTREG);
  EXPECT_EQ(out, nullptr);
  ASSERT_EQ(reg_(), com::kS_OK);
}

TEST_F(VexolCtrlTest, ABeginSendsItsImagesThenItsDataFromTheEventThread) {
  Sim<VexolSim_AddImage_Fn>("VexolSim_AddImage")(L"0A1F", 4, 2, 1, 0, 3);
  Sim<VexolSim_SetData_Fn>("VexolSim_SetData")(0, L"TEMPLATE", 8);
  ASSERT_NO_FATAL_FAILURE(CreateConnected());
  EXPECT_EQ(Sim<VexolSim_Advised_Fn>("VexolSim_Advised")(), 1);
  int16_t r = -1;
  ASSERT_EQ(ctrl_->lpVtbl->BeginTemplate(ctrl_, &r), com::kS_OK);
  EXPECT_EQ(r, 0);
  ASSERT_EQ(Sim<VexolSim_WaitDelivered_Fn>("VexolSim_WaitDelivered")(2, kWaitMs), 1);
  const std::vector<Seen> seen = sink_.Seen_();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].id, 8);
  EXPECT_EQ(seen[0].text, L"0A1F");
  EXPECT_EQ(seen[0].numbers, (std::vector<int>{4, 2, 1, 0, 3}));
  EXPECT_EQ(seen[1].id, 10);
  EXPECT_EQ(seen[1].text, L"TEMPLATE");
  EXPECT_EQ(seen[1].numbers, (std::vector<int>{8, 3, 1, 0}));
  EXPECT_NE(seen[0].thread, platform::CurrentThreadId());
  EXPECT_EQ(seen[1].thread, Sim<VexolSim_EventThread_Fn>("VexolSim_EventThread")());
  EXPECT_EQ(point_->lpVtbl->Unadvise(point_, cookie_), com::kS_OK);
  EXPECT_EQ(point_->lpVtbl->Unadvise(point_, cookie_), com::kCONNECT_E_NOCONNECTION);
  EXPECT_EQ(Sim<VexolSim_Advised_Fn>("VexolSim_Advised")(), 0);
}

TEST_F(VexolCtrlTest, CancelDropsAHeldDeliveryAndALateOneComesAfterIt) {
  ASSERT_NO_FATAL_FAILURE(CreateConnected());
  int16_t r = 0;
  Sim<VexolSim_SetDelivery_Fn>("VexolSim_SetDelivery")(VEXOLSIM_HELD);
  ctrl_->lpVtbl->BeginFeature(ctrl_, &r);
  ASSERT_EQ(Sim<VexolSim_WaitHeld_Fn>("VexolSim_WaitHeld")(kWaitMs), 1);
  ctrl_->lpVtbl->CancelFeature(ctrl_, &r);
  EXPECT_EQ(Sim<VexolSim_WaitHeld_Fn>("VexolSim_WaitHeld")(0), 0);
  Sim<VexolSim_SetDelivery_Fn>("VexolSim_SetDelivery")(VEXOLSIM_LATE);
  ctrl_->lpVtbl->BeginFeature(ctrl_, &r);
  ctrl_->lpVtbl->CancelFeature(ctrl_, &r);
  ASSERT_EQ(Sim<VexolSim_WaitDelivered_Fn>("VexolSim_WaitDelivered")(1, kWaitMs), 1);
  ASSERT_EQ(sink_.Seen_().size(), 1u);
  EXPECT_EQ(sink_.Seen_()[0].id, 9);
  // Inside Begin: the event comes on the caller's thread before Begin returns.
  Sim<VexolSim_SetDelivery_Fn>("VexolSim_SetDelivery")(VEXOLSIM_INSIDE_BEGIN);
  ctrl_->lpVtbl->BeginTemplate(ctrl_, &r);
  ASSERT_EQ(sink_.Seen_().size(), 2u);
  EXPECT_EQ(sink_.Seen_()[1].thread, platform::CurrentThreadId());
  // Unplugged: Begin fails and nothing comes.
  Sim<VexolSim_SetUnplugged_Fn>("VexolSim_SetUnplugged")(1);
  ctrl_->lpVtbl->BeginTemplate(ctrl_, &r);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(sink_.Seen_().size(), 2u);
}

TEST_F(VexolCtrlTest, ASinkWithoutTheEventsCannotConnectAndAClassWithoutPointsOffersNone) {
  ASSERT_NO_FATAL_FAILURE(Create());
  com::IConnectionPoint* point = Point();
  ASSERT_NE(point, nullptr);
  Sink sink;
  sink.offersEvents = false;
  com::DWORD cookie = 5;
  EXPECT_EQ(point->lpVtbl->Advise(point, sink.Unknown(), &cookie), com::kCONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(cookie, 0u);
  point->lpVtbl->Release(point);
  ctrl_->lpVtbl->Release(ctrl_);
  ctrl_ = nullptr;

  Sim<VexolSim_SetConnectionPoints_Fn>("VexolSim_SetConnectionPoints")(0);
  ASSERT_NO_FATAL_FAILURE(Create());
  void* out = &out;
  EXPECT_EQ(ctrl_->lpVtbl->QueryInterface(ctrl_, &com::IID_IConnectionPointContainer, &out), com::kE_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
}

TEST_F(VexolCtrlTest, MalformedEventsAreSentAsScripted) {
  ASSERT_NO_FATAL_FAILURE(CreateConnected());
  int16_t r = 0;
  Sim<VexolSim_SetMalformed_Fn>("VexolSim_SetMalformed")(VEXOLSIM_TOO_FEW_ARGS);
  ctrl_->lpVtbl->BeginTemplate(ctrl_, &r);
  ASSERT_EQ(Sim<VexolSim_WaitDelivered_Fn>("VexolSim_WaitDelivered")(1, kWaitMs), 1);
  Sim<VexolSim_SetMalformed_Fn>("VexolSim_SetMalformed")(VEXOLSIM_TEXT_NOT_BSTR);
  ctrl_->lpVtbl->BeginTemplate(ctrl_, &r);
  ASSERT_EQ(Sim<VexolSim_WaitDelivered_Fn>("VexolSim_WaitDelivered")(2, kWaitMs), 1);
  const std::vector<Seen> seen = sink_.Seen_();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].args, 4u);
  EXPECT_EQ(seen[0].text, L"");  // the text is the one missing
  EXPECT_EQ(seen[1].args, 5u);
  EXPECT_EQ(seen[1].numbers.front(), 12345);
}

}  // namespace
