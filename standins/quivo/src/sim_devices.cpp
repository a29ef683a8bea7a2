// The stand-in's cameras: the enumeration and its events, device handles and what they tell of
// their camera, and the cameras tests define, attach and remove.
#include "sim.h"

#include <algorithm>
#include <utility>

#include "fingerprint.h"

namespace quivo {
namespace {

using platform::MutexLock;

constexpr int kMaxSide = 8192;

}  // namespace

// ---- enumeration ------------------------------------------------------------------------------

int Sim::InitDevs(QuivoDeviceEventCallback callback, void* user) {
  uint64_t enumeration = 0;
  size_t count = 0;
  {
    MutexLock lock(m_);
    if (enumerating_) return 0;
    enumerating_ = true;
    enumeration = ++enumeration_;
    deviceCallback_ = callback;
    deviceUser_ = user;
    count = attached_.size();
  }
  // The cameras already there are reported here, on the calling thread: a host that hands each
  // event synchronously to its UI thread, which is the one waiting in this call, would otherwise
  // wait for itself.
  for (size_t i = 0; i < count; ++i) {
    {
      MutexLock lock(m_);
      if (!enumerating_ || enumeration_ != enumeration || i >= attached_.size()) break;
    }
    RaiseDeviceEvent(callback, static_cast<int>(i), QUIVO_EVENT_ARRIVAL, user);
  }
  return 1;
}

int Sim::DeinitDevs() {
  // The session ends: a fingerprint capture still running stops, and the adapter is unloaded.
  Fingerprints::Instance().Shutdown();
  // No waiting here for an event already on its way: its host may be delivering it to the thread
  // that is inside this call.  Every event is decided under m_, so none starts after this.
  MutexLock lock(m_);
  if (!enumerating_) return 0;
  enumerating_ = false;
  ++enumeration_;
  deviceCallback_ = nullptr;
  deviceUser_ = nullptr;
  return 1;
}

void Sim::Plug(const std::shared_ptr<Camera>& camera) {
  QuivoDeviceEventCallback callback = nullptr;
  void* user = nullptr;
  int index = 0;
  {
    MutexLock lock(m_);
    if (camera->attached) return;
    camera->attached = true;
    attached_.push_back(camera);
    index = static_cast<int>(attached_.size()) - 1;
    if (enumerating_) {
      callback = deviceCallback_;
      user = deviceUser_;
    }
  }
  RaiseDeviceEvent(callback, index, QUIVO_EVENT_ARRIVAL, user);
}

void Sim::Unplug(const std::shared_ptr<Camera>& camera) {
  QuivoDeviceEventCallback callback = nullptr;
  void* user = nullptr;
  int index = 0;
  {
    MutexLock lock(m_);
    auto it = std::find(attached_.begin(), attached_.end(), camera);
    if (it == attached_.end()) return;
    index = static_cast<int>(it - attached_.begin());
    attached_.erase(it);  // the cameras after it move down by one
    camera->attached = false;
    if (enumerating_) {
      callback = deviceCallback_;
      user = deviceUser_;
    }
  }
  RaiseDeviceEvent(callback, index, QUIVO_EVENT_REMOVAL, user);
}

void Sim::RaiseDeviceEvent(QuivoDeviceEventCallback callback, int index, int event, void* user) {
  if (!callback) return;
  log_.Note(CallText("-> DeviceEvent", QUIVO_KIND_CAMERA, index, event));
  callback(QUIVO_KIND_CAMERA, index, event, user);
}

// ---- devices ----------------------------------------------------------------------------------

std::shared_ptr<Camera> Sim::DeviceCamera(uint32_t device) {
  auto d = table_.Get<Device>(device, Family::kDevice);
  return d ? d->camera : nullptr;
}

uint32_t Sim::CreateDevice(int kind, int index) {
  if (TakeFault("QuivoGlobal_CreateDevice")) return 0;
  MutexLock lock(m_);
  if (kind != QUIVO_KIND_CAMERA || index < 0 || static_cast<size_t>(index) >= attached_.size()) return 0;
  auto d = std::make_shared<Device>();
  d->camera = attached_[static_cast<size_t>(index)];
  return table_.Add(Family::kDevice, std::move(d));
}

wchar_t* Sim::FriendlyName(uint32_t device) {
  if (TakeFault("QuivoDevice_GetFriendlyName")) return nullptr;
  MutexLock lock(m_);
  auto camera = DeviceCamera(device);
  return camera ? HandOut(camera->name) : nullptr;
}

int Sim::CameraType(uint32_t device) {
  MutexLock lock(m_);
  auto camera = DeviceCamera(device);
  return camera ? camera->type : 0;
}

int Sim::Subtypes(uint32_t device) {
  MutexLock lock(m_);
  auto camera = DeviceCamera(device);
  return camera ? camera->subtypes : 0;
}

int Sim::ResolutionCount(uint32_t device, int subtype) {
  MutexLock lock(m_);
  auto camera = DeviceCamera(device);
  const std::vector<Resolution>* list = camera ? camera->ResolutionsOf(subtype) : nullptr;
  return list ? static_cast<int>(list->size()) : 0;
}

int Sim::ResolutionSide(uint32_t device, int subtype, int index, bool height) {
  MutexLock lock(m_);
  auto camera = DeviceCamera(device);
  const std::vector<Resolution>* list = camera ? camera->ResolutionsOf(subtype) : nullptr;
  if (!list || index < 0 || static_cast<size_t>(index) >= list->size()) return 0;
  const Resolution& r = (*list)[static_cast<size_t>(index)];
  return height ? r.height : r.width;
}

int Sim::ShowProperty(uint32_t device, void* owner) {
  MutexLock lock(m_);
  auto camera = DeviceCamera(device);
  if (!camera || !camera->attached) return 0;
  ++pagesShown_;
  lastPageOwner_ = owner;
  return 1;
}

int Sim::GetProperty(uint32_t device, PropertyGroup group, int property, int query) {
  MutexLock lock(m_);
  auto camera = DeviceCamera(device);
  if (!camera || !camera->attached) return 0;
  const Property* p = camera->Find(static_cast<int>(group), property);
  return p ? QueryProperty(*p, query) : 0;
}

int Sim::SetProperty(uint32_t device, PropertyGroup group, int property, int value, int flag) {
  MutexLock lock(m_);
  auto camera = DeviceCamera(device);
  if (!camera || !camera->attached) return 0;
  Property* p = camera->Find(static_cast<int>(group), property);
  return p && quivo::SetProperty(*p, value, flag) ? 1 : 0;
}

// ---- cameras of the tests ----------------------------------------------------------------------

std::shared_ptr<Camera> Sim::FindCamera(int id) {
  auto it = cameras_.find(id);
  return it == cameras_.end() ? nullptr : it->second;
}

void Sim::ClearCameras() {
  MutexLock lock(m_);
  for (auto& c : attached_) c->attached = false;
  attached_.clear();
}

int Sim::DefineCamera(int type, const wchar_t* name, int subtypes) {
  if (!name) return 0;
  MutexLock lock(m_);
  const int id = nextCameraId_++;
  cameras_[id] = std::make_shared<Camera>(MakeCamera(id, type, name, subtypes));
  return id;
}

int Sim::SetCameraDpi(int camera, int xdpi, int ydpi) {
  MutexLock lock(m_);
  auto c = FindCamera(camera);
  if (!c || xdpi < 1 || ydpi < 1 || xdpi > kMaxDpi || ydpi > kMaxDpi) return 0;
  c->xdpi = xdpi;
  c->ydpi = ydpi;
  return 1;
}

int Sim::AddResolution(int camera, int subtype, int width, int height) {
  MutexLock lock(m_);
  auto c = FindCamera(camera);
  const int f = FormatIndex(subtype);
  if (!c || f < 0 || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return 0;
  c->resolutions[f].push_back({width, height});
  return 1;
}

int Sim::ScriptProperty(int camera, int group, int property, int min, int max, int current, int autoValue) {
  MutexLock lock(m_);
  auto c = FindCamera(camera);
  Property* p = c ? c->Find(group, property) : nullptr;
  if (!p) return 0;
  *p = MakeProperty(min, max, current, autoValue);
  return 1;
}

int Sim::CameraProperty(int camera, int group, int property, int query) {
  MutexLock lock(m_);
  auto c = FindCamera(camera);
  const Property* p = c ? c->Find(group, property) : nullptr;
  return p ? QueryProperty(*p, query) : 0;
}

int Sim::AttachCamera(int camera, int thread) { return Hotplug(camera, thread, true); }

int Sim::RemoveCamera(int camera, int thread) { return Hotplug(camera, thread, false); }

int Sim::Hotplug(int camera, int thread, bool plugIn) {
  std::shared_ptr<Camera> c;
  {
    MutexLock lock(m_);
    c = FindCamera(camera);
    if (!c || (thread != kOnCaller && thread != kOnWorker)) return 0;
    if (thread == kOnWorker) {
      Queue([this, c, plugIn] { plugIn ? Plug(c) : Unplug(c); });
      return 1;
    }
    if (c->attached == plugIn) return 0;
  }
  plugIn ? Plug(c) : Unplug(c);
  return 1;
}

int Sim::CameraCount() {
  MutexLock lock(m_);
  return static_cast<int>(attached_.size());
}

int Sim::CameraAt(int index) {
  MutexLock lock(m_);
  if (index < 0 || static_cast<size_t>(index) >= attached_.size()) return 0;
  return attached_[static_cast<size_t>(index)]->id;
}


}  // namespace quivo
