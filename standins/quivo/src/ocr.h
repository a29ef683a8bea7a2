// The stand-in's OCR: a still of a virtual camera reads as the words its page shows, any other
// picture as a text a test scripted.  One recognition runs at a time: a single image, recognised
// when the host waits for it, or a list, recognised on a thread of its own that reports after each
// image.  The last result is written as a PDF file.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "QuivoDll.h"
#include "image.h"
#include "ocr_pdf.h"
#include "platform/sync.h"
#include "platform/thread.h"

namespace quivo {

// Reads an image file with stb_image into a colour picture (a grey one for grey files); false for
// a file that cannot be read, that is no image it decodes, or one too large.
bool LoadPictureFile(const std::filesystem::path& file, Picture& out);

class Ocr {
 public:
  static Ocr& Instance();

  // ---- SDK ----
  int Discern(uint32_t image);
  int Wait();
  int Save(const wchar_t* path);
  int DiscernList(uint32_t list, QuivoOcrListCallback callback, void* user);
  int Stop();

  // ---- test control ----
  void Reset();
  void ScriptText(const wchar_t* text);
  void SetManualPace(bool manual);
  void Step(int images);
  void FailListAt(int image);
  bool WaitIdle();
  bool Running();

 private:
  Ocr() = default;
  // The page's text, or the next scripted one for a picture that is no still.  Under m_.
  void Recognise(OcrPage& page, bool isStill);
  void ListMain(std::vector<OcrPage> pages, std::vector<bool> stills, QuivoOcrListCallback callback, void* user);
  // Ends a list recognition and waits for its thread (unless called on it).  True when one ran.
  bool EndList();

  platform::Mutex m_;
  std::deque<std::wstring> script_;
  std::vector<OcrPage> pending_;  // the single image started and not yet waited for
  std::vector<bool> pendingStill_;
  std::vector<OcrPage> result_;   // the last recognition's pages
  bool hasResult_ = false;

  platform::Thread thread_;
  uint64_t threadId_ = 0;
  bool listRunning_ = false;  // from the start until its thread is done
  bool cancel_ = false;
  bool manual_ = false;
  int steps_ = 0;
  int failAt_ = -1;
  platform::ManualResetEvent wake_;       // a step or the cancel
  platform::ManualResetEvent idle_{true};  // the thread waits for a step, or none runs
};

}  // namespace quivo
