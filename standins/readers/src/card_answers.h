// What a card model answers: the status byte and the data behind it.  The reader adds the
// framing (start byte, length, echoes, end byte, check byte).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "readers/card_reader.h"

namespace readers {

inline std::vector<uint8_t> Ok(std::vector<uint8_t> data = {}) {
  data.insert(data.begin(), 'P');
  return data;
}

inline std::vector<uint8_t> Err(uint8_t code, int next = -1) {
  std::vector<uint8_t> r{'E', code};
  if (next >= 0) r.push_back(static_cast<uint8_t>(next));
  return r;
}

// The memory cards as they come out of the factory, by class byte.
std::map<uint8_t, MemoryCard> NewMemoryCards();

}  // namespace readers
