#include "fpalgo/orientation.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "fpalgo/alloc.h"
#include "ridge_flow.h"

namespace fpalgo {

RidgeFlowMemory::~RidgeFlowMemory() { Drop(); }

void RidgeFlowMemory::Drop() {
  if (carved_ && buffers_) buffers_->~Buffers();
  else ReleaseObject(buffers_);
  buffers_ = nullptr;
  carved_ = false;
}

bool RidgeFlowMemory::Allocate(int w, int h, int maxRadius) {
  Drop();
  if (w < 1 || h < 1 || maxRadius < 0) return false;
  Buffers* b = AllocateObject<Buffers>();
  if (!b) return false;
  if (!b->Allocate(w, h, ClampRadius(maxRadius, w, h))) {
    ReleaseObject(b);
    return false;
  }
  buffers_ = b;
  return true;
}

size_t RidgeFlowMemory::WorkBytes(int w, int h, int maxRadius) {
  if (w < 1 || h < 1 || maxRadius < 0) return 0;
  WorkArea area = WorkArea::Measuring();
  area.Take(1, sizeof(Buffers));
  Buffers measured;
  if (!measured.Allocate(w, h, ClampRadius(maxRadius, w, h), &area)) return 0;
  return area.used();
}

bool RidgeFlowMemory::Carve(uint8_t* block, size_t bytes, int w, int h, int maxRadius) {
  Drop();
  if (!block || w < 1 || h < 1 || maxRadius < 0) return false;
  WorkArea area(block, bytes);
  void* at = area.Take(1, sizeof(Buffers));
  if (!at) return false;
  Buffers* b = new (at) Buffers();
  if (!b->Allocate(w, h, ClampRadius(maxRadius, w, h), &area)) {
    b->~Buffers();
    return false;
  }
  buffers_ = b;
  carved_ = true;
  return true;
}

FourSum FourSumOrientation(int32_t d0, int32_t d1, int32_t d2, int32_t d3, int64_t flatLimit) {
  return FourSumCore<true>(d0, d1, d2, d3, flatLimit);
}

void BlockGridSize(int w, int h, int& bw, int& bh) {
  bw = w / kBlockSize;
  bh = h / kBlockSize;
}

namespace {

// The sums of one block row's terms, block by block: four channels of bw sums.  columns (four
// terms side by side for each of the w columns) gathers the rows' terms first.
void SumBlockRow(int w, int h, const ImageRows& img, int i, int bw, int32_t* columns, int32_t* sums) {
  std::fill_n(columns, 4 * static_cast<size_t>(w), 0);
  for (int y = std::max(1, i * kBlockSize); y < std::min(i * kBlockSize + kBlockSize, h - 1); ++y)
    AddTermRow<1, false>(img[y - 1], img[y], img[y + 1], w, columns);
  for (int j = 0; j < bw; ++j)
    for (int c = 0; c < 4; ++c) {
      int32_t sum = 0;
      for (int x = j * kBlockSize; x < j * kBlockSize + kBlockSize; ++x) sum += columns[4 * x + c];
      sums[static_cast<size_t>(c) * bw + j] = sum;
    }
}

}  // namespace

bool BlockOrientation(int w, int h, const ImageRows& img, int bw, int bh, BlockDirectionGrid& directionGrid,
                      BlockConfidenceGrid& confidenceGrid, uint8_t flatLevel, RidgeFlowMemory* memory) {
  if (!ImageHolds(img, w, h) || bw != w / kBlockSize || bh != h / kBlockSize) return false;
  if (bw == 0 || bh == 0) return true;  // no whole block
  if (!ImageHolds(directionGrid, bw, bh) || !ImageHolds(confidenceGrid, bw, bh)) return false;
  RidgeFlowMemory local;
  RidgeFlowMemory::Buffers* b = UseMemory(memory, local, w, h, 0);
  if (!b) return false;
  // A ring of the sums of three block rows (row i in slot i mod 3), in the room of the window
  // sums: 12 × bw values, fewer than their 4 × w.
  const size_t rowSums = 4 * static_cast<size_t>(bw);
  int32_t* columns = b->columns.get();
  const auto slot = [&](int i) { return b->window.get() + static_cast<size_t>(i % 3) * rowSums; };
  SumBlockRow(w, h, img, 0, bw, columns, slot(0));
  const int64_t flatLimit = int64_t{flatLevel} * 512;
  for (int i = 0; i < bh; ++i) {
    if (i + 1 < bh) SumBlockRow(w, h, img, i + 1, bw, columns, slot(i + 1));
    for (int j = 0; j < bw; ++j) {
      int64_t s[4] = {0, 0, 0, 0};
      int n = 0;
      for (int ii = std::max(0, i - 1); ii <= std::min(bh - 1, i + 1); ++ii)
        for (int jj = std::max(0, j - 1); jj <= std::min(bw - 1, j + 1); ++jj) {
          const int32_t* sums = slot(ii);
          for (int c = 0; c < 4; ++c) s[c] += sums[static_cast<size_t>(c) * bw + jj];
          ++n;
        }
      const FourSum r = FourSumCore<true>(s[0] / n, s[1] * 71 / (100 * n), s[2] / n, s[3] * 71 / (100 * n), flatLimit);
      directionGrid[i][j] = r.orientation;
      confidenceGrid[i][j] = r.confidence;
    }
  }
  return true;
}

bool DropIsolatedBlocks(int bw, int bh, BlockDirectionGrid& directionGrid, const BlockConfidenceGrid& confidenceGrid,
                        uint8_t limit) {
  if (bw == 0 || bh == 0) return bw >= 0 && bh >= 0;
  if (!ImageHolds(directionGrid, bw, bh) || !ImageHolds(confidenceGrid, bw, bh)) return false;
  for (int i = 0; i < bh; ++i)
    for (int j = 0; j < bw; ++j) {
      int n = 0;
      for (int ii = std::max(0, i - 1); ii <= std::min(bh - 1, i + 1); ++ii)
        for (int jj = std::max(0, j - 1); jj <= std::min(bw - 1, j + 1); ++jj) n += confidenceGrid[ii][jj] < limit;
      if (n <= 4) directionGrid[i][j] = 255;
    }
  return true;
}

namespace {

enum class Field { kBoth, kOrientation, kConfidence };

// One direction-sum pass over img at the radius, writing what `field` asks for: orientations into
// map (bit 7 kept), confidences into out (img itself, whose rows are read before they are written).
bool PixelField(int w, int h, const ImageRows& img, ImageRows* out, OrientationMap* map, int radius, uint8_t flatLevel,
                bool squared, Field field, RidgeFlowMemory* memory) {
  if (!ImageHolds(img, w, h) || radius < 0) return false;
  if (field != Field::kConfidence && !ImageHolds(*map, w, h)) return false;
  const int a = ClampRadius(radius, w, h);
  if (!WindowSumFits(w, h, a, squared ? kMaxSquaredTerm : kMaxAbsoluteTerm)) return false;
  RidgeFlowMemory local;
  RidgeFlowMemory::Buffers* b = UseMemory(memory, local, w, h, a);
  if (!b) return false;

  const int64_t flatLimit = PixelFlatLimit(radius, flatLevel);
  DirectionSums sums(*b, w, h, a, squared);
  for (int y = 0; y < h; ++y) {
    sums.Advance(y, [&img](int r) { return img[r]; });
    uint8_t* confidence = out ? (*out)[y] : nullptr;
    uint8_t* orientation = field == Field::kConfidence ? nullptr : (*map)[y];
    if (field == Field::kOrientation)
      sums.Orient<false>(-1);
    else
      sums.Orient<true>(flatLimit);
    const uint8_t* o = sums.Orientations();
    const uint8_t* c = sums.Confidences();
    if (orientation)
      for (int x = 0; x < w; ++x) orientation[x] = static_cast<uint8_t>(o[x] | (orientation[x] & kBackgroundBit));
    if (confidence) std::copy_n(c, w, confidence);
  }
  return true;
}

}  // namespace

bool PixelOrientationSingleScale(int w, int h, ImageRows& img, OrientationMap& map, int radius, uint8_t flatLevel,
                                 RidgeFlowMemory* memory) {
  return PixelField(w, h, img, &img, &map, radius, flatLevel, false, Field::kBoth, memory);
}

bool PixelDirectionField(int w, int h, const ImageRows& img, OrientationMap& map, int radius, int squared,
                         RidgeFlowMemory* memory) {
  return PixelField(w, h, img, nullptr, &map, radius, 0, squared != 0, Field::kOrientation, memory);
}

bool PixelConfidenceField(int w, int h, ImageRows& img, int radius, uint8_t flatLevel, RidgeFlowMemory* memory) {
  return PixelField(w, h, img, &img, nullptr, radius, flatLevel, false, Field::kConfidence, memory);
}

bool PixelOrientation(int w, int h, ImageRows& img, OrientationMap& map, int radius1, int radius2, uint8_t flatLevel,
                      int squared, RidgeFlowMemory* memory) {
  if (radius1 == radius2 && squared == 0) return PixelOrientationSingleScale(w, h, img, map, radius1, flatLevel, memory);
  // Both passes' checks and memory come first, so a refusal leaves map and img untouched.
  if (!ImageHolds(img, w, h) || !ImageHolds(map, w, h) || radius1 < 0 || radius2 < 0) return false;
  const int a1 = ClampRadius(radius1, w, h), a2 = ClampRadius(radius2, w, h);
  if (!WindowSumFits(w, h, a1, squared ? kMaxSquaredTerm : kMaxAbsoluteTerm) ||
      !WindowSumFits(w, h, a2, kMaxAbsoluteTerm))
    return false;
  RidgeFlowMemory local;
  RidgeFlowMemory* use = memory;
  if (!memory || !memory->buffers() || !memory->buffers()->Fits(w, h, std::max(a1, a2))) {
    if (!local.Allocate(w, h, std::max(a1, a2))) return false;
    use = &local;
  }
  return PixelDirectionField(w, h, img, map, radius1, squared, use) &&
         PixelConfidenceField(w, h, img, radius2, flatLevel, use);
}

int OrientationDeviation5x5(int w, int h, const OrientationMap& map, int y, int x) {
  if (!ImageHolds(map, w, h) || x < 0 || y < 0 || x >= w || y >= h) return 0;
  const int c = map[y][x];
  if (c == kNoDirection) return 0;
  int sum = 0;
  const int x0 = std::max(0, x - 2), x1 = std::min(w - 1, x + 2);
  for (int yy = std::max(0, y - 2); yy <= std::min(h - 1, y + 2); ++yy) {
    const uint8_t* row = map[yy];
    for (int xx = x0; xx <= x1; ++xx) {
      const int v = row[xx];
      const int d = std::abs(v - c);
      // NoDirection adds nothing; a distance beyond 60 counts the other way round.
      sum += v == kNoDirection ? 0 : d > 60 ? 120 - d : d;
    }
  }
  return sum;
}

}  // namespace fpalgo
