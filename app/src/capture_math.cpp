#include "vistrel/capture_math.h"

#include <cstdio>
#include <limits>

namespace vistrel {

std::wstring CaptureFileName(const std::wstring& folder, const platform::LocalTime& t, const std::wstring& ext) {
  wchar_t stamp[32];
  std::swprintf(stamp, sizeof stamp / sizeof stamp[0], L"%02d%02d%02d%02d%02d%04d", t.month, t.day, t.hour, t.minute,
                t.second, t.millisecond);
  return folder + L"\\" + stamp + L"." + ext;
}

bool IsPictureSize(Size size) {
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  return size.width >= 1 && size.height >= 1 && size.width <= kMax && size.height <= kMax;
}

std::optional<Size> DpiResampledSize(Size size, int64_t oldX, int64_t oldY, int64_t newX, int64_t newY) {
  if (oldX <= 0 || oldY <= 0 || newX <= 0 || newY <= 0) return std::nullopt;
  return Size{size.width * newX / oldX, size.height * newY / oldY};
}

std::optional<Size> ScaledSize(Size size, int64_t percent) {
  if (percent < 1) return std::nullopt;
  return Size{size.width * percent / 100, size.height * percent / 100};
}

bool WithinPixelLimit(Size size) {
  constexpr int64_t kPixelLimit = 55000000;
  if (size.width < 1 || size.height < 1) return true;  // no pixels at all are not too many
  // Each side is at most the limit before the product is formed, so it cannot overflow.
  return size.width <= kPixelLimit && size.height <= kPixelLimit && size.width * size.height <= kPixelLimit;
}

int Save32Percent(Size size) {
  for (int n = 100; n >= 1; --n)
    if ((size.width * n / 100) * n * size.height / 100 < 355000) return n;
  return 20;
}

}  // namespace vistrel
