// CRC-8 of the feature record and the compressed record: polynomial 0xD5, most significant bit
// first, initial value 0, no reflection, no final exclusive-or.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fpalgo {

// The 256-entry table; fixed at compile time, so concurrent writers only ever read it.
const uint8_t* Crc8Table();

uint8_t Crc8(const uint8_t* data, size_t size);

}  // namespace fpalgo
