// The arithmetic of a capture: its file name and the sizes it is resampled to.  Sizes are worked out
// in 64 bits, so no frame is large enough to overflow them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/local_time.h"

namespace vistrel {

struct Size {
  int64_t width = 0;
  int64_t height = 0;
  bool operator==(const Size& o) const { return width == o.width && height == o.height; }
};

// folder\MMDDhhmmssmmmm.ext: month, day, hour, minute, second (two digits each), milliseconds (four).
std::wstring CaptureFileName(const std::wstring& folder, const platform::LocalTime& t, const std::wstring& ext);

// width × newX / oldX by height × newY / oldY, truncated; nothing when a DPI is not above 0.  The
// result need not be a size a picture can have (IsPictureSize, WithinPixelLimit).
std::optional<Size> DpiResampledSize(Size size, int64_t oldX, int64_t oldY, int64_t newX, int64_t newY);

// The size at scale percent, truncated; nothing for a scale below 1.
std::optional<Size> ScaledSize(Size size, int64_t percent);

// A picture is enlarged, by its DPI or its scale, to at most 55,000,000 pixels; one that would be
// larger keeps its size.
bool WithinPixelLimit(Size size);

// The largest percentage n (100 down to 1) at which ((W·n/100)·n·H)/100 stays below 355,000; 20
// when none does.
int Save32Percent(Size size);

// True when both sides are at least 1 and fit the SDK's 32-bit size arguments.
bool IsPictureSize(Size size);

}  // namespace vistrel
