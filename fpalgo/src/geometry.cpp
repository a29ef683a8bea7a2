#include "fpalgo/geometry.h"

namespace fpalgo {
namespace {

constexpr std::array<int32_t, kSquareTableSize> MakeSquareTable() {
  std::array<int32_t, kSquareTableSize> squares{};
  for (int32_t i = 0; i < kSquareTableSize; ++i) squares[i] = i * i;
  return squares;
}

constexpr int64_t kSquareLimit = int64_t{1} << 26;  // SquareTable's last entry

// The binary search over SquareTable; s must lie below kSquareLimit, or the first step would go
// past the table's end.  r stays even until the last step of ±1, so the result is always odd.
int32_t SearchLength(int64_t s) {
  int32_t r = 8192;
  int32_t step = 8192;
  do {
    step /= 2;
    r = SquareTable[r] <= s ? r + step : r - step;
  } while (step > 1);
  return r;
}

int64_t Magnitude(int64_t v) { return v < 0 ? -v : v; }

}  // namespace

const std::array<int32_t, kSquareTableSize> SquareTable = MakeSquareTable();

int32_t IntAtan2(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // 64-bit differences: any two int32 coordinates give a vector without overflow.
  const int64_t dx = int64_t{x2} - x1;
  const int64_t dy = int64_t{y2} - y1;
  int64_t u = Magnitude(dx);
  int64_t v = Magnitude(dy);
  while (u >= kAtanTableSize || v >= kAtanTableSize) {
    u >>= 1;
    v >>= 1;
  }
  const int32_t g = AtanTable[v][u];
  int32_t direction;
  if (dx > 0)
    direction = dy >= 0 ? g : kDirections - g;
  else
    direction = dy > 0 ? 120 - g : 120 + g;
  if (direction < 0) direction += kDirections;
  if (direction >= kDirections) direction -= kDirections;
  return direction;
}

int32_t IntHypot2(int32_t a, int32_t b) { return IntHypot3(a, b, 0); }

int32_t IntHypot3(int32_t a, int32_t b, int32_t c) {
  for (int32_t component : {a, b, c})
    if (component < 0 || component >= kSquareTableSize) return kHypotOutOfRange;
  const int64_t s = int64_t{SquareTable[a]} + SquareTable[b] + SquareTable[c];
  if (s >= kSquareLimit) return kHypotOutOfRange;
  return SearchLength(s);
}

}  // namespace fpalgo
