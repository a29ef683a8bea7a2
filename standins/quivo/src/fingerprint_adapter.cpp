// The adapter road: ridgel_tirmune2 loaded by its full path from this library's folder, with the
// libraries it needs found beside it, started on the thread of the first request and ended before
// it is unloaded.  The adapter calls back in the C convention while the host's callback is stdcall,
// so the adapter is given a trampoline of ours.
#include <cstring>
#include <utility>

#include "fingerprint.h"
#include "platform/dynlib.h"
#include "qv.h"
#include "ridgel.h"

namespace quivo {
namespace {

class AdapterSeam final : public FingerprintSeam {
 public:
  ~AdapterSeam() override { Shutdown(); }

  int Start(FingerKind kind, QuivoFingerprintCallback callback, void* user) override {
    platform::MutexLock lock(m_);
    if (!Started()) return 0;
    Bridge& b = bridges_[static_cast<int>(kind)];
    Bridge previous;
    {
      platform::MutexLock hold(b.m);
      previous = b;
      b.callback = callback;
      b.user = user;
    }
    const int r = kind == FingerKind::kTemplate ? fn_.getTemplate(&Trampoline, &b) : fn_.getFeature(&Trampoline, &b);
    if (r == 0) return 1;
    // Refused: a capture of this kind may still run and report to the host it was started for.
    platform::MutexLock hold(b.m);
    b.callback = previous.callback;
    b.user = previous.user;
    return 0;
  }

  int Stop(FingerKind kind) override {
    platform::MutexLock lock(m_);
    if (!started_) return 0;
    return (kind == FingerKind::kTemplate ? fn_.stopTemplate() : fn_.stopFeature()) == 0 ? 1 : 0;
  }

  std::optional<std::vector<uint8_t>> Data(FingerKind kind) override {
    platform::MutexLock lock(m_);
    if (!started_) return std::nullopt;
    // Asked with a null buffer first: the template answers its length, the feature its length + 1
    // (its copy carries one byte more and answers 0).  Anything but a whole record is none.
    const bool feature = kind == FingerKind::kFeature;
    auto data = feature ? fn_.featureData : fn_.templateData;
    const int wanted = feature ? kFingerRecordBytes + 1 : kFingerRecordBytes;
    if (data(nullptr) != wanted) return std::nullopt;
    std::vector<char> buffer(static_cast<size_t>(wanted));
    if (data(buffer.data()) != (feature ? 0 : kFingerRecordBytes)) return std::nullopt;
    return std::vector<uint8_t>(buffer.begin(), buffer.begin() + kFingerRecordBytes);
  }

  std::optional<Picture> Print() override {
    platform::MutexLock lock(m_);
    if (!started_) return std::nullopt;
    auto* image = static_cast<qvImage>(fn_.image());
    if (!image) return std::nullopt;
    std::optional<Picture> print;
    int width = 0, height = 0;
    const unsigned char* pixels = nullptr;
    if (qvReadImage(image, &width, &height, &pixels) == 1 && pixels && PictureSizeAllowed(width, height)) {
      Picture p;
      if (MakePicture(width, height, 1, 0, p)) {
        std::memcpy(p.pixels.data(), pixels, p.pixels.size());
        print = std::move(p);
      }
    }
    qvReleaseImage(image);  // the adapter handed it to us; the host gets a copy of its own
    return print;
  }

  int Verify(const uint8_t* first, const uint8_t* second) override {
    platform::MutexLock lock(m_);
    if (!Started()) return -1;
    return fn_.verify(reinterpret_cast<const char*>(first), reinterpret_cast<const char*>(second));
  }

  void Shutdown() override {
    platform::MutexLock lock(m_);
    // The adapter's shut-down stops a capture that runs and waits for its worker, whose report
    // reaches the host without waiting, so nothing here waits on the host.
    if (started_) fn_.deinit();
    started_ = false;
    lib_.Close();
  }

 private:
  struct Bridge {
    platform::Mutex m;
    QuivoFingerprintCallback callback = nullptr;
    void* user = nullptr;
    Bridge() = default;
    Bridge& operator=(const Bridge& o) {
      callback = o.callback;
      user = o.user;
      return *this;
    }
  };
  struct Functions {
    InitRidgel_Fn init = nullptr;
    DeinitRidgel_Fn deinit = nullptr;
    GetRidgelTemplate_Fn getTemplate = nullptr;
    StopGetRidgelTemplate_Fn stopTemplate = nullptr;
    GetRidgelTemplateData_Fn templateData = nullptr;
    GetRidgelFeature_Fn getFeature = nullptr;
    StopGetRidgelFeature_Fn stopFeature = nullptr;
    GetRidgelFeatureData_Fn featureData = nullptr;
    GetRidgelImage_Fn image = nullptr;
    RidgelVerify_Fn verify = nullptr;
  };

  // The adapter's cdecl callback, on its worker: the host's stdcall one with the host's user.
  static void PLATFORM_CDECL Trampoline(int code, void* context) {
    auto* b = static_cast<Bridge*>(context);
    QuivoFingerprintCallback callback = nullptr;
    void* user = nullptr;
    {
      platform::MutexLock hold(b->m);
      callback = b->callback;
      user = b->user;
    }
    NoteFingerprintEvent(code);
    if (callback) callback(code, user);
  }

  // Loads and starts the adapter once; a failed start leaves it unloaded, to be tried again by the
  // next request.  Under m_.
  bool Started() {
    if (started_) return true;
    if (!lib_.OpenBeside(AdapterFile())) return false;
    Functions f;
    const bool bound = lib_.Bind("InitRidgel", f.init) && lib_.Bind("DeinitRidgel", f.deinit) &&
                       lib_.Bind("GetRidgelTemplate", f.getTemplate) &&
                       lib_.Bind("StopGetRidgelTemplate", f.stopTemplate) &&
                       lib_.Bind("GetRidgelTemplateData", f.templateData) &&
                       lib_.Bind("GetRidgelFeature", f.getFeature) &&
                       lib_.Bind("StopGetRidgelFeature", f.stopFeature) &&
                       lib_.Bind("GetRidgelFeatureData", f.featureData) && lib_.Bind("GetRidgelImage", f.image) &&
                       lib_.Bind("RidgelVerify", f.verify);
    if (!bound || f.init() != 0) {
      lib_.Close();
      return false;
    }
    fn_ = f;
    started_ = true;
    return true;
  }

  platform::Mutex m_;
  platform::DynamicLibrary lib_;
  Functions fn_;
  bool started_ = false;
  Bridge bridges_[2];
};

}  // namespace

std::unique_ptr<FingerprintSeam> MakeAdapterSeam() { return std::make_unique<AdapterSeam>(); }

}  // namespace quivo
