// The stand-in's core: the one instance, handed-out strings and release, and the test
// control that spans every part (reset, faults, the clock, live counts).
#include "sim.h"

#include "idcard.h"
#include "ocr.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace quivo {
namespace {

using platform::MutexLock;

// The SDK calls a test can make fail.
constexpr const char* kFaultPoints[] = {
    "QuivoGlobal_CreateDevice",    "QuivoGlobal_CreateView",      "QuivoGlobal_CreateThumbnail",
    "QuivoGlobal_CreatVideoCap",   "QuivoGlobal_CreateImage",     "QuivoGlobal_CreateRect",
    "QuivoDevice_GetFriendlyName", "QuivoDevice_CreateVideo",     "QuivoVideo_CreateImage",
    "QuivoView_SelectVideo",       "QuivoImage_Save",             "QuivoImage_Resize",
    // OCR and the ID-card reader
    "QuivoGlobal_DiscernOcr",      "QuivoGlobal_WaitOcrDiscern",  "QuivoGlobal_SaveOcr",
    "QuivoGlobal_CreateImageList", "QuivoGlobal_CreateImageFromFile", "QuivoImageList_Add",
    "QuivoGlobal_DiscernOcrList",  "QuivoGlobal_ReadIdCard",      "QuivoGlobal_GetIdCardData",
    "QuivoGlobal_GetIdCardImage",  "QuivoGlobal_GetIdCardFingerprint",
    "QuivoGlobal_VideoCapPreCap",  "QuivoGlobal_VideoCapAddVideoSrc", "QuivoGlobal_VideoCapStart",
};

}  // namespace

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

// ---- release ---------------------------------------------------------------------------------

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

// ---- test control -----------------------------------------------------------------------------

void Sim::Reset() {
  Ocr::Instance().Reset();  // its thread first: it reports to the host and reads images
  IdCardReader::Instance().Reset();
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
  {
    // After the recorders above finished their files.
    MutexLock lock(m_);
    recorded_.clear();
    audioDevices_ = 0;
  }
  log_.Clear();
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
