/*
 * Resolves image and list handles to pages through Sim, gives each page its text and keeps the
 * last finished result for Save. A single image goes through Discern, which only stores it, and
 * Wait, which recognises it; a list runs in ListMain on its own thread and reports by callback.
 * Ocr's m_ guards the state both share, while wake_ and idle_ pace the list thread for tests.
 * Calls into Sim, callbacks and joins are made without holding Ocr's m_.
 */
#include "ocr.h"

#include <new>
#include <utility>

#include "call_log.h"
#include "image_file.h"
#include "platform/paths.h"
#include "sim.h"

namespace quivo {

using platform::MutexLock;

// ---- image lists and image files ----------------------------------------------------------------

void ImageList::Unlink(HandleTable& table) {
  // The list holds its images: they go with it.
  for (uint32_t image : images) table.Release(image, Family::kImage);
  images.clear();
}

uint32_t Sim::CreateImageList() {
  if (TakeFault("QuivoGlobal_CreateImageList")) return 0;
  MutexLock lock(m_);
  return table_.Add(Family::kImageList, std::make_shared<ImageList>());
}

uint32_t Sim::LoadImageFile(const wchar_t* path) {
  if (TakeFault("QuivoGlobal_CreateImageFromFile") || !path) return 0;
  Picture picture;
  if (!LoadPictureFile(platform::ToNativePath(path), picture)) return 0;
  // The resolution is left unknown (0 x 0); none is read from the file.
  return AddImage(std::move(picture), Dpi{});
}

int Sim::AddToImageList(uint32_t list, uint32_t image) {
  if (TakeFault("QuivoImageList_Add")) return 0;
  MutexLock lock(m_);
  auto l = table_.Get<ImageList>(list, Family::kImageList);
  if (!l || !table_.Get<Image>(image, Family::kImage)) return 0;
  // An image is held once: a second add of it, to this list or another, is refused.
  for (const auto& other : table_.All<ImageList>(Family::kImageList))
    for (uint32_t held : other->images)
      if (held == image) return 0;
  l->images.push_back(image);
  return 1;
}

// Collects the pages under Sim's lock, so recognition needs no handle lookups later. One handle
// that is gone fails the whole call.
bool Sim::OcrPagesOf(uint32_t handle, Family family, std::vector<OcrPage>& pages, std::vector<bool>& stills) {
  MutexLock lock(m_);
  std::vector<uint32_t> images;
  if (family == Family::kImageList) {
    auto l = table_.Get<ImageList>(handle, Family::kImageList);
    if (!l) return false;
    images = l->images;
  } else {
    images.push_back(handle);
  }
  pages.clear();
  stills.clear();
  for (uint32_t h : images) {
    auto i = table_.Get<Image>(h, Family::kImage);
    if (!i) return false;
    pages.push_back({i->picture, i->dpi, i->pageText ? *i->pageText : std::wstring()});
    // Whether the image has page text decides, not whether that text is empty: a still of a blank
    // page takes no scripted text.
    stills.push_back(i->pageText.has_value());
  }
  return true;
}

int Sim::StopOcrDiscern() { return Ocr::Instance().Stop(); }

// ---- recognition --------------------------------------------------------------------------------

Ocr& Ocr::Instance() {
  static Ocr* ocr = new Ocr;  // never destroyed, like the library's state
  return *ocr;
}

// Scripted texts are used up in order, one for each page that is no still. With none left the text
// is empty, and the recognition still succeeds.
void Ocr::Recognise(OcrPage& page, bool isStill) {
  if (isStill) return;
  if (script_.empty()) {
    page.text.clear();
    return;
  }
  page.text = std::move(script_.front());
  script_.pop_front();
}

int Ocr::Discern(uint32_t image) {
  if (Sim::Instance().TakeFault("QuivoGlobal_DiscernOcr")) return 0;
  std::vector<OcrPage> pages;
  std::vector<bool> stills;
  if (!Sim::Instance().OcrPagesOf(image, Family::kImage, pages, stills)) return 0;
  MutexLock lock(m_);
  if (listRunning_) return 0;  // one recognition at a time
  // An image still waiting from an earlier Discern is replaced.
  pending_ = std::move(pages);
  pendingStill_ = std::move(stills);
  return 1;
}

int Ocr::Wait() {
  const bool fail = Sim::Instance().TakeFault("QuivoGlobal_WaitOcrDiscern");
  MutexLock lock(m_);
  if (pending_.empty()) return 0;
  // The image is taken out before the fault is looked at, so a failed Wait uses it up and a second
  // Wait returns 0.
  std::vector<OcrPage> pages = std::move(pending_);
  pending_.clear();
  if (fail) return 0;  // the recognition failed: the last result stays
  Recognise(pages[0], pendingStill_[0]);
  result_ = std::move(pages);
  hasResult_ = true;
  return 1;
}

int Ocr::Save(const wchar_t* path) {
  if (Sim::Instance().TakeFault("QuivoGlobal_SaveOcr") || !path) return 0;
  std::vector<OcrPage> pages;
  {
    MutexLock lock(m_);
    if (!hasResult_) return 0;
    // Copied so that encoding and writing run without the lock.
    pages = result_;
  }
  std::vector<uint8_t> bytes;
  if (!WriteOcrPdf(pages, bytes)) return 0;
  return WriteWholeFile(platform::ToNativePath(path), bytes) ? 1 : 0;
}

int Ocr::DiscernList(uint32_t list, QuivoOcrListCallback callback, void* user) {
  if (Sim::Instance().TakeFault("QuivoGlobal_DiscernOcrList") || !callback) return 0;
  std::vector<OcrPage> pages;
  std::vector<bool> stills;
  if (!Sim::Instance().OcrPagesOf(list, Family::kImageList, pages, stills) || pages.empty()) return 0;
  {
    MutexLock lock(m_);
    if (listRunning_ || !pending_.empty()) return 0;
  }
  // Joined before m_ is taken, since a thread on its way out needs m_ to finish.
  thread_.Join();  // the thread of an earlier list, done by now
  MutexLock lock(m_);
  cancel_ = false;
  listRunning_ = true;
  // Both events are reset before the thread starts, so WaitIdle cannot return on the idle state of
  // an earlier list.
  idle_.Reset();
  wake_.Reset();
  if (!thread_.Start([this, pages = std::move(pages), stills = std::move(stills), callback, user]() mutable {
        ListMain(std::move(pages), std::move(stills), callback, user);
      })) {
    listRunning_ = false;
    idle_.Set();
    return 0;
  }
  return 1;
}

void Ocr::ListMain(std::vector<OcrPage> pages, std::vector<bool> stills, QuivoOcrListCallback callback, void* user) {
  {
    MutexLock lock(m_);
    threadId_ = platform::CurrentThreadId();
  }
  // Each report is started only while the recognition has not been stopped; the stop waits for
  // this thread, so none runs after it.
  auto report = [&](int status) {
    {
      MutexLock lock(m_);
      if (cancel_) return false;
    }
    Sim::Instance().Log().Note(CallText("-> OcrListEvent", 1, status));
    callback(1, status, user);
    return true;
  };
  // Reports carry 1 after each image, then 0 at the end or -1 on failure. Three images give 1, 1,
  // 1, 0; with failAt_ = 1 they give 1, -1.
  int status = 0;
  for (size_t i = 0; i < pages.size(); ++i) {
    for (;;) {
      MutexLock lock(m_);
      if (cancel_ || !manual_ || steps_ > 0) {
        if (manual_ && steps_ > 0) --steps_;
        break;
      }
      // wake_ is reset while m_ is still held: a Step or cancel that comes later sets it again, so
      // no wake-up is lost. m_ is released by hand for the wait and taken back because the
      // MutexLock releases it at the end of its scope.
      idle_.Set();
      wake_.Reset();
      m_.Unlock();
      wake_.Wait(platform::kWaitForever);
      m_.Lock();
    }
    bool fail = false;
    {
      MutexLock lock(m_);
      if (cancel_) break;
      fail = failAt_ == static_cast<int>(i);
      // The failure fires once, for the image with that index counted from 0.
      if (fail) failAt_ = -1;
      else Recognise(pages[i], stills[i]);
    }
    if (fail) {
      status = -1;
      break;
    }
    if (!report(1)) break;
  }
  {
    MutexLock lock(m_);
    // Stored before the final report, so the callback can already save the result. A stopped or
    // failed list leaves the earlier result in place.
    if (!cancel_ && status == 0) {
      result_ = std::move(pages);
      hasResult_ = true;
    }
  }
  report(status);
  MutexLock lock(m_);
  // Cleared only after the final report, so a recognition begun from inside a callback is refused.
  listRunning_ = false;
  threadId_ = 0;
  idle_.Set();
}

bool Ocr::EndList() {
  bool ran = false;
  bool onThread = false;
  {
    MutexLock lock(m_);
    ran = listRunning_;
    cancel_ = true;
    onThread = threadId_ != 0 && threadId_ == platform::CurrentThreadId();
  }
  wake_.Set();
  // Called from a callback, a join would make the thread wait for itself; there the cancel flag
  // alone ends the list. m_ is free here because the thread needs it to finish.
  if (!onThread) thread_.Join();  // a report running now ends first
  return ran;
}

int Ocr::Stop() {
  bool single = false;
  {
    MutexLock lock(m_);
    single = !pending_.empty();
    pending_.clear();
  }
  const bool list = EndList();
  return single || list ? 1 : 0;
}

// ---- test control -------------------------------------------------------------------------------

void Ocr::Reset() {
  EndList();
  MutexLock lock(m_);
  script_.clear();
  pending_.clear();
  result_.clear();
  hasResult_ = false;
  manual_ = false;
  steps_ = 0;
  failAt_ = -1;
  cancel_ = false;
}

void Ocr::ScriptText(const wchar_t* text) {
  MutexLock lock(m_);
  script_.push_back(text ? text : L"");
}

void Ocr::SetManualPace(bool manual) {
  {
    MutexLock lock(m_);
    manual_ = manual;
    steps_ = 0;
  }
  // Wakes a paused thread so that it sees the new pace; when manual is off it runs on without
  // steps.
  wake_.Set();
}

void Ocr::Step(int images) {
  {
    MutexLock lock(m_);
    if (images > 0) steps_ += images;
    // Makes a following WaitIdle wait until the steps are used up. With three images, Step(2) lets
    // two through and idle_ is set at the third. With no list running it is set again at once.
    idle_.Reset();
    if (!listRunning_) idle_.Set();
  }
  wake_.Set();
}

void Ocr::FailListAt(int image) {
  MutexLock lock(m_);
  failAt_ = image;
}

bool Ocr::WaitIdle() {
  constexpr uint32_t kIdleWaitMs = 60000;
  return idle_.Wait(kIdleWaitMs);
}

bool Ocr::Running() {
  MutexLock lock(m_);
  return listRunning_;
}

}  // namespace quivo
