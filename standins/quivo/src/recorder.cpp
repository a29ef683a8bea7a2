// The stand-in's video recorders: a file opened in the container its extension names, the frames
// of one video written at the recorder's rate of the library's clock, and the file finished when
// the recorder stops, is destroyed or loses its video.
#include <algorithm>
#include <climits>
#include <filesystem>

#include "frames.h"
#include "platform/paths.h"
#include "sim.h"

namespace quivo {

using platform::MutexLock;

namespace {

// The rates a recorder takes, frames per second.
constexpr int kMaxFramesPerSecond = 60;

std::wstring ExtensionOf(const std::wstring& path) {
  const size_t dot = path.find_last_of(L'.');
  const size_t slash = path.find_last_of(L"\\/");
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return std::wstring();
  return path.substr(dot + 1);
}

}  // namespace

void Recorder::Close() { Sim::Instance().CatchUpRecorder(*this, true); }

void Video::Close() {
  // A recorder of a video that goes finishes its file at once: what it holds stays playable.
  for (auto& weak : recorders)
    if (auto r = weak.lock()) Sim::Instance().CatchUpRecorder(*r, true);
}

uint32_t Sim::CreateRecorder() {
  if (TakeFault("QuivoGlobal_CreatVideoCap")) return 0;
  MutexLock lock(m_);
  return table_.Add(Family::kRecorder, std::make_shared<Recorder>());
}

int Sim::AudioDeviceCount() {
  MutexLock lock(m_);
  return audioDevices_;
}

void Sim::SetAudioDevices(int count) {
  MutexLock lock(m_);
  audioDevices_ = std::max(count, 0);
}

int Sim::PrepareRecorder(uint32_t recorder, const wchar_t* path, int audio, int framesPerSecond, int width,
                         int height) {
  if (TakeFault("QuivoGlobal_VideoCapPreCap")) return 0;
  std::shared_ptr<Recorder> r;
  {
    MutexLock lock(m_);
    r = table_.Get<Recorder>(recorder, Family::kRecorder);
    // No sound is recorded, but the device named must be one there is (-1: none).
    if (!r || !path || audio < -1 || audio >= audioDevices_) return 0;
  }
  const VideoContainer container = ContainerOfExtension(ExtensionOf(path));
  if (container == VideoContainer::kNone || framesPerSecond < 1 || framesPerSecond > kMaxFramesPerSecond) return 0;
  MutexLock fileLock(r->fileLock);
  {
    MutexLock lock(m_);
    if (r->file || r->recording) return 0;  // prepared once
  }
  auto file = RecorderFile::Open(platform::ToNativePath(path), container, width, height, framesPerSecond);
  if (!file) return 0;
  r->file = std::move(file);
  MutexLock lock(m_);
  r->path = path;
  r->width = width;
  r->height = height;
  r->framesPerSecond = framesPerSecond;
  RecordedFile& noted = recorded_[r->path];
  noted = RecordedFile{container, width, height, framesPerSecond, 0, false};
  return 1;
}

int Sim::AddRecorderSource(uint32_t recorder, uint32_t video) {
  if (TakeFault("QuivoGlobal_VideoCapAddVideoSrc")) return 0;
  MutexLock lock(m_);
  auto r = table_.Get<Recorder>(recorder, Family::kRecorder);
  auto v = table_.Get<Video>(video, Family::kVideo);
  if (!r || !v || r->recording) return 0;
  r->source = v;
  v->recorders.push_back(r);
  return 1;
}

int Sim::StartRecorder(uint32_t recorder) {
  if (TakeFault("QuivoGlobal_VideoCapStart")) return 0;
  std::shared_ptr<Recorder> r;
  {
    MutexLock lock(m_);
    r = table_.Get<Recorder>(recorder, Family::kRecorder);
    if (!r) return 0;
  }
  MutexLock fileLock(r->fileLock);
  MutexLock lock(m_);
  if (!r->file || !r->source || r->source->closed || r->recording) return 0;
  r->recording = true;
  r->startMs = platform::NowMs();
  r->claimed = 0;
  EnsureWorker();
  wake_.Set();
  return 1;
}

int Sim::StopRecorder(uint32_t recorder) {
  std::shared_ptr<Recorder> r;
  {
    MutexLock lock(m_);
    r = table_.Get<Recorder>(recorder, Family::kRecorder);
  }
  if (!r) return 0;
  CatchUpRecorder(*r, true);
  return 1;
}

void Sim::CatchUpRecorder(Recorder& r, bool finish) {
  MutexLock fileLock(r.fileLock);
  std::vector<uint64_t> elapsed;  // of the video, one per frame to write
  int width = 0, height = 0, page = 0;
  Processing processing;
  {
    MutexLock lock(m_);
    if (r.recording && r.file && r.source) {
      const Video& v = *r.source;
      const uint64_t now = platform::NowMs();
      for (; r.DueMs(r.claimed) < now; ++r.claimed) elapsed.push_back(v.ElapsedMs(r.DueMs(r.claimed)));
      if (!elapsed.empty()) {
        width = v.width;
        height = v.height;
        page = v.camera->page;
        processing = PicturesOf(v);
      }
    }
    // A video already gone ends the recording here too, whoever comes first.
    if (r.source && r.source->closed) finish = true;
    if (finish) {
      r.recording = false;
      r.source.reset();
    }
  }
  if (!r.file) return;
  try {
    for (uint64_t e : elapsed) {
      Picture picture;
      if (!PictureOfFrame(RenderPage(width, height, e, page), picture) || !ApplyProcessing(processing, picture) ||
          !r.file->WriteFrame(picture))
        break;  // the file keeps what it has; it is still finished below
    }
  } catch (const std::bad_alloc&) {
  }
  if (finish) r.file->Finish();
  {
    MutexLock lock(m_);
    NoteRecorded(r);
  }
  if (finish) r.file.reset();
}

void Sim::NoteRecorded(const Recorder& r) {
  auto it = recorded_.find(r.path);
  if (it == recorded_.end() || !r.file) return;
  it->second.frames = r.file->Frames();
  it->second.complete = r.file->Finished();
}

void Sim::RecordDueFrames() {
  std::vector<std::shared_ptr<Recorder>> due;
  {
    MutexLock lock(m_);
    const uint64_t now = platform::NowMs();
    for (auto& r : table_.All<Recorder>(Family::kRecorder))
      if (r->recording && r->DueMs(r->claimed) < now) due.push_back(std::move(r));
  }
  for (auto& r : due) CatchUpRecorder(*r, false);
}

uint64_t Sim::NextRecordingFrameMs() {
  uint64_t next = UINT64_MAX;
  for (const auto& r : table_.All<Recorder>(Family::kRecorder))
    if (r->recording) next = std::min(next, r->DueMs(r->claimed));
  return next;
}

std::optional<RecordedFile> Sim::Recorded(const std::wstring& path) {
  MutexLock lock(m_);
  auto it = recorded_.find(path);
  if (it == recorded_.end()) return std::nullopt;
  return it->second;
}

}  // namespace quivo
