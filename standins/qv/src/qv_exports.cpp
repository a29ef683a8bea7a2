// The qv stand-in: a log that keeps each line with its level, and grey images copied at a stride.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/sync.h"
#include "qv_sim.h"

struct qvImageObject {
  int width;
  int height;
  std::vector<unsigned char> pixels;
};

namespace {

constexpr int kMaxSide = 65535;

struct State {
  platform::Mutex lock;
  std::vector<std::pair<int, std::string>> lines;
  std::set<qvImageObject*> live;
  bool failCreate = false;
};

State& Shared() {
  static State* state = new State;  // never destroyed: worker threads may log while the process ends
  return *state;
}

}  // namespace

extern "C" {

int PLATFORM_CDECL qvWriteInfo(int level, const char* format, ...) {
  if (!format) return 0;
  try {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (n > 0) {
      text.resize(static_cast<size_t>(n) + 1);
      std::vsnprintf(&text[0], text.size(), format, again);
      text.resize(static_cast<size_t>(n));
    }
    va_end(again);
    State& s = Shared();
    platform::MutexLock hold(s.lock);
    s.lines.emplace_back(level, std::move(text));
  } catch (...) {
  }
  return 0;
}

qvImage PLATFORM_CDECL qvCreateImage(const int* size, int kind, const unsigned char* pixels, int stride, int copy) {
  if (!size || !pixels || kind != 1 || copy != 1) return nullptr;
  const int w = size[0], h = size[1];
  if (w < 1 || w > kMaxSide || h < 1 || h > kMaxSide || stride < w) return nullptr;
  State& s = Shared();
  {
    platform::MutexLock hold(s.lock);
    if (s.failCreate) return nullptr;
  }
  try {
    auto* image = new qvImageObject{w, h, std::vector<unsigned char>(static_cast<size_t>(w) * static_cast<size_t>(h))};
    for (int y = 0; y < h; ++y)
      std::memcpy(&image->pixels[static_cast<size_t>(y) * static_cast<size_t>(w)],
                  pixels + static_cast<size_t>(y) * static_cast<size_t>(stride), static_cast<size_t>(w));
    platform::MutexLock hold(s.lock);
    s.live.insert(image);
    return image;
  } catch (...) {
    return nullptr;
  }
}

void PLATFORM_CDECL qvReleaseImage(qvImage image) {
  if (!image) return;
  State& s = Shared();
  {
    platform::MutexLock hold(s.lock);
    if (s.live.erase(image) == 0) return;  // not ours, or released already
  }
  delete image;
}

int PLATFORM_CDECL qvReadImage(qvImage image, int* width, int* height, const unsigned char** pixels) {
  if (!image) return 0;
  if (width) *width = image->width;
  if (height) *height = image->height;
  if (pixels) *pixels = image->pixels.data();
  return 1;
}

void PLATFORM_CDECL qvSim_Reset(void) {
  State& s = Shared();
  platform::MutexLock hold(s.lock);
  s.lines.clear();
  s.failCreate = false;
}

int PLATFORM_CDECL qvSim_LineCount(void) {
  State& s = Shared();
  platform::MutexLock hold(s.lock);
  return static_cast<int>(s.lines.size());
}

int PLATFORM_CDECL qvSim_Line(int index, int* level, char* text, int size) {
  State& s = Shared();
  platform::MutexLock hold(s.lock);
  if (index < 0 || static_cast<size_t>(index) >= s.lines.size()) return -1;
  const auto& line = s.lines[static_cast<size_t>(index)];
  if (level) *level = line.first;
  if (text && size > 0) {
    const size_t n = std::min(line.second.size(), static_cast<size_t>(size) - 1);
    std::memcpy(text, line.second.data(), n);
    text[n] = '\0';
  }
  return static_cast<int>(line.second.size());
}

int PLATFORM_CDECL qvSim_LiveImages(void) {
  State& s = Shared();
  platform::MutexLock hold(s.lock);
  return static_cast<int>(s.live.size());
}

void PLATFORM_CDECL qvSim_FailCreate(int fail) {
  State& s = Shared();
  platform::MutexLock hold(s.lock);
  s.failCreate = fail != 0;
}

}  // extern "C"
