// The secure memory cards in the reader's IC-card slot.  p is the request's parameter bytes;
// every count, selector, address and length in it is checked before it is used.
//
//   card         command          parameters            needs            answer / effect
//   SLE4442 'C'  '0' Reset        -                     -                every code needs verifying again
//                '1' VerifyPWD    code 3                attempts left    verifies the code
//                '2' Read         address, len          -                len bytes
//                '3' ReadProtect  -                     -                32 bytes, 1 writable, 0 protected
//                '4' ReadSafety   -                     -                attempt bits, code or 00 00 00
//                '5' Write        address, len, data    code             refused on a protected byte
//                '6' WriteProtect address, len, data    code             writes bytes 0..31 and protects them
//                '7' ChangePWD    code 3                code             replaces the code
//   AT88SC102 @  '1' VerifyPWD    code 2                attempts left    verifies the security code
//                '2' Read         address, len          -                len bytes
//                '3' Erasure 1    address, len          security code    erases the range
//                '4' Erasure 2/1  key 6                 security code    erases zone 1 with its key
//                '5' Erasure 2/2  p (unused), key 4     security code    erases zone 2 with its key
//                '6' Write        address, len, data    security code
//                '7' WritePWD     zone '0'..'2', code   security code    replaces that code
//                '8' SetMode      mode                  security code    keeps the mode byte
//                '9' DisableEC2   -                     security code    zone 2's key stops counting
//   AT88SC1604 A '1' VerifyPWD    zone 0..4, code 2     attempts left
//                '2' Read         address 16, len       -
//                '3' Erasure      address 16, len       every zone's code touched
//                '4' Write        address 16, len, data every zone's code touched
//                '5' WritePWD     zone, code 2          that zone's code
//                '6' Personalize  p                     code 0           once only
//   AT88SC1608 B '1' VerifyPWD    p 0..7, code 3        attempts left
//                '2' Read         zone, address, len    -                within the zone
//                '3' Write        zone, address, len,   the zone's code  within the zone
//                                 data
//                '4' ReadFUSE     -                     -                3 fuse bytes
//                '5' WriteFUSE    -                     code 0           blows the next intact fuse
//                '6' InitAuth     q 8                   -                keeps q
//                '7' VerifyAuth   q 8                   a kept q         q = kept q XOR secret; q used up
//                '8' WritePWD     p, code 3             that code
// Every AT88SC card's '0' resets it like the SLE4442's.  Erased bytes read 0xFF.
#include <algorithm>

#include "card_answers.h"

namespace readers {
namespace {

using Bytes = std::vector<uint8_t>;
using namespace card_error;

constexpr int kAttempts = 3;
constexpr uint8_t kErased = 0xFF;
constexpr size_t kZoneBytes = 256;  // AT88SC1604 and AT88SC1608 zones
constexpr size_t k1604Zones = 5;
constexpr size_t k1608Zones = 8;
constexpr size_t k102Bytes = 0xA0;
constexpr size_t k102Zone1 = 0x20;
constexpr size_t k102Zone2 = 0x60;
constexpr size_t k102ZoneBytes = 0x40;
const size_t k102CodeBytes[] = {2, 6, 4};  // by WritePWD zone '0', '1', '2'

CardCode NewCode(size_t bytes) {
  CardCode c;
  c.value.assign(bytes, kErased);
  c.attempts = kAttempts;
  return c;
}

Bytes Status(uint8_t error) { return error == 0 ? Ok() : Err(error); }

uint8_t Verify(CardCode& c, const uint8_t* given, size_t n) {
  if (c.attempts <= 0) return kLocked;
  if (n == c.value.size() && std::equal(c.value.begin(), c.value.end(), given)) {
    c.attempts = kAttempts;
    c.verified = true;
    return 0;
  }
  c.verified = false;
  if (c.counted) --c.attempts;
  return kWrongCode;
}

void Relock(MemoryCard& c) {
  for (CardCode& code : c.codes) code.verified = false;
  c.challenge.clear();
}

bool Inside(size_t size, size_t at, size_t len) { return at <= size && len <= size - at; }

// A write's parameters: h header bytes ending with the length, then exactly that much data.
bool WriteFits(const Bytes& p, size_t h) { return p.size() >= h && p.size() == h + p[h - 1]; }

Bytes ReadAt(const Bytes& m, size_t at, size_t len) {
  if (!Inside(m.size(), at, len)) return Err(kOutside);
  return Ok(Bytes(m.data() + at, m.data() + at + len));
}

// Stores len bytes of data at `at`, or erases them when data is null.
Bytes Put(Bytes& m, size_t at, size_t len, const uint8_t* data) {
  if (!Inside(m.size(), at, len)) return Err(kOutside);
  for (size_t i = 0; i < len; ++i) m[at + i] = data != nullptr ? data[i] : kErased;
  return Ok();
}

// A write or erasure of zoned memory: the code of every zone it touches must be verified.
Bytes PutInZones(MemoryCard& c, size_t at, size_t len, const uint8_t* data) {
  if (!Inside(c.memory.size(), at, len)) return Err(kOutside);
  for (size_t a = at; a < at + len; ++a) {
    const size_t zone = a / kZoneBytes;
    if (zone >= c.codes.size() || !c.codes[zone].verified) return Err(kNotVerified);
  }
  return Put(c.memory, at, len, data);
}

// VerifyPWD and WritePWD of the zoned cards: a selector byte, then the code.
Bytes VerifySelected(MemoryCard& c, const Bytes& p, size_t codeBytes) {
  if (p.size() != 1 + codeBytes || p[0] >= c.codes.size()) return Err(kBadRequest);
  return Status(Verify(c.codes[p[0]], p.data() + 1, codeBytes));
}

Bytes ReplaceSelected(MemoryCard& c, const Bytes& p, size_t codeBytes) {
  if (p.size() != 1 + codeBytes || p[0] >= c.codes.size()) return Err(kBadRequest);
  if (!c.codes[p[0]].verified) return Err(kNotVerified);
  c.codes[p[0]].value.assign(p.begin() + 1, p.end());
  return Ok();
}

// AT88SC102: an application zone's erasure takes the security code and that zone's key.
Bytes EraseWithKey(MemoryCard& c, size_t key, size_t zone, const uint8_t* given, size_t n) {
  if (!c.codes[0].verified) return Err(kNotVerified);
  const uint8_t e = Verify(c.codes[key], given, n);
  if (e != 0) return Err(e);
  return Put(c.memory, zone, k102ZoneBytes, nullptr);
}

uint8_t AttemptBits(int attempts) {
  return static_cast<uint8_t>(attempts <= 0 ? 0 : (1u << std::min(attempts, 8)) - 1);
}

Bytes AnswerSle4442(MemoryCard& c, uint8_t cmd, const Bytes& p) {
  CardCode& code = c.codes[0];
  switch (cmd) {
    case '1':
      if (p.size() != 3) return Err(kBadRequest);
      return Status(Verify(code, p.data(), p.size()));
    case '2':
      if (p.size() != 2) return Err(kBadRequest);
      return ReadAt(c.memory, p[0], p[1]);
    case '3':
      if (!p.empty()) return Err(kBadRequest);
      return Ok(c.protection);
    case '4': {
      if (!p.empty()) return Err(kBadRequest);
      Bytes d{AttemptBits(code.attempts)};
      if (code.verified) {
        d.insert(d.end(), code.value.begin(), code.value.end());
      } else {
        d.resize(1 + code.value.size(), 0);
      }
      return Ok(d);
    }
    case '5': {
      if (!WriteFits(p, 2)) return Err(kBadRequest);
      if (!code.verified) return Err(kNotVerified);
      const size_t at = p[0], len = p[1];
      if (!Inside(c.memory.size(), at, len)) return Err(kOutside);
      for (size_t i = at; i < at + len && i < c.protection.size(); ++i) {
        if (c.protection[i] == 0) return Err(kFixed);
      }
      return Put(c.memory, at, len, p.data() + 2);
    }
    case '6': {  // writes bytes of the protectable area and protects them; a protected byte keeps its value
      if (!WriteFits(p, 2)) return Err(kBadRequest);
      if (!code.verified) return Err(kNotVerified);
      const size_t at = p[0], len = p[1];
      if (!Inside(c.protection.size(), at, len) || !Inside(c.memory.size(), at, len)) return Err(kOutside);
      for (size_t i = 0; i < len; ++i) {
        if (c.protection[at + i] == 0 && c.memory[at + i] != p[2 + i]) return Err(kFixed);
      }
      for (size_t i = 0; i < len; ++i) {
        c.memory[at + i] = p[2 + i];
        c.protection[at + i] = 0;
      }
      return Ok();
    }
    case '7':
      if (p.size() != 3) return Err(kBadRequest);
      if (!code.verified) return Err(kNotVerified);
      code.value = p;
      return Ok();
    default: return Err(kNoCommand);
  }
}

Bytes AnswerAt88Sc102(MemoryCard& c, uint8_t cmd, const Bytes& p) {
  CardCode& security = c.codes[0];
  switch (cmd) {
    case '1':
      if (p.size() != 2) return Err(kBadRequest);
      return Status(Verify(security, p.data(), p.size()));
    case '2':
      if (p.size() != 2) return Err(kBadRequest);
      return ReadAt(c.memory, p[0], p[1]);
    case '3':  // p1 is the address, p2 the length
      if (p.size() != 2) return Err(kBadRequest);
      if (!security.verified) return Err(kNotVerified);
      return Put(c.memory, p[0], p[1], nullptr);
    case '4':
      if (p.size() != 6) return Err(kBadRequest);
      return EraseWithKey(c, 1, k102Zone1, p.data(), 6);
    case '5':
      if (p.size() != 5) return Err(kBadRequest);
      return EraseWithKey(c, 2, k102Zone2, p.data() + 1, 4);
    case '6':
      if (!WriteFits(p, 2)) return Err(kBadRequest);
      if (!security.verified) return Err(kNotVerified);
      return Put(c.memory, p[0], p[1], p.data() + 2);
    case '7': {
      if (p.empty() || p[0] < '0' || p[0] > '2') return Err(kBadRequest);
      const size_t zone = p[0] - '0';
      if (p.size() != 1 + k102CodeBytes[zone]) return Err(kBadRequest);
      if (!security.verified) return Err(kNotVerified);
      c.codes[zone].value.assign(p.begin() + 1, p.end());
      return Ok();
    }
    case '8':
      if (p.size() != 1) return Err(kBadRequest);
      if (!security.verified) return Err(kNotVerified);
      c.mode = p[0];
      return Ok();
    case '9':
      if (!p.empty()) return Err(kBadRequest);
      if (!security.verified) return Err(kNotVerified);
      c.codes[2].counted = false;
      return Ok();
    default: return Err(kNoCommand);
  }
}

Bytes AnswerAt88Sc1604(MemoryCard& c, uint8_t cmd, const Bytes& p) {
  const size_t at = p.size() >= 2 ? size_t{p[0]} << 8 | p[1] : 0;
  switch (cmd) {
    case '1': return VerifySelected(c, p, 2);
    case '2':
      if (p.size() != 3) return Err(kBadRequest);
      return ReadAt(c.memory, at, p[2]);
    case '3':
      if (p.size() != 3) return Err(kBadRequest);
      return PutInZones(c, at, p[2], nullptr);
    case '4':
      if (!WriteFits(p, 3)) return Err(kBadRequest);
      return PutInZones(c, at, p[2], p.data() + 3);
    case '5': return ReplaceSelected(c, p, 2);
    case '6':
      if (p.size() != 1) return Err(kBadRequest);
      if (!c.codes[0].verified) return Err(kNotVerified);
      if (c.personalised >= 0) return Err(kFixed);
      c.personalised = p[0];
      return Ok();
    default: return Err(kNoCommand);
  }
}

Bytes AnswerAt88Sc1608(MemoryCard& c, uint8_t cmd, const Bytes& p) {
  switch (cmd) {
    case '1': return VerifySelected(c, p, 3);
    case '2':
      if (p.size() != 3 || p[0] >= k1608Zones) return Err(kBadRequest);
      if (!Inside(kZoneBytes, p[1], p[2])) return Err(kOutside);
      return ReadAt(c.memory, p[0] * kZoneBytes + p[1], p[2]);
    case '3':
      if (!WriteFits(p, 3) || p[0] >= k1608Zones) return Err(kBadRequest);
      if (!Inside(kZoneBytes, p[1], p[2])) return Err(kOutside);
      return PutInZones(c, p[0] * kZoneBytes + p[1], p[2], p.data() + 3);
    case '4':
      if (!p.empty()) return Err(kBadRequest);
      return Ok(c.fuses);
    case '5': {
      if (!p.empty()) return Err(kBadRequest);
      if (!c.codes[0].verified) return Err(kNotVerified);
      const auto intact = std::find_if(c.fuses.begin(), c.fuses.end(), [](uint8_t f) { return f != 0; });
      if (intact == c.fuses.end()) return Err(kFixed);
      *intact = 0;
      return Ok();
    }
    case '6':
      if (p.size() != 8) return Err(kBadRequest);
      c.challenge = p;
      return Ok();
    case '7': {
      if (p.size() != 8) return Err(kBadRequest);
      Bytes expected;
      expected.swap(c.challenge);
      if (expected.size() != p.size() || c.secret.size() != p.size()) return Err(kAuthFailed);
      for (size_t i = 0; i < expected.size(); ++i) expected[i] ^= c.secret[i];
      return Status(expected == p ? 0 : kAuthFailed);
    }
    case '8': return ReplaceSelected(c, p, 3);
    default: return Err(kNoCommand);
  }
}

}  // namespace

std::map<uint8_t, MemoryCard> NewMemoryCards() {
  std::map<uint8_t, MemoryCard> cards;
  MemoryCard& sle = cards['C'];
  sle.memory.assign(256, kErased);
  sle.protection.assign(32, 1);
  sle.codes = {NewCode(3)};
  MemoryCard& c102 = cards['@'];
  c102.memory.assign(k102Bytes, kErased);
  c102.codes = {NewCode(k102CodeBytes[0]), NewCode(k102CodeBytes[1]), NewCode(k102CodeBytes[2])};
  MemoryCard& c1604 = cards['A'];
  c1604.memory.assign(k1604Zones * kZoneBytes, kErased);
  c1604.codes.assign(k1604Zones, NewCode(2));
  MemoryCard& c1608 = cards['B'];
  c1608.memory.assign(k1608Zones * kZoneBytes, kErased);
  c1608.codes.assign(k1608Zones, NewCode(3));
  c1608.fuses = {1, 1, 1};
  c1608.secret = {0x3C, 0xA5, 0x19, 0x7E, 0x42, 0xD8, 0x06, 0xB3};
  return cards;
}

Bytes CardReader::AnswerMemoryCard(uint8_t cls, uint8_t cmd, const Bytes& p) {
  MemoryCard& c = cards_.at(cls);
  if (cmd == '0') {  // every card's reset: each code needs verifying again
    if (!p.empty()) return Err(kBadRequest);
    Relock(c);
    return Ok();
  }
  switch (cls) {
    case 'C': return AnswerSle4442(c, cmd, p);
    case '@': return AnswerAt88Sc102(c, cmd, p);
    case 'A': return AnswerAt88Sc1604(c, cmd, p);
    default: return AnswerAt88Sc1608(c, cmd, p);
  }
}

}  // namespace readers
