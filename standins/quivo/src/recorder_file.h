// A video file being written: one container of the four the recorder offers, its one video stream
// and the encoder behind it.  The only place that speaks to FFmpeg's libraries.  Not locked: the
// recorder that owns it serialises the calls.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "image.h"

namespace quivo {

// The container an extension names ("avi", "wmv", "flv", "mp4", in any case), or none.
// Numbered as the test hooks report them.
enum class VideoContainer { kNone = 0, kAvi = 1, kWmv = 2, kFlv = 3, kMp4 = 4 };
VideoContainer ContainerOfExtension(const std::wstring& extension);

// The largest side a recording is made at.
constexpr int kMaxRecordingSide = 8192;

class RecorderFile {
 public:
  // Creates the file and writes its header; null when the folder is missing, the file cannot be
  // made or the container's encoder refuses the size or rate.
  static std::unique_ptr<RecorderFile> Open(const std::filesystem::path& path, VideoContainer container,
                                            int width, int height, int framesPerSecond);
  ~RecorderFile();  // finishes the file when Finish has not
  RecorderFile(const RecorderFile&) = delete;
  RecorderFile& operator=(const RecorderFile&) = delete;

  // Appends the picture (RGB or grey, any size) resampled to the file's size as the next frame.
  bool WriteFrame(const Picture& picture);
  // Drains the encoder and writes the container's trailer: the file is complete.  Later calls do
  // nothing.  False when a write failed.
  bool Finish();

  int Frames() const { return frames_; }
  bool Finished() const { return finished_; }

  struct Codec;

 private:
  RecorderFile() = default;
  bool Drain();  // writes every packet the encoder has ready

  std::unique_ptr<Codec> codec_;
  int frames_ = 0;
  bool finished_ = false;
  bool failed_ = false;
};

}  // namespace quivo
