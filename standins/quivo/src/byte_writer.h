// Appends the fields of a file header to a byte buffer, each in its width and byte order, so a
// writer can set down a layout field by field as its table reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quivo {

class ByteWriter {
 public:
  explicit ByteWriter(std::vector<uint8_t>& out) : out_(out), start_(out.size()) {}

  void U8(uint32_t v) { out_.push_back(static_cast<uint8_t>(v)); }
  void U16Le(uint32_t v) {
    U8(v);
    U8(v >> 8);
  }
  void U32Le(uint32_t v) {
    U16Le(v);
    U16Le(v >> 16);
  }
  void U16Be(uint32_t v) {
    U8(v >> 8);
    U8(v);
  }
  void U32Be(uint32_t v) {
    U16Be(v >> 16);
    U16Be(v);
  }
  void Zeros(size_t n) { out_.insert(out_.end(), n, 0); }
  void Bytes(const uint8_t* p, size_t n) { out_.insert(out_.end(), p, p + n); }
  // Bytes appended through this writer.
  size_t Written() const { return out_.size() - start_; }

 private:
  std::vector<uint8_t>& out_;
  size_t start_;
};

}  // namespace quivo
