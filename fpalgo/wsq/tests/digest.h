// CRC-32 (the IEEE polynomial, reflected) of bytes, to pin long outputs of the codec as one literal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace wsq_test {

// Continues from crc (0 to start).
inline uint32_t Crc32(uint32_t crc, const uint8_t* p, size_t n) {
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

inline uint32_t Crc32(uint32_t crc, const std::vector<uint8_t>& bytes) {
  return Crc32(crc, bytes.data(), bytes.size());
}

// The bit patterns of floats, little-endian, so that any change in any float changes the digest.
inline uint32_t Crc32(uint32_t crc, const std::vector<float>& values) {
  std::vector<uint8_t> bytes(values.size() * 4);
  for (size_t i = 0; i < values.size(); ++i) {
    uint32_t bits;
    std::memcpy(&bits, &values[i], 4);
    for (int b = 0; b < 4; ++b) bytes[4 * i + static_cast<size_t>(b)] = static_cast<uint8_t>(bits >> (8 * b));
  }
  return Crc32(crc, bytes);
}

}  // namespace wsq_test
