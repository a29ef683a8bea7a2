// The stand-in's videos and their frames: videos made from devices, smoothing, motion detection,
// and the worker thread that runs queued callbacks and paints the frames of every showing view.
#include "sim.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <utility>

#include "frames.h"

namespace quivo {
namespace {

using platform::MutexLock;

constexpr uint32_t kIdleWaitMs = 60000;
// Focus within this of the sharp position shows sharp; each step further blurs by a pixel more.
constexpr int64_t kDepthOfField = 150;
constexpr int64_t kDefocusStep = 40;

}  // namespace

void Video::Unlink(HandleTable& table) {
  closed = true;
  motionCallback = nullptr;
  ++motionTurn;
  table.Release(device, Family::kDevice);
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
  int w = 0, h = 0;
  ProcessedSize(v->processing, v->width, v->height, w, h);  // a quarter turn swaps the sides
  return height ? h : w;
}

int Sim::ChangeProcessing(uint32_t video, void (*change)(Processing&)) {
  MutexLock lock(m_);
  auto v = table_.Get<Video>(video, Family::kVideo);
  if (!v) return 0;
  change(v->processing);
  return 1;
}

Processing Sim::PicturesOf(const Video& video) {
  Processing p = video.processing;
  p.smooth = video.smooth >= 0;
  const Camera& c = *video.camera;
  // Brightness and exposure move every channel from the camera's defaults; an exposure step
  // doubles the light, which the picture shows as a shift of 16.
  const Property& brightness = c.procAmp[kProcAmpBrightness];
  const Property& exposure = c.cameraControl[kCameraControlExposure];
  if (brightness.present) p.lightness += brightness.current - brightness.defaultValue;
  if (exposure.present) p.lightness += (exposure.current - exposure.defaultValue) * 16;
  // Focus blurs once it lies further from the sharp position (where automatic focus settles)
  // than the camera's depth of field.
  const Property& focus = c.cameraControl[kCameraControlFocus];
  if (focus.present && focus.min < focus.max) {
    const int64_t off = std::abs(static_cast<int64_t>(focus.current) - focus.autoValue);
    p.defocus = static_cast<int>(std::min<int64_t>(std::max<int64_t>(0, off - kDepthOfField) / kDefocusStep, 32));
  }
  if (video.textLine) p.stamps.push_back(StampOf(*video.textLine, video.textLine->text));
  if (video.dateLine) p.stamps.push_back(StampOf(*video.dateLine, DateText(platform::LocalTimeNow())));
  return p;
}

int Sim::SetSmooth(uint32_t video, int level) {
  MutexLock lock(m_);
  auto v = table_.Get<Video>(video, Family::kVideo);
  if (!v) return 0;
  v->smooth = level < 0 ? -1 : level;
  return 1;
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
      if (tasks_.empty() && wait != 0) {
        // A recording's next frame may be due before the next view frame.
        const uint64_t due = NextRecordingFrameMs();
        const uint64_t now = platform::NowMs();
        if (due != UINT64_MAX && now > due)
          wait = 0;
        else if (due != UINT64_MAX && !useVirtual_)
          wait = static_cast<uint32_t>(std::min<uint64_t>(wait, due + 1 - now));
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
    RecordDueFrames();
  }
  workerId_ = std::thread::id();
}

void Sim::RenderDueFrames() {
  std::vector<FrameJob> jobs;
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
      jobs.push_back(FrameJobOf(v, now));
    }
  }
  for (const FrameJob& j : jobs) j.view->window.Present(j.Render());
}

FrameJob Sim::FrameJobOf(const std::shared_ptr<View>& view, uint64_t now) {
  const Video& video = *view->video;
  FrameJob j;
  j.view = view;
  j.width = video.width;
  j.height = video.height;
  j.elapsed = video.ElapsedMs(now);
  j.page = video.camera->page;
  j.processing = PicturesOf(video);
  j.mark = view->mark;
  return j;
}

platform::RgbFrame FrameJob::Render() const {
  return ProcessedFrame(RenderPreview(width, height, elapsed, page), processing, mark ? &*mark : nullptr);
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


}  // namespace quivo

// ---- watermark lines --------------------------------------------------------------------------

namespace quivo {

std::wstring DateText(const platform::LocalTime& t) {
  wchar_t buffer[32];
  std::swprintf(buffer, 32, L"%04d/%02d/%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return buffer;
}

TextStamp StampOf(const Overlay& o, const std::wstring& text) {
  TextStamp s;
  s.mask = platform::RasterizeText({o.font.height, o.font.italic != 0, o.font.underline != 0, o.font.strikeOut != 0,
                                    o.font.face},
                                   text);
  s.x = o.x;
  s.y = o.y;
  s.r = static_cast<uint8_t>(o.color & 0xFF);
  s.g = static_cast<uint8_t>((o.color >> 8) & 0xFF);
  s.b = static_cast<uint8_t>((o.color >> 16) & 0xFF);
  return s;
}

// The tallest typeface drawn: no picture of the library is taller.
constexpr int kMaxTypefaceHeight = 4096;

uint32_t Sim::CreateTypeface(const TypefaceValues& values) {
  const int64_t h = values.height < 0 ? -int64_t{values.height} : values.height;
  if (h == 0 || h > kMaxTypefaceHeight) return 0;
  auto t = std::make_shared<Typeface>();
  t->values = values;
  if (t->values.face.size() > 31) t->values.face.resize(31);
  MutexLock lock(m_);
  return table_.Add(Family::kTypeface, std::move(t));
}

int Sim::SetOverlay(uint32_t video, int line, uint32_t font, int x, int y, const wchar_t* text, uint32_t color) {
  MutexLock lock(m_);
  auto v = table_.Get<Video>(video, Family::kVideo);
  if (!v) return 0;
  std::optional<Overlay>& target = line == 0 ? v->textLine : v->dateLine;
  auto t = table_.Get<Typeface>(font, Family::kTypeface);
  if (!t) {
    target.reset();
    return 0;
  }
  Overlay o;
  o.font = t->values;
  o.x = x;
  o.y = y;
  o.color = color & 0x00FFFFFFu;
  if (text) o.text = text;
  target = std::move(o);
  return 1;
}

int Sim::RemoveOverlay(uint32_t video, int line) {
  MutexLock lock(m_);
  auto v = table_.Get<Video>(video, Family::kVideo);
  if (!v) return 0;
  (line == 0 ? v->textLine : v->dateLine).reset();
  return 1;
}

}  // namespace quivo
