// The state of the camera SDK stand-in: cameras, enumeration, the objects behind the handles, the
// worker thread that raises callbacks and makes frames, and what tests script and look at.  One
// instance per process, never destroyed (a thread is never joined while the library unloads).
// Every public method may be called from any thread; callbacks are raised with no lock held.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "QuivoDll.h"
#include "call_log.h"
#include "camera.h"
#include "handle_table.h"
#include "image.h"
#include "image_file.h"
#include "processing.h"
#include "recorder_file.h"
#include "platform/clock.h"
#include "platform/local_time.h"
#include "platform/pixel_window.h"
#include "platform/sync.h"
#include "platform/thread.h"

namespace quivo {

constexpr uint32_t kFrameIntervalMs = 100;
// Where an event is raised (QUIVOSIM_ON_CALLER, QUIVOSIM_ON_WORKER).
constexpr int kOnCaller = 0;
constexpr int kOnWorker = 1;
// How long a video takes to open: a text given meanwhile shows until then.
constexpr uint64_t kOpeningMs = 1000;

struct Recorder;

struct Device : Object {
  std::shared_ptr<Camera> camera;
};

// The values of a typeface, as a watermark line keeps its own copy.
struct TypefaceValues {
  int height = 0, width = 0, escapement = 0, orientation = 0, weight = 0, italic = 0, underline = 0, strikeOut = 0;
  std::wstring face;  // at most 31 characters
};
struct Typeface : Object {
  TypefaceValues values;
};
struct Overlay {
  TypefaceValues font;
  int x = 0, y = 0;
  uint32_t color = 0;
  std::wstring text;
};

// The date line's text for a moment, as "2019/02/23 10:46:58".
std::wstring DateText(const platform::LocalTime& t);
// A line drawn for the pictures of a video.
TextStamp StampOf(const Overlay& o, const std::wstring& text);

struct Video : Object {
  std::shared_ptr<Camera> camera;
  uint32_t device = 0;  // the device handle it was made from; it holds one reference
  int width = 0;
  int height = 0;
  int subtype = 0;
  uint64_t startMs = 0;
  int smooth = -1;
  std::optional<Overlay> textLine, dateLine;  // the watermark
  Processing processing;  // the SDK's part; smoothing follows smooth
  bool closed = false;
  QuivoMotionCallback motionCallback = nullptr;  // null: motion detection off
  void* motionUser = nullptr;
  uint32_t motionTurn = 0;  // counts enables and disables, so a late event of an older one is dropped
  uint64_t ElapsedMs(uint64_t now) const { return now >= startMs ? now - startMs : 0; }
  std::vector<std::weak_ptr<Recorder>> recorders;  // that were given this video
  void Unlink(HandleTable& table) override;
  void Close() override;  // finishes the files of its recorders
};

struct View : Object {
  void* host = nullptr;
  platform::PixelWindow window;
  std::shared_ptr<Video> video;
  uint32_t videoHandle = 0;
  uint32_t selection = 0;  // counts selections, so a late first frame of an old one is dropped
  QuivoViewEventCallback callback = nullptr;
  void* user = nullptr;
  std::optional<std::wstring> text;
  uint32_t textColor = 0;
  // A text given while a video opens is shown only for as long as it opens.
  uint64_t selectedAtMs = 0;
  uint32_t waitTextSelection = 0;
  int captureEffects = 0;
  int state = 1;  // 1 plain; 2 a frame can be marked
  // The marked frame, in the coordinates of the frames the view shows; stills are cut to it.
  std::optional<PixelRect> mark;
  bool closed = false;
  // A running video of an attached camera is selected.
  bool Showing() const { return !closed && video && !video->closed && video->camera->attached; }
  void Unlink(HandleTable&) override;
  void Close() override { window.Close(); }
};

// What a view's next frame is made of: taken under the lock, drawn outside it.
struct FrameJob {
  std::shared_ptr<View> view;
  int width = 0, height = 0;
  uint64_t elapsed = 0;
  int page = 0;
  Processing processing;
  std::optional<PixelRect> mark;
  platform::RgbFrame Render() const;
};

struct Thumbnail : Object {
  void* host = nullptr;
  platform::PixelWindow window;
  std::map<int, int> menuItems;
  int language = -1;
  std::vector<std::wstring> files;
  std::vector<std::shared_ptr<const platform::RgbFrame>> pictures;  // one per file; null: not known
  void Close() override { window.Close(); }
};

// The picture is shared with a save running outside the lock, so a change to it replaces it
// while it is shared (see Writable).
struct Image : Object {
  std::shared_ptr<Picture> picture;
  Dpi dpi;
  std::optional<std::wstring> pageText;  // a still's: the words its page shows, which OCR reads
  Picture& Writable();
};

struct Rect : Object {
  PixelRect rect{};
};

// What the library last wrote under a path.
struct SavedFile {
  ImageFormat format = ImageFormat::kJpg;
  int width = 0, height = 0, channels = 0;
  Dpi dpi;
  uint64_t bytes = 0;
  std::shared_ptr<const platform::RgbFrame> thumbnail;
};

// A recorder: prepared with a file, given a video, then recording it at its frame rate of the
// library's clock.  Lock order: a recorder's own lock before the library's.
struct Recorder : Object {
  // Under the library's lock.
  std::wstring path;
  int width = 0, height = 0, framesPerSecond = 0;
  std::shared_ptr<Video> source;
  bool recording = false;
  uint64_t startMs = 0;  // of the library's clock, when the recording started
  int64_t claimed = 0;   // frames handed out to be written so far
  // Frame k is due once the recording has run longer than k frame times.
  uint64_t DueMs(int64_t k) const { return startMs + static_cast<uint64_t>(k * 1000 / framesPerSecond); }
  // Under its own lock: the file, written by one thread at a time in frame order.
  platform::Mutex fileLock;
  std::unique_ptr<RecorderFile> file;
  // Destroying the recorder stops it: the file is finished on the releasing thread.
  void Close() override;
};

// What the library last recorded under a path.
struct RecordedFile {
  VideoContainer container = VideoContainer::kNone;
  int width = 0, height = 0, framesPerSecond = 0;
  int frames = 0;
  bool complete = false;  // the trailer was written
};

// An image list holds the images added to it and releases them with itself.
struct ImageList : Object {
  std::vector<uint32_t> images;
  void Unlink(HandleTable& table) override;
};
// A block of bytes handed to the host, such as a fingerprint record.
struct Memory : Object {
  std::vector<uint8_t> bytes;
};
struct OcrPage;

class Sim {
 public:
  static Sim& Instance();

  CallLog& Log() { return log_; }

  // ---- SDK ----
  int InitDevs(QuivoDeviceEventCallback callback, void* user);
  int DeinitDevs();
  uint32_t CreateDevice(int kind, int index);
  void DestroyString(wchar_t* text);
  uint32_t CreateView(void* host);
  uint32_t CreateThumbnail(void* host);
  int StopOcrDiscern();  // ocr.cpp
  uint32_t CreateRecorder();
  int AudioDeviceCount();
  int PrepareRecorder(uint32_t recorder, const wchar_t* path, int audio, int framesPerSecond, int width, int height);
  int AddRecorderSource(uint32_t recorder, uint32_t video);
  int StartRecorder(uint32_t recorder);
  int StopRecorder(uint32_t recorder);

  wchar_t* FriendlyName(uint32_t device);
  int CameraType(uint32_t device);
  int Subtypes(uint32_t device);
  int ResolutionCount(uint32_t device, int subtype);
  int ResolutionSide(uint32_t device, int subtype, int index, bool height);
  uint32_t CreateVideo(uint32_t device, int resolution, int subtype);
  int ShowProperty(uint32_t device, void* owner);
  int GetProperty(uint32_t device, PropertyGroup group, int property, int query);
  int SetProperty(uint32_t device, PropertyGroup group, int property, int value, int flag);

  uint32_t VideoDevice(uint32_t video);
  int VideoSide(uint32_t video, bool height);
  int SetSmooth(uint32_t video, int level);  // level < 0: off
  uint32_t CreateTypeface(const TypefaceValues& values);
  // Sets (font nonzero) or removes a watermark line: line 0 the text, 1 the date.
  int SetOverlay(uint32_t video, int line, uint32_t font, int x, int y, const wchar_t* text, uint32_t color);
  int RemoveOverlay(uint32_t video, int line);
  // change(processing) for a live video; 1, or 0 for a bad handle.
  int ChangeProcessing(uint32_t video, void (*change)(Processing&));
  int SetViewState(uint32_t view, int state);
  // Marks the rectangle of a rect handle on the view (0: drops the mark).
  int SetSelectedRect(uint32_t view, uint32_t rect);

  int SelectVideo(uint32_t view, uint32_t video, QuivoViewEventCallback callback, void* user);
  int SetText(uint32_t view, QuivoBstr text, uint32_t color);
  int SetMenuItem(uint32_t thumbnail, int item, int value);
  int SetLanguage(uint32_t thumbnail, int language);
  int AddThumbnail(uint32_t thumbnail, const wchar_t* path);
  int PlayCaptureEffect(uint32_t view);

  uint32_t CreateStill(uint32_t video, uint32_t view);
  uint32_t CreateBlankImage(int width, int height, int channels);
  uint32_t CreateRect(int x, int y, int width, int height);
  int ImageSide(uint32_t image, bool height);
  int ImageDpi(uint32_t image, bool y);
  int SetImageDpi(uint32_t image, bool y, int dpi);
  int ResizeImage(uint32_t image, int width, int height);
  int BlendImage(uint32_t dst, uint32_t dstRect, uint32_t src, uint32_t srcRect);
  int SaveImage(uint32_t image, const wchar_t* path);
  int DiscernBarcode(uint32_t image);
  int BarcodeCount();
  wchar_t* BarcodeText(int index);

  // OCR's images and the ID-card reader (ocr.cpp, idcard.cpp).
  uint32_t CreateImageList();
  uint32_t LoadImageFile(const wchar_t* path);
  int AddToImageList(uint32_t list, uint32_t image);
  // The pages of an image or of an image list's images, and which are stills; false for a bad handle.
  bool OcrPagesOf(uint32_t handle, Family family, std::vector<OcrPage>& pages, std::vector<bool>& stills);
  int ReadIdCard();
  wchar_t* IdCardText(int field);
  uint32_t IdCardPhoto(int kind);
  uint32_t IdCardFingerprint();

  int EnableMotion(uint32_t video, QuivoMotionCallback callback, void* user);
  int DisableMotion(uint32_t video);

  void Release(uint32_t handle, Family family);

  // ---- test control ----
  void Reset();
  void ClearCameras();
  int DefineCamera(int type, const wchar_t* name, int subtypes);
  int AddResolution(int camera, int subtype, int width, int height);
  int ScriptProperty(int camera, int group, int property, int min, int max, int current, int autoValue);
  int CameraProperty(int camera, int group, int property, int query);
  int AttachCamera(int camera, int thread);
  int RemoveCamera(int camera, int thread);
  int CameraCount();
  int CameraAt(int index);
  int FailNext(const char* function, int count);
  // True when a fault of the function was pending (and is now used up).
  bool TakeFault(const char* function);
  void SetViewEventThread(int thread);
  int RaiseViewEvent(uint32_t view, int a, int b, int c, int d);
  void UseVirtualClock(bool on);
  void AdvanceClock(uint32_t ms);
  bool WaitWorkerIdle();
  bool IsWorkerThread() const;
  int LiveHandles(int family);
  int LiveStrings();
  int PropertyPagesShown();
  void* LastPropertyPageOwner();
  int SetCameraDpi(int camera, int xdpi, int ydpi);
  int ChangePage(int camera);
  int RaiseMotion(uint32_t video, int thread);
  void ScriptBarcode(const wchar_t* text);
  // Marks a frame on a view in state 2, as a user's drag does; 1, or 0 when none can be marked.
  int MarkView(uint32_t view, PixelRect rect);
  std::optional<SavedFile> Saved(const std::wstring& path);
  void SetAudioDevices(int count);
  std::optional<RecordedFile> Recorded(const std::wstring& path);
  // Writes the frames of the recorder due by now and, with finish, ends its file.  Takes the
  // recorder's lock, then the library's.
  void CatchUpRecorder(Recorder& recorder, bool finish);

  // fn(object) under the lock, for a live handle of that family; missing otherwise.
  template <typename T, typename R, typename Fn>
  R With(uint32_t handle, Family family, R missing, Fn&& fn) {
    platform::MutexLock lock(m_);
    auto object = table_.Get<T>(handle, family);
    return object ? fn(*object) : missing;
  }
  // The view's video while it is still running, else 0.
  uint32_t ViewVideo(uint32_t view);
  std::optional<std::wstring> ViewText(uint32_t view, uint32_t* color);

 private:
  Sim();
  using Task = std::function<void()>;

  std::shared_ptr<Camera> FindCamera(int id);
  std::shared_ptr<Camera> DeviceCamera(uint32_t device);  // under m_
  int Hotplug(int camera, int thread, bool plugIn);
  void Plug(const std::shared_ptr<Camera>& camera);
  void Unplug(const std::shared_ptr<Camera>& camera);
  void RaiseDeviceEvent(QuivoDeviceEventCallback callback, int index, int event, void* user);
  void RaiseViewCallback(QuivoViewEventCallback callback, int a, int b, int c, int d, void* user);
  void MotionTask(const std::shared_ptr<Video>& video, uint32_t turn);
  wchar_t* HandOut(const std::wstring& text);  // under m_: a copy for DestroyString
  uint32_t AddImage(Picture&& picture, Dpi dpi);
  void ShowFirstFrame(const std::shared_ptr<View>& view, uint32_t selection);
  void ViewEventTask(const std::shared_ptr<View>& view, uint32_t selection, int a, int b, int c, int d);
  bool AnyViewShowing();  // under m_
  void Queue(Task task);  // under m_
  void EnsureWorker();    // under m_
  void WorkerMain();
  void RenderDueFrames();
  void StopWorker();
  void InstallDefaults();  // under m_
  // Everything done to the video's pictures, the camera's part included.  Under m_.
  static Processing PicturesOf(const Video& video);
  // The view's mark clipped to the frames it shows of its video, or none.  Under m_.
  static bool MarkWithin(const View& view, PixelRect rect, PixelRect& out);
  // The next frame of a showing view.  Under m_.
  static FrameJob FrameJobOf(const std::shared_ptr<View>& view, uint64_t now);
  // Recording on the worker: the frames due of every recorder, and when the next one is due
  // (under m_; UINT64_MAX for none).
  void RecordDueFrames();
  uint64_t NextRecordingFrameMs();
  void NoteRecorded(const Recorder& recorder);  // under m_ and the recorder's lock

  mutable platform::Mutex m_;
  HandleTable table_;
  std::map<int, std::shared_ptr<Camera>> cameras_;  // every defined camera, by id
  std::vector<std::shared_ptr<Camera>> attached_;   // the enumeration, by index
  int nextCameraId_ = 1;

  bool enumerating_ = false;
  uint64_t enumeration_ = 0;  // counts enumerations, so a queued event of an ended one is dropped
  QuivoDeviceEventCallback deviceCallback_ = nullptr;
  void* deviceUser_ = nullptr;

  std::unordered_set<wchar_t*> strings_;
  std::vector<std::optional<std::wstring>> barcodeScript_;   // found by the next recognition
  std::vector<std::optional<std::wstring>> barcodeResults_;  // of the last one
  std::map<std::wstring, SavedFile> saved_;
  std::map<std::wstring, RecordedFile> recorded_;
  int audioDevices_ = 0;
  std::map<std::string, int> faults_;
  int viewEventThread_ = 1;
  int pagesShown_ = 0;
  void* lastPageOwner_ = nullptr;

  platform::VirtualClock* virtualClock_ = nullptr;  // made once, kept for the process
  bool useVirtual_ = false;
  uint64_t nextFrameMs_ = 0;

  platform::Thread worker_;
  bool workerRunning_ = false;
  bool stopWorker_ = false;
  std::atomic<std::thread::id> workerId_{};
  std::deque<Task> tasks_;
  platform::ManualResetEvent wake_;
  platform::ManualResetEvent idle_{true};

  CallLog log_;
};

}  // namespace quivo
