#include "sim.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "frames.h"
#include "platform/bstr.h"

namespace quivo {
namespace {

using platform::MutexLock;

constexpr int kOnCaller = 0;  // QUIVOSIM_ON_CALLER
constexpr int kOnWorker = 1;  // QUIVOSIM_ON_WORKER
constexpr int kMaxSide = 8192;
constexpr uint32_t kIdleWaitMs = 60000;

// The SDK calls a test can make fail.
constexpr const char* kFaultPoints[] = {
    "QuivoGlobal_CreateDevice",    "QuivoGlobal_CreateView",      "QuivoGlobal_CreateThumbnail",
    "QuivoGlobal_CreatVideoCap",   "QuivoGlobal_CreateImage",     "QuivoGlobal_CreateRect",
    "QuivoDevice_GetFriendlyName", "QuivoDevice_CreateVideo",     "QuivoVideo_CreateImage",
    "QuivoView_SelectVideo",       "QuivoImage_Save",             "QuivoImage_Resize",
};

}  // namespace

void Video::Unlink(HandleTable& table) {
  closed = true;
  motionCallback = nullptr;
  ++motionTurn;
  table.Release(device, Family::kDevice);
}

void View::Unlink(HandleTable&) {
  closed = true;
  video.reset();
  videoHandle = 0;
  callback = nullptr;
}

Sim& Sim::Instance() {
  // Never destroyed: destroying it would join the worker while the library unloads, which on
  // Windows happens under the loader lock that an ending thread needs.
  static Sim* sim = new Sim;
  return *sim;
}

Sim::Sim() {
  MutexLock lock(m_);
  InstallDefaults();
}

void Sim::InstallDefaults() {
  cameras_.clear();
  attached_.clear();
  nextCameraId_ = 1;
  for (Camera c : {MakeMainCamera(1), MakeSecondaryCamera(2)}) {
    auto camera = std::make_shared<Camera>(std::move(c));
    camera->attached = true;
    nextCameraId_ = camera->id + 1;
    cameras_[camera->id] = camera;
    attached_.push_back(camera);
  }
}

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

wchar_t* Sim::HandOut(const std::wstring& text) {
  auto* copy = new wchar_t[text.size() + 1];
  std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  try {
    strings_.insert(copy);
  } catch (...) {
    delete[] copy;
    throw;
  }
  return copy;
}

void Sim::DestroyString(wchar_t* text) {
  if (!text) return;
  MutexLock lock(m_);
  // Only what this library handed out is freed; anything else is left alone.
  if (strings_.erase(text)) delete[] text;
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

uint32_t Sim::CreateVideo(uint32_t device, int resolution, int subtype) {
  if (TakeFault("QuivoDevice_CreateVideo")) return 0;
  MutexLock lock(m_);
  auto camera = DeviceCamera(device);
  if (!camera || !camera->attached) return 0;
  const std::vector<Resolution>* list = camera->ResolutionsOf(subtype);
  if (!list || resolution < 0 || static_cast<size_t>(resolution) >= list->size()) return 0;
  auto v = std::make_shared<Video>();
  v->camera = camera;
  v->device = device;
  v->width = (*list)[static_cast<size_t>(resolution)].width;
  v->height = (*list)[static_cast<size_t>(resolution)].height;
  v->subtype = subtype;
  v->startMs = platform::NowMs();
  if (!table_.AddRef(device, Family::kDevice)) return 0;
  const uint32_t handle = table_.Add(Family::kVideo, std::move(v));
  if (!handle) table_.Release(device, Family::kDevice);
  return handle;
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

// ---- videos -----------------------------------------------------------------------------------

uint32_t Sim::VideoDevice(uint32_t video) {
  MutexLock lock(m_);
  auto v = table_.Get<Video>(video, Family::kVideo);
  if (!v || !table_.AddRef(v->device, Family::kDevice)) return 0;
  return v->device;
}

int Sim::VideoSide(uint32_t video, bool height) {
  MutexLock lock(m_);
  auto v = table_.Get<Video>(video, Family::kVideo);
  if (!v) return 0;
  return height ? v->height : v->width;
}

int Sim::SetSmooth(uint32_t video, int level) {
  MutexLock lock(m_);
  auto v = table_.Get<Video>(video, Family::kVideo);
  if (!v) return 0;
  v->smooth = level < 0 ? -1 : level;
  return 1;
}

// ---- views and thumbnail strips ----------------------------------------------------------------

uint32_t Sim::CreateView(void* host) {
  if (TakeFault("QuivoGlobal_CreateView")) return 0;
  auto v = std::make_shared<View>();
  v->host = host;
  v->window.Open(host);  // on this thread, which then paints it
  uint32_t handle = 0;
  {
    MutexLock lock(m_);
    handle = table_.Add(Family::kView, v);
  }
  if (!handle) v->Close();
  return handle;
}

uint32_t Sim::CreateThumbnail(void* host) {
  if (TakeFault("QuivoGlobal_CreateThumbnail")) return 0;
  auto t = std::make_shared<Thumbnail>();
  t->host = host;
  t->window.Open(host);
  t->window.Present(RenderEmptyStrip());
  uint32_t handle = 0;
  {
    MutexLock lock(m_);
    handle = table_.Add(Family::kThumbnail, t);
  }
  if (!handle) t->Close();
  return handle;
}

int Sim::SelectVideo(uint32_t view, uint32_t video, QuivoViewEventCallback callback, void* user) {
  if (TakeFault("QuivoView_SelectVideo")) return 0;
  std::shared_ptr<View> v;
  uint32_t selection = 0;
  bool onCaller = false;
  {
    MutexLock lock(m_);
    v = table_.Get<View>(view, Family::kView);
    if (!v) return 0;
    std::shared_ptr<Video> shown;
    if (video) {
      shown = table_.Get<Video>(video, Family::kVideo);
      if (!shown) return 0;
    }
    const bool wasShowing = AnyViewShowing();
    v->video = shown;
    v->videoHandle = shown ? video : 0;
    v->callback = callback;
    v->user = user;
    selection = ++v->selection;
    v->selectedAtMs = platform::NowMs();
    if (!shown) return 1;
    if (!wasShowing) nextFrameMs_ = platform::NowMs() + kFrameIntervalMs;
    EnsureWorker();  // it makes the frames from now on
    onCaller = viewEventThread_ == kOnCaller;
    if (!onCaller) Queue([this, v, selection] { ShowFirstFrame(v, selection); });
  }
  if (onCaller) ShowFirstFrame(v, selection);
  return 1;
}

void Sim::ShowFirstFrame(const std::shared_ptr<View>& view, uint32_t selection) {
  std::shared_ptr<Video> video;
  uint64_t elapsed = 0;
  int page = 0;
  {
    MutexLock lock(m_);
    if (view->selection != selection || !view->Showing()) return;
    video = view->video;
    elapsed = video->ElapsedMs(platform::NowMs());
    page = video->camera->page;
  }
  view->window.Present(RenderPreview(video->width, video->height, elapsed, page));
  ViewEventTask(view, selection, 1, 0, 0, 0);
}

void Sim::ViewEventTask(const std::shared_ptr<View>& view, uint32_t selection, int a, int b, int c, int d) {
  QuivoViewEventCallback callback = nullptr;
  void* user = nullptr;
  {
    MutexLock lock(m_);
    if (view->closed || view->selection != selection) return;
    callback = view->callback;
    user = view->user;
  }
  RaiseViewCallback(callback, a, b, c, d, user);
}

void Sim::RaiseViewCallback(QuivoViewEventCallback callback, int a, int b, int c, int d, void* user) {
  if (!callback) return;
  log_.Note(CallText("-> ViewEvent", a, b, c, d));
  callback(a, b, c, d, user);
}

// ---- motion detection ---------------------------------------------------------------------------

int Sim::EnableMotion(uint32_t video, QuivoMotionCallback callback, void* user) {
  MutexLock lock(m_);
  auto v = table_.Get<Video>(video, Family::kVideo);
  if (!v || !callback) return 0;
  v->motionCallback = callback;
  v->motionUser = user;
  ++v->motionTurn;
  return 1;
}

int Sim::DisableMotion(uint32_t video) {
  MutexLock lock(m_);
  auto v = table_.Get<Video>(video, Family::kVideo);
  if (!v) return 0;
  v->motionCallback = nullptr;
  v->motionUser = nullptr;
  ++v->motionTurn;
  return 1;
}

void Sim::MotionTask(const std::shared_ptr<Video>& video, uint32_t turn) {
  QuivoMotionCallback callback = nullptr;
  void* user = nullptr;
  int page = 0;
  {
    MutexLock lock(m_);
    // Decided under m_, so no event starts once detection is off or the video is gone.
    if (video->closed || video->motionTurn != turn || !video->camera->attached) return;
    callback = video->motionCallback;
    user = video->motionUser;
    page = video->camera->page;
  }
  if (!callback) return;
  log_.Note(CallText("-> MotionEvent", 1, page));
  callback(1, page, user);
}

int Sim::ChangePage(int camera) {
  MutexLock lock(m_);
  auto c = FindCamera(camera);
  if (!c) return 0;
  ++c->page;
  // The worker sees the new page and reports it as motion to every video of the camera that
  // watches for it.
  for (auto& v : table_.All<Video>(Family::kVideo))
    if (v->camera == c && v->motionCallback) Queue([this, v, turn = v->motionTurn] { MotionTask(v, turn); });
  return 1;
}

int Sim::RaiseMotion(uint32_t video, int thread) {
  std::shared_ptr<Video> v;
  uint32_t turn = 0;
  {
    MutexLock lock(m_);
    v = table_.Get<Video>(video, Family::kVideo);
    if (!v || !v->motionCallback || (thread != kOnCaller && thread != kOnWorker)) return 0;
    turn = v->motionTurn;
    if (thread == kOnWorker) {
      Queue([this, v, turn] { MotionTask(v, turn); });
      return 1;
    }
  }
  MotionTask(v, turn);
  return 1;
}

int Sim::SetText(uint32_t view, QuivoBstr text, uint32_t color) {
  std::optional<std::wstring> copy;
  if (text) copy.emplace(text, platform::BstrLength(text));
  platform::FreeBstr(text);  // the library's from the call on, whatever happens next
  MutexLock lock(m_);
  auto v = table_.Get<View>(view, Family::kView);
  if (!v) return 0;
  v->window.SetOverlay(copy.value_or(std::wstring()), color);
  v->waitTextSelection = copy && v->video && platform::NowMs() - v->selectedAtMs < kOpeningMs ? v->selection : 0;
  v->text = std::move(copy);
  v->textColor = color;
  return 1;
}

int Sim::SetMenuItem(uint32_t thumbnail, int item, int value) {
  MutexLock lock(m_);
  auto t = table_.Get<Thumbnail>(thumbnail, Family::kThumbnail);
  if (!t) return 0;
  t->menuItems[item] = value;
  return 1;
}

int Sim::SetLanguage(uint32_t thumbnail, int language) {
  MutexLock lock(m_);
  auto t = table_.Get<Thumbnail>(thumbnail, Family::kThumbnail);
  if (!t) return 0;
  t->language = language;
  return 1;
}

uint32_t Sim::ViewVideo(uint32_t view) {
  MutexLock lock(m_);
  auto v = table_.Get<View>(view, Family::kView);
  return v && v->video && !v->video->closed ? v->videoHandle : 0;
}

std::optional<std::wstring> Sim::ViewText(uint32_t view, uint32_t* color) {
  MutexLock lock(m_);
  auto v = table_.Get<View>(view, Family::kView);
  if (!v) return std::nullopt;
  if (color) *color = v->textColor;
  return v->text;
}

// ---- recorders and release ---------------------------------------------------------------------

uint32_t Sim::CreateRecorder() {
  if (TakeFault("QuivoGlobal_CreatVideoCap")) return 0;
  MutexLock lock(m_);
  return table_.Add(Family::kRecorder, std::make_shared<Recorder>());
}

int Sim::StopRecorder(uint32_t recorder) {
  MutexLock lock(m_);
  auto r = table_.Get<Recorder>(recorder, Family::kRecorder);
  if (!r) return 0;
  r->recording = false;
  return 1;
}

void Sim::Release(uint32_t handle, Family family) {
  if (!handle) return;
  std::shared_ptr<Object> dead;
  {
    MutexLock lock(m_);
    dead = table_.Release(handle, family);
    if (dead) dead->Unlink(table_);
  }
  if (dead) dead->Close();  // on the releasing thread, the one its window belongs to
}

// ---- worker -----------------------------------------------------------------------------------

bool Sim::AnyViewShowing() {
  for (const auto& v : table_.All<View>(Family::kView))
    if (v->Showing()) return true;
  return false;
}

void Sim::Queue(Task task) {
  tasks_.push_back(std::move(task));
  idle_.Reset();
  EnsureWorker();
  wake_.Set();
}

void Sim::EnsureWorker() {
  if (workerRunning_) return;
  stopWorker_ = false;
  workerRunning_ = worker_.Start([this] { WorkerMain(); });
}

void Sim::WorkerMain() {
  workerId_ = std::this_thread::get_id();
  for (;;) {
    uint32_t wait = 0;
    {
      MutexLock lock(m_);
      if (stopWorker_) break;
      if (tasks_.empty()) {
        if (!AnyViewShowing()) {
          wait = platform::kWaitForever;
        } else {
          const uint64_t now = platform::NowMs();
          if (now < nextFrameMs_)
            wait = useVirtual_ ? platform::kWaitForever : static_cast<uint32_t>(nextFrameMs_ - now);
        }
      }
      if (wait != 0) idle_.Set();
    }
    // The only real-time wait of the library: the frame pace of the system clock.  With the
    // virtual clock it waits until someone moves the clock on.
    if (wait != 0) wake_.Wait(wait);
    std::deque<Task> tasks;
    {
      MutexLock lock(m_);
      wake_.Reset();
      if (stopWorker_) break;
      tasks.swap(tasks_);
    }
    for (Task& t : tasks) t();
    RenderDueFrames();
  }
  workerId_ = std::thread::id();
}

void Sim::RenderDueFrames() {
  struct Job {
    std::shared_ptr<View> view;
    std::shared_ptr<Video> video;
    uint64_t elapsed;
    int page;
  };
  std::vector<Job> jobs;
  {
    MutexLock lock(m_);
    const uint64_t now = platform::NowMs();
    if (now < nextFrameMs_) return;
    // A late worker makes one frame of the present moment rather than every frame it missed, and
    // the next one stays on the 100 ms grid that began when the first video showed.
    nextFrameMs_ += ((now - nextFrameMs_) / kFrameIntervalMs + 1) * kFrameIntervalMs;
    for (auto& v : table_.All<View>(Family::kView)) {
      if (!v->Showing()) continue;
      if (v->waitTextSelection == v->selection && now - v->selectedAtMs >= kOpeningMs) {
        // The video has opened: its wait text goes.
        v->waitTextSelection = 0;
        v->text.reset();
        v->window.SetOverlay(std::wstring(), v->textColor);
      }
      jobs.push_back({v, v->video, v->video->ElapsedMs(now), v->video->camera->page});
    }
  }
  for (Job& j : jobs) j.view->window.Present(RenderPreview(j.video->width, j.video->height, j.elapsed, j.page));
}

void Sim::StopWorker() {
  {
    MutexLock lock(m_);
    if (!workerRunning_) return;
    stopWorker_ = true;
    tasks_.clear();
  }
  wake_.Set();
  worker_.Join();
  MutexLock lock(m_);
  workerRunning_ = false;
  stopWorker_ = false;
  wake_.Reset();
  idle_.Set();
}

bool Sim::WaitWorkerIdle() {
  if (IsWorkerThread()) return false;  // it would wait for itself
  {
    MutexLock lock(m_);
    if (!workerRunning_) return true;
  }
  return idle_.Wait(kIdleWaitMs);
}

bool Sim::IsWorkerThread() const {
  const std::thread::id id = workerId_.load();
  return id != std::thread::id() && id == std::this_thread::get_id();
}

// ---- test control -----------------------------------------------------------------------------

void Sim::Reset() {
  StopWorker();
  std::vector<std::shared_ptr<Object>> dead;
  {
    MutexLock lock(m_);
    enumerating_ = false;
    ++enumeration_;
    deviceCallback_ = nullptr;
    deviceUser_ = nullptr;
    dead = table_.Clear();
    for (auto& o : dead) o->Unlink(table_);
    for (wchar_t* s : strings_) delete[] s;
    strings_.clear();
    barcodeScript_.clear();
    barcodeResults_.clear();
    saved_.clear();
    faults_.clear();
    viewEventThread_ = kOnWorker;
    pagesShown_ = 0;
    lastPageOwner_ = nullptr;
    useVirtual_ = false;
    platform::SetClock(nullptr);
    nextFrameMs_ = 0;
    InstallDefaults();
  }
  for (auto& o : dead) o->Close();
  log_.Clear();
}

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

int Sim::FailNext(const char* function, int count) {
  if (!function) return 0;
  const auto* end = std::end(kFaultPoints);
  if (std::find_if(std::begin(kFaultPoints), end, [&](const char* f) { return std::strcmp(f, function) == 0; }) == end)
    return 0;
  MutexLock lock(m_);
  if (count > 0)
    faults_[function] = count;
  else
    faults_.erase(function);
  return 1;
}

bool Sim::TakeFault(const char* function) {
  MutexLock lock(m_);
  auto it = faults_.find(function);
  if (it == faults_.end()) return false;
  if (--it->second <= 0) faults_.erase(it);
  return true;
}

void Sim::SetViewEventThread(int thread) {
  MutexLock lock(m_);
  if (thread == kOnCaller || thread == kOnWorker) viewEventThread_ = thread;
}

int Sim::RaiseViewEvent(uint32_t view, int a, int b, int c, int d) {
  std::shared_ptr<View> v;
  uint32_t selection = 0;
  bool onCaller = false;
  {
    MutexLock lock(m_);
    v = table_.Get<View>(view, Family::kView);
    if (!v || !v->callback) return 0;
    selection = v->selection;
    onCaller = viewEventThread_ == kOnCaller;
    if (!onCaller) Queue([this, v, selection, a, b, c, d] { ViewEventTask(v, selection, a, b, c, d); });
  }
  if (onCaller) ViewEventTask(v, selection, a, b, c, d);
  return 1;
}

void Sim::UseVirtualClock(bool on) {
  MutexLock lock(m_);
  if (on && !virtualClock_) virtualClock_ = new platform::VirtualClock(0);
  platform::SetClock(on ? virtualClock_ : nullptr);
  useVirtual_ = on;
  nextFrameMs_ = platform::NowMs() + kFrameIntervalMs;
  wake_.Set();
}

void Sim::AdvanceClock(uint32_t ms) {
  MutexLock lock(m_);
  if (!useVirtual_) return;
  virtualClock_->Advance(ms);
  idle_.Reset();
  if (!workerRunning_) idle_.Set();  // nothing will look at the clock
  wake_.Set();
}

int Sim::LiveHandles(int family) {
  MutexLock lock(m_);
  if (family == 0) return table_.LiveAll();
  if (family < 1 || family > kFamilyCount) return -1;
  return table_.Live(static_cast<Family>(family));
}

int Sim::LiveStrings() {
  MutexLock lock(m_);
  return static_cast<int>(strings_.size());
}

int Sim::PropertyPagesShown() {
  MutexLock lock(m_);
  return pagesShown_;
}

void* Sim::LastPropertyPageOwner() {
  MutexLock lock(m_);
  return lastPageOwner_;
}

}  // namespace quivo
