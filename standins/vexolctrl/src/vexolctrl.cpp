// The VexolCtrl stand-in: an in-process server of one class whose objects answer IVexolCtrl's
// methods from a script, and deliver the image and data events of each successful Begin to the
// sinks advised on their one connection point, from an event thread of their own.  Objects may be
// called from any thread (the class registers as "Both"); no lock is held while a sink runs, so a
// sink may call the control back.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/com.h"
#include "platform/module.h"
#include "platform/thread.h"
#include "vexolctrl.h"
#include "vexolctrl_sim.h"

namespace com = platform::com;
using com::HRESULT;

namespace {

struct Image {
  std::wstring hex;
  int count, width, height, status, quality;
};

struct Data {
  std::wstring text;
  int size;
};

// The script, the log and the counts every object of the process shares.
struct State {
  // Guards the fields below except references, which is atomic. Where both locks are needed, this
  // one is taken before a Control's lock, as in ReleaseHeld and AnyHeld; taking them the other way
  // round could deadlock.
  std::mutex lock;
  // One condition serves the held Begins and the VexolSim_Wait functions, so a change that any of
  // them waits for must notify all; each waiter checks its own condition again.
  std::condition_variable changed;
  // Indexed by method slot. VEXOLSIM_UNADVISE is 100, so calls needs room beyond the table's last
  // slot, 37.
  int results[128] = {};
  int similarity = 0;
  bool similarityWritten = true;
  Data data[2];
  std::vector<Image> images;
  int delivery = VEXOLSIM_FROM_THREAD;
  bool unplugged = false;
  int malformed = VEXOLSIM_WELL_FORMED;
  bool connectionPoints = true;
  int releaseOnCall = 0;
  int beginHoldMs = 0;
  // Begins now sitting out their hold time. VexolSim_Release sets this to 0, which lets them all
  // go at once.
  int blockedBegins = 0;
  // Indexed by kind, 0 template and 1 feature. Cancel reads it to tell whether a Begin of its own
  // kind is still being held.
  int insideBegin[2] = {0, 0};
  int cancelsDuringBegin = 0;
  int calls[128] = {};
  std::string log;
  int delivered = 0;
  uint64_t eventThread = 0;
  int advised = 0;
  int serverLocks = 0;
  std::set<struct Control*> live;
  std::atomic<int> references{0};

  State() { Reset(); }
  // Leaves blockedBegins, insideBegin, advised, serverLocks, live and references alone. They
  // follow calls still running and objects still alive, and clearing them would put the later
  // decrements out of balance. The caller holds the lock, except in the constructor, when no other
  // thread can have the State yet.
  void Reset() {
    std::fill(std::begin(results), std::end(results), 0);
    similarity = 0;
    similarityWritten = true;
    data[0] = Data{L"TPL-1", 5};
    data[1] = Data{L"FEA-1", 5};
    images.clear();
    delivery = VEXOLSIM_FROM_THREAD;
    unplugged = false;
    malformed = VEXOLSIM_WELL_FORMED;
    connectionPoints = true;
    releaseOnCall = 0;
    beginHoldMs = 0;
    cancelsDuringBegin = 0;
    std::fill(std::begin(calls), std::end(calls), 0);
    log.clear();
    delivered = 0;
    eventThread = 0;
  }
};

State& S() {
  static State state;
  return state;
}

// One COM interface of a Control. A client holds a pointer to iface, and the Of functions cast it
// back to the Face to find the owner, so iface must stay the first member.
template <typename I>
struct Face {
  I iface;
  struct Control* owner;
};

struct Delivery {
  int kind;  // 0 template, 1 feature
  bool held;
  bool late;
  bool released = false;
  bool cancelled = false;
  // A plain delivery is ready at once, a held one after its release, and a late one after either
  // its Cancel or a release.
  bool Ready() const { return !(held || late) || released || (late && cancelled); }
  // A held delivery kept past its Cancel waits for its release.
};

// One object with three interface faces that share a single reference count, so a client holding
// just the connection point keeps the whole object alive. Its event thread takes deliveries from
// queue in order.
struct Control {
  Face<vexol::IVexolCtrl> main;
  Face<com::IConnectionPointContainer> container;
  Face<com::IConnectionPoint> point;
  // Starts at 1 for the creator; NewControl adds the matching 1 to State's references.
  std::atomic<com::ULONG> refs{1};
  bool offersPoints = true;
  // Guards sinks, nextCookie, queue and quit. It is not held while a sink's Invoke or Release
  // runs.
  std::mutex lock;
  std::condition_variable wake;
  // By cookie. Each entry owns the reference that Advise got from QueryInterface; Unadvise or the
  // final ReleaseControl gives it back.
  std::map<com::DWORD, com::IDispatch*> sinks;
  com::DWORD nextCookie = 1;
  std::deque<Delivery> queue;
  bool quit = false;
  std::thread events;
  // Written by the event thread itself as it starts. ReleaseControl compares it with the calling
  // thread to avoid joining a thread from within itself.
  std::atomic<uint64_t> eventThreadId{0};
};

const char* NameOf(int slot) {
  switch (slot) {
    case VEXOLSIM_INIT: return "InitControl";
    case VEXOLSIM_DEINIT: return "DeinitControl";
    case VEXOLSIM_BEGIN_FEATURE: return "BeginFeature";
    case VEXOLSIM_CANCEL_FEATURE: return "CancelFeature";
    case VEXOLSIM_BEGIN_TEMPLATE: return "BeginTemplate";
    case VEXOLSIM_CANCEL_TEMPLATE: return "CancelTemplate";
    case VEXOLSIM_SELECT: return "SelectDevice";
    case VEXOLSIM_OPEN: return "OpenDevice";
    case VEXOLSIM_CLOSE: return "CloseDevice";
    case VEXOLSIM_SET_PARAMETER: return "SetParameter";
    case VEXOLSIM_MATCH: return "MatchTemplate";
    case VEXOLSIM_UNADVISE: return "Unadvise";
    default: return "?";
  }
}

void ReleaseHeld(Control* only);

// Logs a call and answers the method's scripted result; releases a held delivery when asked to.
int Called(int slot, const std::string& arguments = std::string()) {
  State& s = S();
  int result = 0;
  bool release = false;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    ++s.calls[slot];
    s.log += std::string(NameOf(slot)) + "(" + arguments + ")\n";
    // Unadvise, at 100, is counted and logged but has no scripted result.
    result = slot < 100 ? s.results[slot] : 0;
    release = s.releaseOnCall == slot;
  }
  s.changed.notify_all();
  // ReleaseHeld takes the State lock itself, and std::mutex is not recursive, so this must stay
  // after the block above.
  if (release) ReleaseHeld(nullptr);
  return result;
}

Control* Of(vexol::IVexolCtrl* self) { return reinterpret_cast<Face<vexol::IVexolCtrl>*>(self)->owner; }
Control* Of(com::IConnectionPointContainer* self) {
  return reinterpret_cast<Face<com::IConnectionPointContainer>*>(self)->owner;
}
Control* Of(com::IConnectionPoint* self) { return reinterpret_cast<Face<com::IConnectionPoint>*>(self)->owner; }

com::ULONG AddRefControl(Control* c) {
  S().references.fetch_add(1);
  return ++c->refs;
}

com::ULONG ReleaseControl(Control* c);

HRESULT QueryControl(Control* c, const com::IID* iid, void** out) {
  if (!out) return com::kE_POINTER;
  *out = nullptr;
  if (!iid) return com::kE_INVALIDARG;
  // A request for IUnknown gives the main face here, also when it comes through the container, so
  // both show the same COM identity.
  if (com::IsSameGuid(*iid, com::IID_IUnknown) || com::IsSameGuid(*iid, com::IID_IDispatch) ||
      com::IsSameGuid(*iid, vexol::IID_IVexolCtrl))
    *out = &c->main;
  else if (c->offersPoints && com::IsSameGuid(*iid, com::IID_IConnectionPointContainer))
    *out = &c->container;
  else
    return com::kE_NOINTERFACE;
  AddRefControl(c);
  return com::kS_OK;
}

// One event to every sink advised now.  The arguments are given in the event's own order.
void Send(Control* c, com::DISPID id, std::vector<com::VARIANT> args) {
  State& s = S();
  int malformed = 0;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    malformed = s.malformed;
  }
  // The text is freed before its pointer is overwritten by the number. The changed type then keeps
  // the last line from freeing it a second time.
  if (malformed == VEXOLSIM_TEXT_NOT_BSTR) {
    platform::FreeBstr(args[0].bstrVal);
    args[0].vt = com::kVT_I4;
    args[0].lVal = 12345;
  }
  // Dispatch parameters run last first, so the text, args[0], lands at the highest index. For an
  // image event that is index 5, and lowering cArgs from 6 to 5 hides exactly the text. The copies
  // share the string with args, which is why it is freed through args alone.
  std::vector<com::VARIANT> reversed(args.rbegin(), args.rend());
  com::DISPPARAMS params{reversed.data(), nullptr, static_cast<com::UINT>(reversed.size()), 0};
  if (malformed == VEXOLSIM_TOO_FEW_ARGS) --params.cArgs;  // the first of the event's own order
  std::vector<com::IDispatch*> sinks;
  {
    // The sinks are copied with a reference each, so an Unadvise on another thread cannot destroy
    // one before its Invoke. The lock is dropped before the calls so that a sink may itself call
    // Advise, Unadvise or Cancel. A sink unadvised after this copy still gets this event.
    std::lock_guard<std::mutex> hold(c->lock);
    for (const auto& entry : c->sinks) {
      entry.second->lpVtbl->AddRef(entry.second);
      sinks.push_back(entry.second);
    }
  }
  for (com::IDispatch* sink : sinks) {
    sink->lpVtbl->Invoke(sink, id, &com::IID_IUnknown, 0, com::kDISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    sink->lpVtbl->Release(sink);
    {
      // Counted per sink and after Invoke returned: one event to two sinks adds 2, and an event
      // without sinks adds nothing.
      std::lock_guard<std::mutex> hold(s.lock);
      ++s.delivered;
      s.eventThread = platform::CurrentThreadId();
    }
    s.changed.notify_all();
  }
  if (args[0].vt == com::kVT_BSTR) platform::FreeBstr(args[0].bstrVal);
}

com::VARIANT Short(int value) {
  com::VARIANT v{};
  v.vt = com::kVT_I2;
  // Keeps the low 16 bits, so a scripted size of 40000 reaches the sink as -25536.
  v.iVal = static_cast<int16_t>(value);
  return v;
}
com::VARIANT Long(int value) {
  com::VARIANT v{};
  v.vt = com::kVT_I4;
  v.lVal = value;
  return v;
}
com::VARIANT Text(const std::wstring& text) {
  com::VARIANT v{};
  v.vt = com::kVT_BSTR;
  v.bstrVal = platform::AllocBstrLen(text.data(), static_cast<uint32_t>(text.size()));
  return v;
}

// The image events, then the data event of one acquisition.
void Deliver(Control* c, int kind) {
  // The script is copied under the lock and sent without it. A sink or test may change the script
  // meanwhile, and this acquisition still sends the images and data it started with.
  std::vector<Image> images;
  Data data;
  {
    std::lock_guard<std::mutex> hold(S().lock);
    images = S().images;
    data = S().data[kind];
  }
  for (const Image& i : images)
    Send(c, vexol::kEventImage,
         {Text(i.hex), Long(i.count), Short(i.width), Short(i.height), Short(i.status), Short(i.quality)});
  // The text must come first, because Send treats args[0] as the string to replace, hide or free.
  // Press times, feature number and gType are fixed at 3, 1 and 0.
  Send(c, kind == 0 ? vexol::kEventTemplate : vexol::kEventFeature,
       {Text(data.text), Short(data.size), Short(3), Short(1), Short(0)});
}

void EventThread(Control* c) {
  c->eventThreadId = platform::CurrentThreadId();
  std::unique_lock<std::mutex> hold(c->lock);
  for (;;) {
    // Looks at the front of the queue alone, so a held delivery also keeps back those queued after
    // it.
    c->wake.wait(hold, [c] { return c->quit || (!c->queue.empty() && c->queue.front().Ready()); });
    // Tested before the queue is used, so deliveries still waiting when the object ends are
    // dropped.
    if (c->quit) return;
    // Taken off the queue before it is sent. A Cancel that comes from now on finds nothing to
    // erase, and the events still go out.
    const Delivery d = c->queue.front();
    c->queue.pop_front();
    // Deliver runs without the lock, since Send takes it again to copy the sinks and a sink may
    // call Begin or Cancel, which need it too.
    hold.unlock();
    S().changed.notify_all();
    Deliver(c, d.kind);
    hold.lock();
  }
}

// Releases a single delivery, the first held or late one not yet released, on one control or, with
// null, on any. The live set is ordered by pointer, so with several objects the one chosen need
// not be the oldest.
void ReleaseHeld(Control* only) {
  State& s = S();
  std::lock_guard<std::mutex> hold(s.lock);
  for (Control* c : s.live) {
    if (only && c != only) continue;
    std::lock_guard<std::mutex> inner(c->lock);
    for (Delivery& d : c->queue)
      if ((d.held || d.late) && !d.released) {
        d.released = true;
        c->wake.notify_all();
        return;
      }
  }
}

// The caller must hold the State lock, which keeps the live set and its objects in place during
// the walk. A cancelled delivery does not count as held, though ReleaseHeld can still release it
// from inside a call.
bool AnyHeld() {
  State& s = S();
  for (Control* c : s.live) {
    std::lock_guard<std::mutex> inner(c->lock);
    for (const Delivery& d : c->queue)
      if ((d.held || d.late) && !d.released && !d.cancelled) return true;
  }
  return false;
}

// IVexolCtrl

HRESULT PLATFORM_STDCALL MainQueryInterface(vexol::IVexolCtrl* self, const com::IID* iid, void** out) {
  return QueryControl(Of(self), iid, out);
}
com::ULONG PLATFORM_STDCALL MainAddRef(vexol::IVexolCtrl* self) { return AddRefControl(Of(self)); }
com::ULONG PLATFORM_STDCALL MainRelease(vexol::IVexolCtrl* self) { return ReleaseControl(Of(self)); }
HRESULT PLATFORM_STDCALL GetTypeInfoCount(vexol::IVexolCtrl*, com::UINT* count) {
  // The object offers no type information, and name lookup and Invoke are not implemented, so a
  // client has to call the methods through their table slots.
  if (!count) return com::kE_POINTER;
  *count = 0;
  return com::kS_OK;
}
HRESULT PLATFORM_STDCALL GetTypeInfo(vexol::IVexolCtrl*, com::UINT, com::LCID, com::ITypeInfo**) {
  return com::kE_NOTIMPL;
}
HRESULT PLATFORM_STDCALL GetIDsOfNames(vexol::IVexolCtrl*, const com::IID*, com::OLECHAR**, com::UINT, com::LCID,
                                       com::DISPID*) {
  return com::kE_NOTIMPL;
}
HRESULT PLATFORM_STDCALL Invoke(vexol::IVexolCtrl*, com::DISPID, const com::IID*, com::LCID, com::WORD,
                                com::DISPPARAMS*, com::VARIANT*, com::EXCEPINFO*, com::UINT*) {
  return com::kE_NOTIMPL;
}

HRESULT Answer(int slot, int16_t* result) {
  const int r = Called(slot);
  // Tested after Called, so a call with a null result is still counted and logged.
  if (!result) return com::kE_POINTER;
  *result = static_cast<int16_t>(r);
  return com::kS_OK;
}

// The slot is a template argument because the method's own signature carries no slot number; each
// table entry thus gets a function that knows which one it is.
template <int kSlot>
HRESULT PLATFORM_STDCALL Plain(vexol::IVexolCtrl*, int16_t* result) {
  return Answer(kSlot, result);
}

HRESULT Begin(Control* c, int slot, int kind, int16_t* result) {
  int r = Called(slot);
  bool unplugged = false;
  int mode = 0;
  {
    State& s = S();
    std::unique_lock<std::mutex> hold(s.lock);
    // Both are read before the hold time, so a script change made while this Begin waits applies
    // to later Begins.
    unplugged = s.unplugged;
    mode = s.delivery;
    // A slow device: the Begin takes its hold time, unless released earlier.
    if (s.beginHoldMs > 0) {
      // Begins are counted here just when a hold time is set, so without one Cancel sees no Begin
      // as running.
      ++s.insideBegin[kind];
      ++s.blockedBegins;
      s.changed.notify_all();
      // The wait gives up the State lock, so a Cancel or VexolSim_Release on another thread can
      // get in.
      s.changed.wait_for(hold, std::chrono::milliseconds(s.beginHoldMs), [&] { return s.blockedBegins == 0; });
      // After a timeout this Begin takes itself off the count; after a release the count is
      // already 0. With two held Begins, a timeout of one leaves 1, while a release sets 0 and
      // neither subtracts.
      if (s.blockedBegins > 0) --s.blockedBegins;
      --s.insideBegin[kind];
    }
  }
  if (unplugged) r = -1;
  // Written before anything is delivered, so a sink running inside this call already finds the
  // caller's result filled in. Unlike in Answer, a null pointer does not stop the Begin.
  if (result) *result = static_cast<int16_t>(r);
  // A scripted failure travels in the result, not in the HRESULT, and queues no events.
  if (r < 0) return com::kS_OK;
  if (mode == VEXOLSIM_INSIDE_BEGIN) {
    // No lock is held here, so the sink, running on the caller's thread, may call the control
    // back.
    Deliver(c, kind);
  } else {
    std::lock_guard<std::mutex> hold(c->lock);
    c->queue.push_back(Delivery{kind, mode == VEXOLSIM_HELD, mode == VEXOLSIM_LATE});
    c->wake.notify_all();
  }
  S().changed.notify_all();
  return com::kS_OK;
}

HRESULT Cancel(Control* c, int slot, int kind, int16_t* result) {
  const int r = Called(slot);
  bool keepHeld = false;
  {
    std::lock_guard<std::mutex> hold(S().lock);
    // Called has already run, so a release tied to this very Cancel has marked its delivery by
    // now. Keeping held deliveries while releaseOnCall is set stops the loop below from erasing
    // that one before the event thread takes it.
    keepHeld = S().releaseOnCall != 0;
    if (S().insideBegin[kind] > 0) ++S().cancelsDuringBegin;
  }
  {
    std::lock_guard<std::mutex> hold(c->lock);
    for (auto it = c->queue.begin(); it != c->queue.end();) {
      // Deliveries of the other kind stay untouched. Of this kind, a late one is marked, which
      // makes it ready; a held one is marked if it must outlive the Cancel; the rest are erased,
      // including plain ones the event thread has not taken yet.
      if (it->kind != kind) {
        ++it;
      } else if (it->late || (it->held && keepHeld)) {
        it->cancelled = true;
        ++it;
      } else {
        it = c->queue.erase(it);
      }
    }
    // Marking or erasing may have made the front of the queue ready, so the event thread must look
    // again.
    c->wake.notify_all();
  }
  if (result) *result = static_cast<int16_t>(r);
  return com::kS_OK;
}

HRESULT PLATFORM_STDCALL BeginFeature(vexol::IVexolCtrl* self, int16_t* result) {
  return Begin(Of(self), VEXOLSIM_BEGIN_FEATURE, 1, result);
}
HRESULT PLATFORM_STDCALL CancelFeature(vexol::IVexolCtrl* self, int16_t* result) {
  return Cancel(Of(self), VEXOLSIM_CANCEL_FEATURE, 1, result);
}
HRESULT PLATFORM_STDCALL BeginTemplate(vexol::IVexolCtrl* self, int16_t* result) {
  return Begin(Of(self), VEXOLSIM_BEGIN_TEMPLATE, 0, result);
}
HRESULT PLATFORM_STDCALL CancelTemplate(vexol::IVexolCtrl* self, int16_t* result) {
  return Cancel(Of(self), VEXOLSIM_CANCEL_TEMPLATE, 0, result);
}
HRESULT PLATFORM_STDCALL SetParameter(vexol::IVexolCtrl*, int32_t a, int32_t b, int32_t c, int16_t* result) {
  const int r = Called(VEXOLSIM_SET_PARAMETER, std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c));
  if (!result) return com::kE_POINTER;
  *result = static_cast<int16_t>(r);
  return com::kS_OK;
}
HRESULT PLATFORM_STDCALL MatchTemplate(vexol::IVexolCtrl*, com::BSTR t, com::BSTR f, int16_t* similarity) {
  const std::wstring_view tv(t ? t : L"", platform::BstrLength(t));
  const std::wstring_view fv(f ? f : L"", platform::BstrLength(f));
  Called(VEXOLSIM_MATCH, com::WideToAnsi(tv) + "," + com::WideToAnsi(fv));
  // Taken after Called, which locks the same mutex.
  std::lock_guard<std::mutex> hold(S().lock);
  if (!similarity) return com::kE_POINTER;
  // The failure leaves the caller's variable as it was, so a client that ignores the HRESULT sees
  // its own old value.
  if (!S().similarityWritten) return com::kE_FAIL;
  *similarity = static_cast<int16_t>(S().similarity);
  return com::kS_OK;
}
HRESULT PLATFORM_STDCALL NotImplemented(vexol::IVexolCtrl*) { return com::kE_NOTIMPL; }

constexpr vexol::Unused kNot = NotImplemented;
// The position is the slot, so entries must follow IVexolCtrlVtbl exactly. The fillers cover slots
// 13 to 19, 21 to 25 and 29 to 36; one too few would leave a null pointer in its group.
const vexol::IVexolCtrlVtbl kMainTable = {
    MainQueryInterface, MainAddRef, MainRelease, GetTypeInfoCount, GetTypeInfo, GetIDsOfNames, Invoke,
    Plain<VEXOLSIM_INIT>, Plain<VEXOLSIM_DEINIT>, BeginFeature, CancelFeature, BeginTemplate, CancelTemplate,
    {kNot, kNot, kNot, kNot, kNot, kNot, kNot}, Plain<VEXOLSIM_SELECT>, {kNot, kNot, kNot, kNot, kNot},
    Plain<VEXOLSIM_OPEN>, Plain<VEXOLSIM_CLOSE>, SetParameter, {kNot, kNot, kNot, kNot, kNot, kNot, kNot, kNot},
    MatchTemplate,
};

// IConnectionPointContainer

HRESULT PLATFORM_STDCALL ContainerQueryInterface(com::IConnectionPointContainer* self, const com::IID* iid,
                                                 void** out) {
  // Answered before QueryControl, which would refuse this interface on an object created without
  // connection points, although GetConnectionPointContainer can still hand out this face.
  if (out && iid && com::IsSameGuid(*iid, com::IID_IConnectionPointContainer)) {
    *out = self;
    AddRefControl(Of(self));
    return com::kS_OK;
  }
  return QueryControl(Of(self), iid, out);
}
com::ULONG PLATFORM_STDCALL ContainerAddRef(com::IConnectionPointContainer* self) { return AddRefControl(Of(self)); }
com::ULONG PLATFORM_STDCALL ContainerRelease(com::IConnectionPointContainer* self) { return ReleaseControl(Of(self)); }
HRESULT PLATFORM_STDCALL EnumConnectionPoints(com::IConnectionPointContainer*, com::IEnumConnectionPoints** out) {
  if (out) *out = nullptr;
  return com::kE_NOTIMPL;
}
HRESULT PLATFORM_STDCALL FindConnectionPoint(com::IConnectionPointContainer* self, const com::IID* iid,
                                             com::IConnectionPoint** out) {
  if (!out) return com::kE_POINTER;
  *out = nullptr;
  if (!iid || !com::IsSameGuid(*iid, vexol::DIID__IVexolCtrlEvents)) return com::kCONNECT_E_NOCONNECTION;
  Control* c = Of(self);
  AddRefControl(c);
  *out = &c->point.iface;
  return com::kS_OK;
}
const com::IConnectionPointContainerVtbl kContainerTable = {ContainerQueryInterface, ContainerAddRef,
                                                            ContainerRelease, EnumConnectionPoints,
                                                            FindConnectionPoint};

// IConnectionPoint

HRESULT PLATFORM_STDCALL PointQueryInterface(com::IConnectionPoint* self, const com::IID* iid, void** out) {
  if (!out) return com::kE_POINTER;
  *out = nullptr;
  if (!iid) return com::kE_INVALIDARG;
  // Here IUnknown is the point itself: to COM the connection point is an object of its own, even
  // though it shares the control's reference count.
  if (!com::IsSameGuid(*iid, com::IID_IUnknown) && !com::IsSameGuid(*iid, com::IID_IConnectionPoint))
    return com::kE_NOINTERFACE;
  *out = self;
  AddRefControl(Of(self));
  return com::kS_OK;
}
com::ULONG PLATFORM_STDCALL PointAddRef(com::IConnectionPoint* self) { return AddRefControl(Of(self)); }
com::ULONG PLATFORM_STDCALL PointRelease(com::IConnectionPoint* self) { return ReleaseControl(Of(self)); }
HRESULT PLATFORM_STDCALL GetConnectionInterface(com::IConnectionPoint*, com::IID* iid) {
  if (!iid) return com::kE_POINTER;
  *iid = vexol::DIID__IVexolCtrlEvents;
  return com::kS_OK;
}
HRESULT PLATFORM_STDCALL GetConnectionPointContainer(com::IConnectionPoint* self,
                                                     com::IConnectionPointContainer** out) {
  if (!out) return com::kE_POINTER;
  Control* c = Of(self);
  AddRefControl(c);
  *out = &c->container.iface;
  return com::kS_OK;
}
// The sink is asked for the event interface; a sink without it cannot connect.
HRESULT PLATFORM_STDCALL Advise(com::IConnectionPoint* self, com::IUnknown* sink, com::DWORD* cookie) {
  if (!cookie) return com::kE_POINTER;
  *cookie = 0;
  if (!sink) return com::kE_POINTER;
  void* events = nullptr;
  // The reference QueryInterface returns is the one the sink map keeps, so no AddRef follows. The
  // sink is asked before the control's lock is taken, as its code may call back.
  if (com::Failed(sink->lpVtbl->QueryInterface(sink, &vexol::DIID__IVexolCtrlEvents, &events)) || !events)
    return com::kCONNECT_E_CANNOTCONNECT;
  Control* c = Of(self);
  {
    std::lock_guard<std::mutex> hold(c->lock);
    *cookie = c->nextCookie++;
    c->sinks[*cookie] = static_cast<com::IDispatch*>(events);
  }
  {
    std::lock_guard<std::mutex> hold(S().lock);
    ++S().advised;
  }
  return com::kS_OK;
}
HRESULT PLATFORM_STDCALL Unadvise(com::IConnectionPoint* self, com::DWORD cookie) {
  // Comes before the sink is removed. With VexolSim_ReleaseOnCall on Unadvise, the held events are
  // therefore let go while the sink is still connected. A call with an unknown cookie is counted
  // too.
  Called(VEXOLSIM_UNADVISE, std::to_string(cookie));
  Control* c = Of(self);
  com::IDispatch* sink = nullptr;
  {
    std::lock_guard<std::mutex> hold(c->lock);
    const auto found = c->sinks.find(cookie);
    if (found == c->sinks.end()) return com::kCONNECT_E_NOCONNECTION;
    sink = found->second;
    c->sinks.erase(found);
  }
  {
    std::lock_guard<std::mutex> hold(S().lock);
    --S().advised;
  }
  // Outside the lock, because the last Release may run the sink's destructor, which may call the
  // control. Unadvise does not wait for an event already on its way; Send holds its own reference
  // for that.
  sink->lpVtbl->Release(sink);
  return com::kS_OK;
}
HRESULT PLATFORM_STDCALL EnumConnections(com::IConnectionPoint*, com::IEnumConnections** out) {
  if (out) *out = nullptr;
  return com::kE_NOTIMPL;
}
const com::IConnectionPointVtbl kPointTable = {PointQueryInterface, PointAddRef,   PointRelease,
                                               GetConnectionInterface, GetConnectionPointContainer,
                                               Advise, Unadvise, EnumConnections};

Control* NewControl() {
  auto* c = new Control;
  c->main = {{&kMainTable}, c};
  c->container = {{&kContainerTable}, c};
  c->point = {{&kPointTable}, c};
  State& s = S();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    c->offersPoints = s.connectionPoints;
    s.live.insert(c);
  }
  s.references.fetch_add(1);
  // Started last, when the faces and the live entry are in place, as the thread uses the object at
  // once.
  c->events = std::thread(EventThread, c);
  return c;
}

com::ULONG ReleaseControl(Control* c) {
  State& s = S();
  s.references.fetch_sub(1);
  const com::ULONG left = --c->refs;
  if (left != 0) return left;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    // Taken off the live set first, so ReleaseHeld and AnyHeld, which walk it under this lock, no
    // longer reach an object about to be deleted.
    s.live.erase(c);
  }
  {
    std::lock_guard<std::mutex> hold(c->lock);
    c->quit = true;
    c->wake.notify_all();
  }
  // Released from inside one of its own events: the event thread ends by itself once it returns,
  // and the object is left to the process, as that thread still reads it.
  const bool onEventThread = c->eventThreadId.load() == platform::CurrentThreadId();
  if (onEventThread)
    c->events.detach();
  else
    c->events.join();
  std::map<com::DWORD, com::IDispatch*> sinks;
  {
    std::lock_guard<std::mutex> hold(c->lock);
    // Moved out so that the sinks' Release calls run without the control's lock.
    sinks.swap(c->sinks);
  }
  for (auto& entry : sinks) entry.second->lpVtbl->Release(entry.second);
  {
    std::lock_guard<std::mutex> hold(s.lock);
    s.advised -= static_cast<int>(sinks.size());
  }
  if (!onEventThread) delete c;
  s.changed.notify_all();
  return 0;
}

// The class object.

HRESULT PLATFORM_STDCALL FactoryQueryInterface(com::IClassFactory* self, const com::IID* iid, void** out) {
  if (!out) return com::kE_POINTER;
  *out = nullptr;
  if (!iid) return com::kE_INVALIDARG;
  if (!com::IsSameGuid(*iid, com::IID_IUnknown) && !com::IsSameGuid(*iid, com::IID_IClassFactory))
    return com::kE_NOINTERFACE;
  *out = self;
  return com::kS_OK;
}
// The factory is a static object that is never destroyed, so its counts are constants and not
// tracked.
com::ULONG PLATFORM_STDCALL FactoryAddRef(com::IClassFactory*) { return 2; }
com::ULONG PLATFORM_STDCALL FactoryRelease(com::IClassFactory*) { return 1; }
HRESULT PLATFORM_STDCALL CreateInstance(com::IClassFactory*, com::IUnknown* outer, const com::IID* iid, void** out) {
  if (!out) return com::kE_POINTER;
  *out = nullptr;
  if (outer) return com::kCLASS_E_NOAGGREGATION;
  Control* c = NewControl();
  const HRESULT hr = QueryControl(c, iid, out);
  // Drops the creator's reference. After a successful query the count goes from 1 to 2 and back to
  // 1, the client's; after a failed one it goes from 1 to 0, which destroys the object.
  ReleaseControl(c);
  return hr;
}
HRESULT PLATFORM_STDCALL LockServer(com::IClassFactory*, int32_t lock) {
  std::lock_guard<std::mutex> hold(S().lock);
  S().serverLocks += lock ? 1 : -1;
  return com::kS_OK;
}
const com::IClassFactoryVtbl kFactoryTable = {FactoryQueryInterface, FactoryAddRef, FactoryRelease, CreateInstance,
                                              LockServer};
com::IClassFactory gFactory = {&kFactoryTable};

// Answers 1 once done holds, or 0 after the timeout. The predicate runs with the State lock held,
// so it must not lock it again. A timeout of zero or less still checks once.
template <typename Done>
int WaitUntil(int timeoutMs, Done done) {
  State& s = S();
  std::unique_lock<std::mutex> hold(s.lock);
  return s.changed.wait_for(hold, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs), done) ? 1 : 0;
}

}  // namespace

extern "C" {

HRESULT PLATFORM_STDCALL DllGetClassObject(const com::CLSID* clsid, const com::IID* iid, void** out) {
  if (!out) return com::kE_POINTER;
  *out = nullptr;
  if (!clsid || !com::IsSameGuid(*clsid, vexol::CLSID_VexolCtrl)) return com::kCLASS_E_CLASSNOTAVAILABLE;
  return FactoryQueryInterface(&gFactory, iid, out);
}

HRESULT PLATFORM_STDCALL DllCanUnloadNow(void) {
  std::lock_guard<std::mutex> hold(S().lock);
  return S().live.empty() && S().serverLocks == 0 ? com::kS_OK : com::kS_FALSE;
}

HRESULT PLATFORM_STDCALL DllRegisterServer(void) {
  // The address of a static in this library is what ModulePathOf gets to find the library's own
  // path to register.
  static const int anchor = 0;
  return com::RegisterInprocServer(vexol::CLSID_VexolCtrl, platform::ModulePathOf(&anchor), "Both");
}

HRESULT PLATFORM_STDCALL DllUnregisterServer(void) { return com::UnregisterInprocServer(vexol::CLSID_VexolCtrl); }

void PLATFORM_CDECL VexolSim_Reset(void) {
  std::lock_guard<std::mutex> hold(S().lock);
  S().Reset();
}
void PLATFORM_CDECL VexolSim_SetResult(int slot, int result) {
  // Results exist for table slots; Called does not read one for VEXOLSIM_UNADVISE at 100.
  if (slot < 0 || slot >= 100) return;
  std::lock_guard<std::mutex> hold(S().lock);
  S().results[slot] = result;
}
void PLATFORM_CDECL VexolSim_SetSimilarity(int similarity, int written) {
  std::lock_guard<std::mutex> hold(S().lock);
  S().similarity = similarity;
  S().similarityWritten = written != 0;
}
void PLATFORM_CDECL VexolSim_SetData(int kind, const wchar_t* text, int size) {
  if (kind != 0 && kind != 1) return;
  std::lock_guard<std::mutex> hold(S().lock);
  S().data[kind] = Data{text ? text : L"", size};
}
void PLATFORM_CDECL VexolSim_AddImage(const wchar_t* hex, int count, int width, int height, int status,
                                      int quality) {
  std::lock_guard<std::mutex> hold(S().lock);
  S().images.push_back(Image{hex ? hex : L"", count, width, height, status, quality});
}
void PLATFORM_CDECL VexolSim_ClearImages(void) {
  std::lock_guard<std::mutex> hold(S().lock);
  S().images.clear();
}
void PLATFORM_CDECL VexolSim_SetDelivery(int mode) {
  std::lock_guard<std::mutex> hold(S().lock);
  S().delivery = mode;
}
void PLATFORM_CDECL VexolSim_SetUnplugged(int unplugged) {
  std::lock_guard<std::mutex> hold(S().lock);
  S().unplugged = unplugged != 0;
}
void PLATFORM_CDECL VexolSim_SetMalformed(int kind) {
  std::lock_guard<std::mutex> hold(S().lock);
  S().malformed = kind;
}
void PLATFORM_CDECL VexolSim_SetConnectionPoints(int offered) {
  std::lock_guard<std::mutex> hold(S().lock);
  S().connectionPoints = offered != 0;
}
void PLATFORM_CDECL VexolSim_SetBeginHold(int ms) {
  std::lock_guard<std::mutex> hold(S().lock);
  S().beginHoldMs = ms;
}
int PLATFORM_CDECL VexolSim_CancelsDuringBegin(void) {
  std::lock_guard<std::mutex> hold(S().lock);
  return S().cancelsDuringBegin;
}
void PLATFORM_CDECL VexolSim_ReleaseOnCall(int slot) {
  std::lock_guard<std::mutex> hold(S().lock);
  S().releaseOnCall = slot;
}
int PLATFORM_CDECL VexolSim_WaitHeld(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::unique_lock<std::mutex> hold(S().lock);
  for (;;) {
    // Checked before the deadline, so a timeout of 0 still reports a delivery already held.
    if (AnyHeld() || S().blockedBegins > 0) return 1;
    if (std::chrono::steady_clock::now() >= deadline) return 0;
    // The queues have locks of their own: a Begin notifies after it queued, a slice bounds a miss.
    S().changed.wait_for(hold, std::chrono::milliseconds(5));
  }
}
int PLATFORM_CDECL VexolSim_Release(void) {
  {
    std::lock_guard<std::mutex> hold(S().lock);
    // Held Begins go first and use up this call. With a hold time and held delivery together, the
    // first Release ends the Begin, which then queues its events, and a second one sends them.
    if (S().blockedBegins > 0) {
      S().blockedBegins = 0;
      S().changed.notify_all();
      return 1;
    }
    if (!AnyHeld()) return 0;
  }
  // After the block, because ReleaseHeld takes the same lock.
  ReleaseHeld(nullptr);
  return 1;
}
int PLATFORM_CDECL VexolSim_CallCount(int slot) {
  if (slot < 0 || slot >= 128) return 0;
  std::lock_guard<std::mutex> hold(S().lock);
  return S().calls[slot];
}
int PLATFORM_CDECL VexolSim_WaitCalls(int slot, int count, int timeoutMs) {
  if (slot < 0 || slot >= 128) return 0;
  return WaitUntil(timeoutMs, [&] { return S().calls[slot] >= count; });
}
int PLATFORM_CDECL VexolSim_Log(char* buffer, int size) {
  std::lock_guard<std::mutex> hold(S().lock);
  const std::string& log = S().log;
  if (buffer && size > 0) {
    // One byte is kept for the zero: with size 10 and a log of 27 bytes, 9 are copied and 27 is
    // returned. A null buffer just asks for the length, to which the caller adds 1 when
    // allocating.
    const size_t n = std::min(log.size(), static_cast<size_t>(size - 1));
    std::copy(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(n), buffer);
    buffer[n] = '\0';
  }
  return static_cast<int>(log.size());
}
int PLATFORM_CDECL VexolSim_Delivered(void) {
  std::lock_guard<std::mutex> hold(S().lock);
  return S().delivered;
}
int PLATFORM_CDECL VexolSim_WaitDelivered(int count, int timeoutMs) {
  return WaitUntil(timeoutMs, [&] { return S().delivered >= count; });
}
int PLATFORM_CDECL VexolSim_LiveObjects(void) {
  std::lock_guard<std::mutex> hold(S().lock);
  return static_cast<int>(S().live.size());
}
// Atomic and changed without the State lock, so it is read without it too.
int PLATFORM_CDECL VexolSim_References(void) { return S().references.load(); }
int PLATFORM_CDECL VexolSim_Advised(void) {
  std::lock_guard<std::mutex> hold(S().lock);
  return S().advised;
}
uint64_t PLATFORM_CDECL VexolSim_EventThread(void) {
  std::lock_guard<std::mutex> hold(S().lock);
  return S().eventThread;
}

}  // extern "C"
