// Clipped square windows over an image, at constant cost per pixel whatever the radius.
//
// The window of radius a around (x, y) covers the rows y − a .. y + a and the columns x − a .. x + a
// that lie inside the image.  A filter keeps one running sum per column over the rows of the window
// (ColumnSums), slides the window down one row at a time (SlideWindow: the entering row is added,
// the leaving one subtracted) and along each row runs a second sum over the columns of the window
// (RowWindowSum).  A filter that writes over its own input first copies each pre-filter row into a
// RowRing, so every result is computed from pre-filter values.
//
// Sliding the window of radius a to row y makes row y + a enter before row y − a − 1 leaves, so a
// ring of 2a + 2 rows still holds the leaving row; terms that read the rows next to their own
// (3 × 3 sums) need two rows more.
//
// Every buffer is allocated once per call through fpalgo/alloc.h, or carved from a caller's work
// area; Allocate returns false when the memory cannot be had, and the owner frees what it
// allocated on destruction.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

#include "fpalgo/alloc.h"
#include "fpalgo/image.h"

namespace fpalgo {

// True when w, h ≥ 1 and img holds at least w columns × h rows.
inline bool ImageHolds(const ImageRows& img, int w, int h) {
  return w >= 1 && h >= 1 && !img.empty() && img.width() >= w && img.height() >= h;
}

// A radius at which every clipped window of a w × h image is the whole image behaves exactly like
// any larger one, so radii are cut down to that before anything is sized by them.
inline int ClampRadius(int radius, int w, int h) { return std::min(radius, std::max(w, h) - 1); }

// Number of the positions p − a .. p + a that lie in 0 .. n − 1 (a already clamped).
inline int ClippedSpan(int p, int a, int n) { return std::min(p + a, n - 1) - std::max(p - a, 0) + 1; }

// Pixels of the clipped window around (x, y): rows inside × columns inside.
inline int ClippedArea(int x, int y, int a, int w, int h) { return ClippedSpan(x, a, w) * ClippedSpan(y, a, h); }

// Pixels of the unclipped (2a + 1)² window, for divisors and thresholds set by the nominal radius.
inline int64_t FullWindowArea(int radius) {
  const int64_t side = 2 * static_cast<int64_t>(radius) + 1;
  return side * side;
}

// True when a window sum of terms no larger than maxTerm cannot overflow int32 on a w × h image.
inline bool WindowSumFits(int w, int h, int a, int32_t maxTerm) {
  const int64_t cols = std::min<int64_t>(2 * static_cast<int64_t>(a) + 1, w);
  const int64_t rows = std::min<int64_t>(2 * static_cast<int64_t>(a) + 1, h);
  return cols * rows * maxTerm <= std::numeric_limits<int32_t>::max();
}

// Moves a window of radius a along n positions from p − 1 to p (from nothing when p is 0):
// enter(i) for each position that comes in, then leave(i) for the one that goes out.
// Call it for p = 0, 1, 2, ... in order.
template <typename Enter, typename Leave>
void SlideWindow(int p, int a, int n, Enter&& enter, Leave&& leave) {
  if (p == 0) {
    for (int i = 0; i <= a && i < n; ++i) enter(i);
    return;
  }
  if (p + a < n) enter(p + a);
  if (p - a - 1 >= 0) leave(p - a - 1);
}

namespace detail {

// count elements of T: a zero-filled block of its own, or a piece of a work area's block
// (contents undefined, not owned); T must be trivially copyable.
template <typename T>
class OwnedArray {
 public:
  OwnedArray() = default;
  ~OwnedArray() { Drop(); }
  OwnedArray(const OwnedArray&) = delete;
  OwnedArray& operator=(const OwnedArray&) = delete;

  // False when count is 0 or the memory cannot be had; true while measuring (get() stays null).
  bool Allocate(size_t count, WorkArea* area = nullptr) {
    Drop();
    if (count == 0 || count > std::numeric_limits<size_t>::max() / sizeof(T)) return false;
    if (area && area->carving()) {
      data_ = static_cast<T*>(area->Take(count, sizeof(T)));
      return data_ != nullptr || area->measuring();
    }
    data_ = static_cast<T*>(AllocateZeroed(count * sizeof(T)));
    owned_ = true;
    return data_ != nullptr;
  }
  T* get() const { return data_; }

 private:
  void Drop() {
    if (owned_) Release(data_);
    data_ = nullptr;
    owned_ = false;
  }
  T* data_ = nullptr;
  bool owned_ = false;
};

}  // namespace detail

// Copies of the last min(n, h) rows of an image, w elements each; row y lives in slot y mod slots.
template <typename T = uint8_t>
class RowRing {
 public:
  // False (nothing held) when n, w or h is below 1 or the memory cannot be had.
  bool Allocate(int n, int h, int w, WorkArea* area = nullptr) {
    slots_ = 0;
    if (n < 1 || h < 1 || w < 1) return false;
    const int slots = std::min(n, h);
    if (!rows_.Allocate(static_cast<size_t>(slots) * static_cast<size_t>(w), area)) return false;
    slots_ = slots;
    width_ = w;
    return true;
  }
  int slots() const { return slots_; }
  // The slot of row y ≥ 0; it holds row y only while no later row has been stored over it.
  T* operator[](int y) const { return rows_.get() + static_cast<size_t>(y % slots_) * static_cast<size_t>(width_); }

 private:
  detail::OwnedArray<T> rows_;
  int slots_ = 0;
  int width_ = 0;
};

// Running int32 sums per column, over the rows currently in a window; several channels side by
// side (one per term or per radius), each w columns wide, all starting at 0.
class ColumnSums {
 public:
  bool Allocate(int w, int channels = 1) {
    width_ = channels_ = 0;
    if (w < 1 || channels < 1) return false;
    if (!sums_.Allocate(static_cast<size_t>(w) * static_cast<size_t>(channels))) return false;
    width_ = w;
    channels_ = channels;
    return true;
  }
  // Back to 0, for a filter that starts its window again (a new pass).
  void Clear() { std::fill_n(sums_.get(), static_cast<size_t>(width_) * static_cast<size_t>(channels_), 0); }

  const int32_t* operator[](int channel) const { return sums_.get() + static_cast<size_t>(channel) * width_; }

  // Adds (subtracts) row[x] to the sum of every column x of the channel.
  template <typename T>
  void AddRow(int channel, const T* row) { Update<1>(channel, [row](int x) { return row[x]; }); }
  template <typename T>
  void SubtractRow(int channel, const T* row) { Update<-1>(channel, [row](int x) { return row[x]; }); }

  // The same with a term computed per column, term(x) → int32 (a derived value or a 0/1 count).
  template <typename Term>
  void AddTerms(int channel, Term&& term) { Update<1>(channel, term); }
  template <typename Term>
  void SubtractTerms(int channel, Term&& term) { Update<-1>(channel, term); }

 private:
  template <int Sign, typename Term>
  void Update(int channel, Term&& term) {
    int32_t* sums = sums_.get() + static_cast<size_t>(channel) * width_;
    for (int x = 0; x < width_; ++x) sums[x] += Sign * static_cast<int32_t>(term(x));
  }

  detail::OwnedArray<int32_t> sums_;
  int width_ = 0;
  int channels_ = 0;
};

// The running sum along one row of column sums: Next() gives, for x = 0, 1, ..., w − 1 in turn,
// the sum of the columns x − a .. x + a that lie inside.
class RowWindowSum {
 public:
  RowWindowSum(const int32_t* columns, int w, int a) : columns_(columns), w_(w), a_(a) {}

  int32_t Next() {
    SlideWindow(x_++, a_, w_, [this](int c) { sum_ += columns_[c]; }, [this](int c) { sum_ -= columns_[c]; });
    return sum_;
  }

 private:
  const int32_t* columns_;
  int w_;
  int a_;
  int x_ = 0;
  int32_t sum_ = 0;
};

}  // namespace fpalgo
