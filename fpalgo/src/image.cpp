/*
 * Keeps an image as a table of row pointers that is either owned, each row being its own
 * allocation, or borrowed from a caller. Release frees only what is owned and returns the object
 * to empty and owning, so Allocate and Borrow both start with it.
 */
#include "fpalgo/image.h"

#include <cstring>
#include <utility>

#include "fpalgo/alloc.h"

namespace fpalgo {

ImageRows::ImageRows(ImageRows&& other) noexcept
    : rows_(std::exchange(other.rows_, nullptr)),
      w_(std::exchange(other.w_, 0)),
      h_(std::exchange(other.h_, 0)),
      owned_(std::exchange(other.owned_, true)) {}

ImageRows& ImageRows::operator=(ImageRows&& other) noexcept {
  if (this != &other) {
    Release();
    // Taking the fields leaves the source empty, so its destructor or a later Release cannot free
    // these rows again.
    rows_ = std::exchange(other.rows_, nullptr);
    w_ = std::exchange(other.w_, 0);
    h_ = std::exchange(other.h_, 0);
    owned_ = std::exchange(other.owned_, true);
  }
  return *this;
}

bool ImageRows::Allocate(int w, int h) {
  Release();
  if (w < 1 || h < 1) return false;
  rows_ = static_cast<uint8_t**>(AllocateZeroed(sizeof(uint8_t*) * static_cast<size_t>(h)));
  if (!rows_) return false;
  // The height is set before any row is made, because Release walks h_ rows when a later
  // allocation fails.
  h_ = h;
  w_ = w;
  for (int y = 0; y < h; ++y) {
    rows_[y] = static_cast<uint8_t*>(AllocateZeroed(static_cast<size_t>(w)));
    if (!rows_[y]) {
      Release();
      return false;
    }
  }
  return true;
}

void ImageRows::Borrow(uint8_t** rows, int w, int h) {
  Release();
  rows_ = rows;
  w_ = w;
  h_ = h;
  owned_ = false;
}

void ImageRows::Release() {
  if (rows_ && owned_) {
    for (int y = 0; y < h_; ++y) fpalgo::Release(rows_[y]);  // rows not yet made are null
    fpalgo::Release(rows_);
  }
  rows_ = nullptr;
  w_ = h_ = 0;
  owned_ = true;
}

ImageRows Alloc2D(int w, int h) {
  ImageRows rows;
  rows.Allocate(w, h);
  return rows;
}

void Free2D(ImageRows& rows) { rows.Release(); }

void CopyImage(int w, int h, const ImageRows& src, ImageRows& dst) {
  for (int y = 0; y < h; ++y) std::memcpy(dst[y], src[y], static_cast<size_t>(w));
}

ImageRows RowsFromBuffer(int w, int h, const uint8_t* pixels) {
  ImageRows rows = Alloc2D(w, h);
  // Alloc2D drops Allocate's result, so a failure shows only as an empty image.
  if (rows.empty()) return rows;
  for (int y = 0; y < h; ++y)
    std::memcpy(rows[y], pixels + static_cast<size_t>(y) * static_cast<size_t>(w), static_cast<size_t>(w));
  return rows;
}

}  // namespace fpalgo
