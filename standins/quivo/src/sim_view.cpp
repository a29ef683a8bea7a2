// The stand-in's live views and thumbnail strips: the video a view shows, its first frame and view
// events, the text over it, and the strip's menu items and language.
#include "sim.h"

#include <algorithm>
#include <utility>

#include "frames.h"
#include "platform/bstr.h"

namespace quivo {
namespace {

using platform::MutexLock;

}  // namespace

// Nothing is released in the table, because SelectVideo holds the video by shared_ptr and takes no
// counted reference on its handle. Tasks already queued keep the view alive through their own
// pointer, and closed makes ViewEventTask drop them.
void View::Unlink(HandleTable&) {
  closed = true;
  video.reset();
  videoHandle = 0;
  callback = nullptr;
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
  // The window is already open by now, so a full table means closing it here. The drag handler is
  // set only after this, since it needs the handle. It captures that number rather than the view,
  // so a drag after the handle is gone finds nothing in MarkView and the window does not keep its
  // own view alive.
  if (!handle) {
    v->Close();
    return 0;
  }
  // A drag over the picture marks a frame, as the test hook does.
  v->window.SetDragHandler([this, handle](const platform::FrameRect& r) { MarkView(handle, {r.x, r.y, r.width, r.height}); });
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

// Binds a video to the view, or unbinds with handle 0, which raises no event. An unknown nonzero
// handle fails before anything changes, so the former video stays. Each successful call raises the
// selection number, which makes first frames and events still queued for the former selection
// void.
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
    // Read before the video is set, or this view would count itself as already showing.
    const bool wasShowing = AnyViewShowing();
    v->video = shown;
    v->videoHandle = shown ? video : 0;
    v->callback = callback;
    v->user = user;
    selection = ++v->selection;
    v->selectedAtMs = platform::NowMs();
    if (!shown) return 1;
    // The frame grid starts anew only when no view was showing. Otherwise the new view joins the
    // running grid, so the other views keep their pace.
    if (!wasShowing) nextFrameMs_ = platform::NowMs() + kFrameIntervalMs;
    EnsureWorker();  // it makes the frames from now on
    onCaller = viewEventThread_ == kOnCaller;
    if (!onCaller) Queue([this, v, selection] { ShowFirstFrame(v, selection); });
  }
  // Called after the block has released m_, which ShowFirstFrame takes itself, and which must not
  // be held while the application's callback runs.
  if (onCaller) ShowFirstFrame(v, selection);
  return 1;
}

// The job is gathered under m_ but rendered without it. The picture is presented before the event,
// so the callback finds it in place. ViewEventTask checks the selection again, as it may have
// changed during rendering.
void Sim::ShowFirstFrame(const std::shared_ptr<View>& view, uint32_t selection) {
  FrameJob job;
  {
    MutexLock lock(m_);
    if (view->selection != selection || !view->Showing()) return;
    job = FrameJobOf(view, platform::NowMs());
  }
  view->window.Present(job.Render());
  ViewEventTask(view, selection, 1, 0, 0, 0);
}

// Callback and user are copied together under m_, so they belong to the same selection, and the
// call is made unlocked so that the callback may call the library.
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

int Sim::SetText(uint32_t view, QuivoBstr text, uint32_t color) {
  std::optional<std::wstring> copy;
  if (text) copy.emplace(text, platform::BstrLength(text));
  platform::FreeBstr(text);  // the library's from the call on, whatever happens next
  MutexLock lock(m_);
  auto v = table_.Get<View>(view, Family::kView);
  if (!v) return 0;
  // The overlay gets a copy of the text, as the original is moved into the view below. Null text
  // gives an empty overlay.
  v->window.SetOverlay(copy.value_or(std::wstring()), color);
  // Text set while the video is still opening counts as wait text, tied to this selection, and
  // RenderDueFrames removes it once kOpeningMs has passed. Later text gets 0 and stays.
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

int Sim::SetViewState(uint32_t view, int state) {
  if (state != 1 && state != 2) return 0;
  MutexLock lock(m_);
  auto v = table_.Get<View>(view, Family::kView);
  if (!v) return 0;
  v->state = state;  // a marked frame stays until it is dropped
  return 1;
}

// Call with m_ held. The bounds are those of the processed preview, so a quarter turn swaps them.
// In a 640 by 480 picture, a rect at -10, 20 sized 50 by 500 becomes 0, 20 sized 40 by 460. On
// false, out is left untouched.
bool Sim::MarkWithin(const View& view, PixelRect rect, PixelRect& out) {
  if (view.state != 2 || !view.Showing()) return false;
  int pw = 0, ph = 0, w = 0, h = 0;
  PreviewSize(view.video->width, view.video->height, pw, ph);
  ProcessedSize(PicturesOf(*view.video), pw, ph, w, h);
  // A frame reaching outside the picture is cut to it; one with nothing inside marks nothing.
  const int64_t x0 = std::max<int64_t>(rect.x, 0), y0 = std::max<int64_t>(rect.y, 0);
  // Widened before adding, so a large x plus width cannot overflow int.
  const int64_t x1 = std::min<int64_t>(static_cast<int64_t>(rect.x) + rect.width, w);
  const int64_t y1 = std::min<int64_t>(static_cast<int64_t>(rect.y) + rect.height, h);
  if (rect.width < 1 || rect.height < 1 || x0 >= x1 || y0 >= y1) return false;
  out = {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
  return true;
}

// Handle 0 drops the mark in either state. A rect that fails leaves the former mark, unlike a
// failed drag in MarkView. The mark is a copy of the clipped values, in the pixels of the view's
// frames, which CreateStill scales to the still.
int Sim::SetSelectedRect(uint32_t view, uint32_t rect) {
  MutexLock lock(m_);
  auto v = table_.Get<View>(view, Family::kView);
  if (!v) return 0;
  if (!rect) {
    v->mark.reset();
    return 1;
  }
  auto r = table_.Get<Rect>(rect, Family::kRect);
  PixelRect inside{};
  if (!r || !MarkWithin(*v, r->rect, inside)) return 0;
  v->mark = inside;
  return 1;
}

int Sim::MarkView(uint32_t view, PixelRect rect) {
  MutexLock lock(m_);
  auto v = table_.Get<View>(view, Family::kView);
  if (!v) return 0;
  PixelRect inside{};
  if (!MarkWithin(*v, rect, inside)) {
    if (v->state == 2) v->mark.reset();  // a drag without area selects nothing
    return 0;
  }
  v->mark = inside;
  return 1;
}

// The view's pointer can outlive the video's handle, so closed is checked to avoid returning a
// dead one. No reference is added for the caller, unlike VideoDevice.
uint32_t Sim::ViewVideo(uint32_t view) {
  MutexLock lock(m_);
  auto v = table_.Get<View>(view, Family::kView);
  return v && v->video && !v->video->closed ? v->videoHandle : 0;
}

// An unknown view and a view without text both give nullopt, but color is written only when the
// view exists.
std::optional<std::wstring> Sim::ViewText(uint32_t view, uint32_t* color) {
  MutexLock lock(m_);
  auto v = table_.Get<View>(view, Family::kView);
  if (!v) return std::nullopt;
  if (color) *color = v->textColor;
  return v->text;
}

void Sim::SetViewEventThread(int thread) {
  MutexLock lock(m_);
  if (thread == kOnCaller || thread == kOnWorker) viewEventThread_ = thread;
}

// Needs a callback but no video. On the worker, 1 means only that the event was queued: a new
// selection or a closed view before its turn still drops it.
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


}  // namespace quivo
