// The stand-in's ID-card reader: a card a test lays on it (by default a sample card of made-up
// data), read by QuivoGlobal_ReadIdCard into what the data calls hand out until the next read.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image.h"
#include "platform/sync.h"

namespace quivo {

constexpr int kIdCardFields = 18;

struct IdCard {
  std::array<std::optional<std::wstring>, kIdCardFields> fields;  // field n at n - 1; none: empty
  std::shared_ptr<const Picture> photo;                           // colour; null: none
  std::vector<uint8_t> fingerprint;                               // the card's record; empty: none
};

// The sample card: fields 1 to 15 filled, 16 to 18 empty, a 102 x 126 photo, no fingerprint.
IdCard SampleIdCard();

class IdCardReader {
 public:
  static IdCardReader& Instance();

  // Reads the card on the reader into the last card read; false (the last one stays) without one.
  bool Read();
  std::optional<IdCard> LastRead();

  // ---- test control ----
  void Reset();  // the sample card on the reader, none read
  void Lay(bool sample);  // the sample card, or an empty reader
  bool SetField(int field, const wchar_t* text);
  bool SetPhoto(const uint8_t* rgb, int width, int height);
  bool SetFingerprint(const uint8_t* bytes, int size);

 private:
  IdCardReader();
  platform::Mutex m_;
  std::optional<IdCard> onReader_;
  std::optional<IdCard> lastRead_;
};

}  // namespace quivo
