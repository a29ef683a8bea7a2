// A growable byte string over the core's allocator: texts that come from a stream (comments,
// NISTCOM names and values) have no fixed limit, and a failed allocation is a result, not a throw.
#pragma once

#include <cstddef>

namespace fpalgo {
namespace wsq {

class Text {
 public:
  Text() = default;
  ~Text();
  Text(Text&& other) noexcept;
  Text& operator=(Text&& other) noexcept;
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;

  // false when memory runs out; the text is then unchanged.
  bool Append(const char* bytes, size_t count);
  bool Append(char c) { return Append(&c, 1); }
  bool Reserve(size_t capacity);
  void Clear() { size_ = 0; }

  // Always NUL-terminated ("" when empty).
  const char* c_str() const { return data_ ? data_ : ""; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;  // bytes of text the block holds, not counting the terminator
};

// A NUL-terminated copy through the core's allocator (free with fpalgo::Release), or nullptr.
char* DuplicateString(const char* text);

}  // namespace wsq
}  // namespace fpalgo
