// The images of the extraction: byte images held as separately allocated rows.
#pragma once

#include <cstdint>

namespace fpalgo {

// The fingerprint image every export takes: 256 columns × 360 rows, row by row, 500 ppi,
// 0 black, ridges darker than valleys.
constexpr int kImageWidth = 256;
constexpr int kImageHeight = 360;
constexpr int kImageBytes = kImageWidth * kImageHeight;  // 92,160

// Pixel values of binary images.
constexpr uint8_t kRidge = 0;
constexpr uint8_t kValley = 255;

// Orientation map bytes: bits 0-6 the orientation 0..119 (or kNoDirection), bit 7 background.
constexpr uint8_t kNoDirection = 127;
constexpr uint8_t kBackgroundBit = 0x80;

// Block grids: 16 × 16 pixel blocks; trailing pixels that fill no whole block belong to none.
constexpr int kBlockSize = 16;

// w columns × h rows, one allocation per row, x the column from the left, y the row from the top.
// Owns its rows; an empty ImageRows (no rows) is what a failed allocation leaves.
class ImageRows {
 public:
  ImageRows() = default;
  ~ImageRows() { Release(); }
  ImageRows(ImageRows&& other) noexcept;
  ImageRows& operator=(ImageRows&& other) noexcept;
  ImageRows(const ImageRows&) = delete;
  ImageRows& operator=(const ImageRows&) = delete;

  // h rows of w zero bytes; false (leaving the image empty) when memory runs out or w, h < 1.
  bool Allocate(int w, int h);
  // The h rows of w bytes at rows[0 .. h − 1], which live in memory of someone else's and are
  // never freed here.
  void Borrow(uint8_t** rows, int w, int h);
  void Release();

  bool empty() const { return rows_ == nullptr; }
  int width() const { return w_; }
  int height() const { return h_; }
  uint8_t* operator[](int y) { return rows_[y]; }
  const uint8_t* operator[](int y) const { return rows_[y]; }

 private:
  uint8_t** rows_ = nullptr;
  int w_ = 0;
  int h_ = 0;
  bool owned_ = true;
};

using OrientationMap = ImageRows;
using ConfidenceMap = ImageRows;
using BlockDirectionGrid = ImageRows;
using BlockConfidenceGrid = ImageRows;

// h rows of w zero bytes; empty on failure.
ImageRows Alloc2D(int w, int h);
// Frees the rows and the row array (the image is left empty).
void Free2D(ImageRows& rows);
// Copies w bytes of each of the h rows of src into the same row of dst.
void CopyImage(int w, int h, const ImageRows& src, ImageRows& dst);
// Copies a w × h image stored row by row into fresh rows; empty on failure.
ImageRows RowsFromBuffer(int w, int h, const uint8_t* pixels);

}  // namespace fpalgo
