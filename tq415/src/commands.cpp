#include "tq415/commands.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/wiped_buffer.h"
#include "tq415/transport.h"

namespace tq415 {
namespace {

using platform::WipedBuffer;

// How an answer's data D[0 .. N-1] reach the caller.
enum class Answer {
  kStatus,     // nothing
  kData,       // D -> out
  kDataCount,  // D -> out, *count <- N
  kApdu,       // D[1 ..] -> out, *count <- N - 1
  kBlocks,     // D[0 .. N-2] -> out, *last <- D[N-1]
  kReset,      // out[0..3] <- 0, then D -> out
  kFirstByte,  // *out <- D[0]
  kAtr,        // n = D[0]: *first <- D[1], D[2 .. n] -> out, the count <- n - 1
  kCardApdu,   // r = D[0] D[1]: D[2 .. r + 1] -> out, *count <- r
  kUpTo,       // D -> out, no more than the length asked for
  kFuses,      // *fuse[i] <- D[i], i < 3
};

// How a command's arguments become its parameter bytes.
enum class Recipe {
  kBytes,          // the row's leading caller bytes, then its data bytes
  kBlock,          // the absolute Mifare block, then the row's data bytes
  kValueImage,     // the absolute Mifare block, then the value block image of four bytes
  kApdu,           // caller byte, the APDU's length in two bytes, the APDU
  kAddressed,      // ISO 15693 addressing, then the row's leading caller bytes
  kAddressedData,  // ISO 15693 addressing, first block, count, four bytes a block
  kLengthData,     // the row's leading caller bytes, then as many data bytes as the last of them
  kWide,           // a 16-bit address, high byte first, then the length byte
  kWideData,       // kWide, then as many data bytes
  kTyped,          // the caller's type byte, the length byte, a 16-bit address
  kTypedData,      // kTyped, then as many data bytes
  kPage,           // a 16-bit page number, then the row's data bytes
  kZoned,          // the caller's zone byte, then as many code bytes as that zone's code has
};

// The checks of a command's arguments, made in this order before anything is sent: the
// first refuses with kOutsideCard, the rest with kClassMismatch.
enum Check : uint8_t {
  kNoCheck = 0,
  kOnCard = 1,  // the Mifare sector and block lie on the card
  kFits = 2,    // the APDU fits its frame
  kData = 4,    // the data the recipe takes are there
  kUid = 8,     // addressed, the UID is there
  kMode = 16,   // the warm-reset mode is '0', '1' or '2'
  kZone = 32,   // the code zone is one the card has
};

// The operations, in the order of their rows.
enum Op {
  kReset, kLed1, kLed2, kPowerOn, kPowerOff, kAutoTest,
  kULDetect, kULGetCardID, kULRead, kULWrite, kULHalt,
  kS50Detect, kS50GetCardID, kS50LoadKey, kS50Read, kS50Write, kS50InitValue, kS50Increment, kS50Decrement, kS50Halt,
  kS70Detect, kS70GetCardID, kS70LoadKey, kS70Read, kS70Write, kS70InitValue, kS70Increment, kS70Decrement, kS70Halt,
  kAActivate, kAReadATR, kAPps, kAApdu, kADeselect, kAHalt,
  kBActivate, kBReadATR, kBPps, kBApdu, kBDeselect, kBHalt,
  kCardCode, kCardUid, kCardHalt,
  kVGetUid, kVRead, kVWrite, kVChoose, kVGetMessage, kVReadSafeBit, kVWriteDSFID, kVWriteAFI, kVLockBlock,
  kVLockAFI, kVLockDSFID,
  kCpuColdReset, kCpuPowerOff, kCpuWarmReset, kCpuT0, kCpuT1,
  kSimColdReset, kSimPowerOff, kSimWarmReset, kSimT0, kSimT1, kSimSelect,
  k4442Reset, k4442Verify, k4442Read, k4442ReadProtect, k4442ReadSafety, k4442Write, k4442WriteProtect, k4442Change,
  k4428Reset, k4428Verify, k4428Read, k4428ReadProtect, k4428Write, k4428WriteProtect, k4428Change,
  kAT24Read, kAT24Write, kAT45Reset, kAT45Read, kAT45Write,
  k102Reset, k102Verify, k102Read, k102Erase1, k102Erase2App1, k102Erase2App2, k102Write, k102WriteCode,
  k102SetMode, k102DisableEC2,
  k1604Reset, k1604Verify, k1604Read, k1604Erase, k1604Write, k1604WriteCode, k1604Personalize,
  k1608Reset, k1608Verify, k1608Read, k1608Write, k1608ReadFuses, k1608WriteFuses, k1608InitAuth, k1608VerifyAuth,
  k1608WriteCode,
  kOps
};

struct Row {
  Op op;
  uint8_t cls;
  uint8_t command;  // 0: the caller's byte
  Recipe recipe;
  uint8_t leading;     // caller bytes ahead of the data
  uint16_t dataBytes;  // data bytes of a fixed size
  Answer answer;
  uint8_t checks;
  bool vicinity;  // ISO 15693 error results
  size_t answerArea;
};

constexpr size_t A = kAnswerBytes;
constexpr size_t R = kResetAnswerBytes;
using P = Recipe;
using D = Answer;

// clang-format off
constexpr Row kRows[] = {
  // op             cls  cmd  recipe             lead data answer          checks              15693  area
  {kReset,          '0', 0,   P::kBytes,         0,   0,   D::kReset,      kNoCheck,           false, R},
  {kLed1,           '7', 0,   P::kBytes,         0,   0,   D::kStatus,     kNoCheck,           false, A},
  {kLed2,           '8', 0,   P::kBytes,         0,   0,   D::kStatus,     kNoCheck,           false, A},
  {kPowerOn,        'E', '0', P::kBytes,         0,   0,   D::kStatus,     kNoCheck,           false, A},
  {kPowerOff,       'E', '1', P::kBytes,         0,   0,   D::kStatus,     kNoCheck,           false, A},
  {kAutoTest,       '4', '0', P::kBytes,         0,   0,   D::kFirstByte,  kNoCheck,           false, A},
  {kULDetect,       '1', '0', P::kBytes,         0,   0,   D::kStatus,     kNoCheck,           false, A},
  {kULGetCardID,    '1', '1', P::kBytes,         0,   0,   D::kData,       kNoCheck,           false, A},
  {kULRead,         '1', '2', P::kBytes,         1,   0,   D::kData,       kNoCheck,           false, A},
  {kULWrite,        '1', '3', P::kBytes,         1,   16,  D::kStatus,     kData,              false, A},
  {kULHalt,         '1', '4', P::kBytes,         0,   0,   D::kStatus,     kNoCheck,           false, A},
  {kS50Detect,      '2', '0', P::kBytes,         0,   0,   D::kStatus,     kNoCheck,           false, A},
  {kS50GetCardID,   '2', '1', P::kBytes,         0,   0,   D::kData,       kNoCheck,           false, A},
  {kS50LoadKey,     '2', '2', P::kBytes,         2,   6,   D::kStatus,     kData,              false, A},
  {kS50Read,        '2', '3', P::kBlock,         0,   0,   D::kData,       kOnCard,            false, A},
  {kS50Write,       '2', '4', P::kBlock,         0,   16,  D::kStatus,     kOnCard | kData,    false, A},
  {kS50InitValue,   '2', '5', P::kValueImage,    0,   4,   D::kStatus,     kOnCard | kData,    false, A},
  {kS50Increment,   '2', '6', P::kBlock,         0,   4,   D::kStatus,     kOnCard | kData,    false, A},
  {kS50Decrement,   '2', '7', P::kBlock,         0,   4,   D::kStatus,     kOnCard | kData,    false, A},
  {kS50Halt,        '2', '8', P::kBytes,         0,   0,   D::kStatus,     kNoCheck,           false, A},
  {kS70Detect,      '3', '0', P::kBytes,         0,   0,   D::kStatus,     kNoCheck,           false, A},
  {kS70GetCardID,   '3', '1', P::kBytes,         0,   0,   D::kData,       kNoCheck,           false, A},
  {kS70LoadKey,     '3', '2', P::kBytes,         2,   6,   D::kStatus,     kData,              false, A},
  {kS70Read,        '3', '3', P::kBlock,         0,   0,   D::kData,       kOnCard,            false, A},
  {kS70Write,       '3', '4', P::kBlock,         0,   16,  D::kStatus,     kOnCard | kData,    false, A},
  {kS70InitValue,   '3', '5', P::kValueImage,    0,   4,   D::kStatus,     kOnCard | kData,    false, A},
  {kS70Increment,   '3', '6', P::kBlock,         0,   4,   D::kStatus,     kOnCard | kData,    false, A},
  {kS70Decrement,   '3', '7', P::kBlock,         0,   4,   D::kStatus,     kOnCard | kData,    false, A},
  {kS70Halt,        '3', '8', P::kBytes,         0,   0,   D::kStatus,     kNoCheck,           false, A},
  {kAActivate,      '5', '0', P::kBytes,         0,   0,   D::kDataCount,  kNoCheck,           false, A},
  {kAReadATR,       '5', '1', P::kBytes,         0,   0,   D::kDataCount,  kNoCheck,           false, A},
  {kAPps,           '5', '2', P::kBytes,         0,   2,   D::kStatus,     kData,              false, A},
  {kAApdu,          '5', '3', P::kApdu,          1,   0,   D::kApdu,       kFits | kData,      false, A},
  {kADeselect,      '5', '4', P::kBytes,         0,   0,   D::kStatus,     kNoCheck,           false, A},
  {kAHalt,          '5', '5', P::kBytes,         0,   0,   D::kStatus,     kNoCheck,           false, A},
  {kBActivate,      'H', '0', P::kBytes,         0,   0,   D::kDataCount,  kNoCheck,           false, A},
  {kBReadATR,       'H', '1', P::kBytes,         0,   0,   D::kDataCount,  kNoCheck,           false, A},
  {kBPps,           'H', '2', P::kBytes,         0,   2,   D::kStatus,     kData,              false, A},
  {kBApdu,          'H', '3', P::kApdu,          1,   0,   D::kApdu,       kFits | kData,      false, A},
  {kBDeselect,      'H', '4', P::kBytes,         0,   0,   D::kStatus,     kNoCheck,           false, A},
  {kBHalt,          'H', '5', P::kBytes,         0,   0,   D::kStatus,     kNoCheck,           false, A},
  {kCardCode,       'I', '0', P::kBytes,         0,   0,   D::kData,       kNoCheck,           false, A},
  {kCardUid,        'I', '1', P::kBytes,         0,   0,   D::kData,       kNoCheck,           false, A},
  {kCardHalt,       'I', '2', P::kBytes,         0,   0,   D::kStatus,     kNoCheck,           false, A},
  {kVGetUid,        '6', '0', P::kBytes,         0,   0,   D::kData,       kNoCheck,           true,  A},
  {kVRead,          '6', '1', P::kAddressed,     2,   0,   D::kBlocks,     kUid,               true,  A},
  {kVWrite,         '6', '2', P::kAddressedData, 2,   0,   D::kStatus,     kData | kUid,       true,  A},
  {kVChoose,        '6', '3', P::kAddressed,     0,   0,   D::kStatus,     kUid,               true,  A},
  {kVGetMessage,    '6', '4', P::kAddressed,     0,   0,   D::kData,       kUid,               true,  A},
  {kVReadSafeBit,   '6', '5', P::kAddressed,     2,   0,   D::kBlocks,     kUid,               true,  A},
  {kVWriteDSFID,    '6', '6', P::kAddressed,     1,   0,   D::kStatus,     kUid,               true,  A},
  {kVWriteAFI,      '6', '7', P::kAddressed,     1,   0,   D::kStatus,     kUid,               true,  A},
  {kVLockBlock,     '6', ':', P::kAddressed,     1,   0,   D::kStatus,     kUid,               true,  A},
  {kVLockAFI,       '6', ';', P::kAddressed,     0,   0,   D::kStatus,     kUid,               true,  A},
  {kVLockDSFID,     '6', '<', P::kAddressed,     0,   0,   D::kStatus,     kUid,               true,  A},
  {kCpuColdReset,   '9', '0', P::kBytes,         0,   0,   D::kAtr,        kNoCheck,           false, A},
  {kCpuPowerOff,    '9', '1', P::kBytes,         0,   0,   D::kStatus,     kNoCheck,           false, A},
  {kCpuWarmReset,   '9', '2', P::kBytes,         1,   0,   D::kAtr,        kMode,              false, A},
  {kCpuT0,          '9', '3', P::kApdu,          0,   0,   D::kCardApdu,   kFits | kData,      false, A},
  {kCpuT1,          '9', '4', P::kApdu,          0,   0,   D::kCardApdu,   kFits | kData,      false, A},
  {kSimColdReset,   ':', '0', P::kBytes,         0,   0,   D::kAtr,        kNoCheck,           false, A},
  {kSimPowerOff,    ':', '1', P::kBytes,         0,   0,   D::kStatus,     kNoCheck,           false, A},
  {kSimWarmReset,   ':', '2', P::kBytes,         1,   0,   D::kAtr,        kMode,              false, A},
  {kSimT0,          ':', '3', P::kApdu,          0,   0,   D::kCardApdu,   kFits | kData,      false, A},
  {kSimT1,          ':', '4', P::kApdu,          0,   0,   D::kCardApdu,   kFits | kData,      false, A},
  {kSimSelect,      ':', '5', P::kBytes,         1,   0,   D::kStatus,     kNoCheck,           false, A},
  {k4442Reset,      'C', '0', P::kBytes,         0,   0,   D::kStatus,     kNoCheck,           false, A},
  {k4442Verify,     'C', '1', P::kBytes,         0,   3,   D::kStatus,     kData,              false, A},
  {k4442Read,       'C', '2', P::kBytes,         2,   0,   D::kUpTo,       kNoCheck,           false, A},
  {k4442ReadProtect,'C', '3', P::kBytes,         0,   0,   D::kUpTo,       kNoCheck,           false, A},
  {k4442ReadSafety, 'C', '4', P::kBytes,         0,   0,   D::kUpTo,       kNoCheck,           false, A},
  {k4442Write,      'C', '5', P::kLengthData,    2,   0,   D::kStatus,     kData,              false, A},
  {k4442WriteProtect,'C','6', P::kLengthData,    2,   0,   D::kStatus,     kData,              false, A},
  {k4442Change,     'C', '7', P::kBytes,         0,   3,   D::kStatus,     kData,              false, A},
  {k4428Reset,      'D', '0', P::kBytes,         0,   0,   D::kStatus,     kNoCheck,           false, A},
  {k4428Verify,     'D', '1', P::kBytes,         0,   2,   D::kStatus,     kData,              false, A},
  {k4428Read,       'D', '2', P::kWide,          0,   0,   D::kUpTo,       kNoCheck,           false, A},
  {k4428ReadProtect,'D', '3', P::kWide,          0,   0,   D::kUpTo,       kNoCheck,           false, A},
  {k4428Write,      'D', '4', P::kWideData,      0,   0,   D::kStatus,     kData,              false, A},
  {k4428WriteProtect,'D','5', P::kWideData,      0,   0,   D::kStatus,     kData,              false, A},
  {k4428Change,     'D', '6', P::kBytes,         0,   2,   D::kStatus,     kData,              false, A},
  {kAT24Read,       '>', '0', P::kTyped,         0,   0,   D::kUpTo,       kNoCheck,           false, A},
  {kAT24Write,      '>', '1', P::kTypedData,     0,   0,   D::kStatus,     kData,              false, A},
  {kAT45Reset,      '?', '0', P::kBytes,         0,   0,   D::kStatus,     kNoCheck,           false, A},
  {kAT45Read,       '?', '1', P::kPage,          0,   0,   D::kUpTo,       kNoCheck,           false, A},
  {kAT45Write,      '?', '2', P::kPage,          0,   264, D::kStatus,     kData,              false, A},
  {k102Reset,       '@', '0', P::kBytes,         0,   0,   D::kStatus,     kNoCheck,           false, A},
  {k102Verify,      '@', '1', P::kBytes,         0,   2,   D::kStatus,     kData,              false, A},
  {k102Read,        '@', '2', P::kBytes,         2,   0,   D::kUpTo,       kNoCheck,           false, A},
  {k102Erase1,      '@', '3', P::kBytes,         2,   0,   D::kStatus,     kNoCheck,           false, A},
  {k102Erase2App1,  '@', '4', P::kBytes,         0,   6,   D::kStatus,     kData,              false, A},
  {k102Erase2App2,  '@', '5', P::kBytes,         1,   4,   D::kStatus,     kData,              false, A},
  {k102Write,       '@', '6', P::kLengthData,    2,   0,   D::kStatus,     kData,              false, A},
  {k102WriteCode,   '@', '7', P::kZoned,         1,   0,   D::kStatus,     kZone | kData,      false, A},
  {k102SetMode,     '@', '8', P::kBytes,         1,   0,   D::kStatus,     kNoCheck,           false, A},
  {k102DisableEC2,  '@', '9', P::kBytes,         0,   0,   D::kStatus,     kNoCheck,           false, A},
  {k1604Reset,      'A', '0', P::kBytes,         0,   0,   D::kStatus,     kNoCheck,           false, A},
  {k1604Verify,     'A', '1', P::kBytes,         1,   2,   D::kStatus,     kData,              false, A},
  {k1604Read,       'A', '2', P::kWide,          0,   0,   D::kUpTo,       kNoCheck,           false, A},
  {k1604Erase,      'A', '3', P::kWide,          0,   0,   D::kStatus,     kNoCheck,           false, A},
  {k1604Write,      'A', '4', P::kWideData,      0,   0,   D::kStatus,     kData,              false, A},
  {k1604WriteCode,  'A', '5', P::kBytes,         1,   2,   D::kStatus,     kData,              false, A},
  {k1604Personalize,'A', '6', P::kBytes,         1,   0,   D::kStatus,     kNoCheck,           false, A},
  {k1608Reset,      'B', '0', P::kBytes,         0,   0,   D::kStatus,     kNoCheck,           false, A},
  {k1608Verify,     'B', '1', P::kBytes,         1,   3,   D::kStatus,     kData,              false, A},
  {k1608Read,       'B', '2', P::kBytes,         3,   0,   D::kUpTo,       kNoCheck,           false, A},
  {k1608Write,      'B', '3', P::kLengthData,    3,   0,   D::kStatus,     kData,              false, A},
  {k1608ReadFuses,  'B', '4', P::kBytes,         0,   0,   D::kFuses,      kNoCheck,           false, A},
  {k1608WriteFuses, 'B', '5', P::kBytes,         0,   0,   D::kStatus,     kNoCheck,           false, A},
  {k1608InitAuth,   'B', '6', P::kBytes,         0,   8,   D::kStatus,     kData,              false, A},
  {k1608VerifyAuth, 'B', '7', P::kBytes,         0,   8,   D::kStatus,     kData,              false, A},
  {k1608WriteCode,  'B', '8', P::kBytes,         1,   3,   D::kStatus,     kData,              false, A},
};
// clang-format on

constexpr bool InOrder() {
  for (int i = 0; i < kOps; ++i)
    if (kRows[i].op != i) return false;
  return true;
}
static_assert(sizeof kRows / sizeof kRows[0] == kOps && InOrder(), "one row per operation, in order");

// An operation's arguments; each names only those it has.
struct Args {
  int caller = 0;  // the command byte, where the row leaves it to the caller
  int first = 0, second = 0, third = 0;
  const uint8_t* data = nullptr;
  int length = 0;  // the APDU's
  int mode = 0;
  const uint8_t* uid = nullptr;
  uint8_t* out = nullptr;
  int32_t* count = nullptr;
  uint8_t* last = nullptr;
  uint8_t* countByte = nullptr;  // a count delivered in one byte instead of *count
  size_t bound = 0;              // the most a read copies
  uint8_t* fuses[3] = {nullptr, nullptr, nullptr};

  Args& UpTo(size_t n) { bound = n; return *this; }
  Args& Caller(int c) { caller = c; return *this; }
  Args& Bytes(int a, int b = 0, int c = 0) { first = a; second = b; third = c; return *this; }
  Args& Data(const uint8_t* d, int n = 0) { data = d; length = n; return *this; }
  Args& Addressed(int m, const uint8_t* u) { mode = m; uid = u; return *this; }
  Args& Out(uint8_t* o, int32_t* c = nullptr, uint8_t* l = nullptr) { out = o; count = c; last = l; return *this; }
  Args& Atr(uint8_t* f, uint8_t* o, int32_t* c, uint8_t* cb) { last = f; out = o; count = c; countByte = cb; return *this; }
  Args& Fuses(uint8_t* f1, uint8_t* f2, uint8_t* f3) { fuses[0] = f1; fuses[1] = f2; fuses[2] = f3; return *this; }
};

bool OutputsPresent(const Row& row, const Args& o) {
  switch (row.answer) {
    case Answer::kStatus: return true;
    case Answer::kData:
    case Answer::kReset:
    case Answer::kFirstByte: return o.out != nullptr;
    case Answer::kDataCount:
    case Answer::kApdu: return o.out && o.count;
    case Answer::kBlocks: return o.out && o.last;
    case Answer::kAtr: return o.out && o.last && (o.count || o.countByte);
    case Answer::kCardApdu: return o.out && o.count;
    case Answer::kUpTo: return o.out != nullptr;
    case Answer::kFuses: return o.fuses[0] && o.fuses[1] && o.fuses[2];
  }
  return false;
}

// The caller's outputs from the answer's data; -102 when the answer lacks the byte the command
// must hand back, with nothing written.
int HandOut(const Row& row, const uint8_t* d, size_t n, const Args& o) {
  switch (row.answer) {
    case Answer::kStatus: break;
    case Answer::kData:
      if (n) std::memcpy(o.out, d, n);
      break;
    case Answer::kDataCount:
      if (n) std::memcpy(o.out, d, n);
      *o.count = static_cast<int32_t>(n);
      break;
    case Answer::kApdu:
      if (n > 1) std::memcpy(o.out, d + 1, n - 1);
      *o.count = n > 1 ? static_cast<int32_t>(n - 1) : 0;
      break;
    case Answer::kBlocks:
      // With no data there is no trailing byte: nothing is handed back.
      if (n == 0) break;
      if (n > 1) std::memcpy(o.out, d, n - 1);
      *o.last = d[n - 1];
      break;
    case Answer::kReset:
      std::memset(o.out, 0, 4);
      if (n) std::memcpy(o.out, d, n);
      break;
    case Answer::kFirstByte:
      if (n == 0) return kBadAnswerLength;
      *o.out = d[0];
      break;
    case Answer::kAtr: {
      // A count past the data received is cut to the data; a count of 0 gives no bytes.
      const size_t count = n ? std::min<size_t>(d[0], n - 1) : 0;
      const size_t bytes = count > 1 ? count - 1 : 0;
      // The first byte only when it came: an answer of the count alone leaves it as it was.
      if (n >= 2) *o.last = d[1];
      if (bytes) std::memcpy(o.out, d + 2, bytes);
      if (o.countByte) *o.countByte = static_cast<uint8_t>(bytes);
      else *o.count = static_cast<int32_t>(bytes);
      break;
    }
    case Answer::kUpTo: {
      // Always the length asked for: what came, then zeros, so no earlier contents of the
      // buffer (another card's data) pass for this card's.
      const size_t bytes = std::min(n, o.bound);
      if (bytes) std::memcpy(o.out, d, bytes);
      if (o.bound > bytes) std::memset(o.out + bytes, 0, o.bound - bytes);
      break;
    }
    case Answer::kCardApdu: {
      // The card's response length, cut to the data received.
      const size_t r = n >= 2 ? std::min<size_t>((static_cast<size_t>(d[0]) << 8) | d[1], n - 2) : 0;
      if (r) std::memcpy(o.out, d + 2, r);
      *o.count = static_cast<int32_t>(r);
      break;
    }
    case Answer::kFuses:
      // Like the reads: a fuse byte that did not come reads as 0.
      for (size_t i = 0; i < 3; ++i) *o.fuses[i] = i < n ? d[i] : 0;
      break;
  }
  return kOk;
}

// A parameter list that wipes itself, as keys and card codes pass through it.
struct Params : std::vector<uint8_t> {
  using std::vector<uint8_t>::vector;
  ~Params() { platform::Wipe(data(), size()); }
};

uint8_t Low(int v) { return static_cast<uint8_t>(v & 0xFF); }

void Append(Params& p, const uint8_t* bytes, size_t n) {
  if (n) p.insert(p.end(), bytes, bytes + n);
}

// The S70 has its own class, and numbers its blocks its own way.
bool AbsoluteBlock(const Row& row, const Args& a, uint8_t* block) {
  if (row.cls == '3') return S70Block(a.first, a.second, block);
  *block = S50Block(a.first, a.second);
  return true;
}

// The caller's bytes ahead of the data, first to last.
uint8_t LeadingByte(const Args& a, int i) { return Low(i == 0 ? a.first : i == 1 ? a.second : a.third); }

// The code bytes that follow a code zone of the AT88SC102; 0 for a zone it does not have.
size_t ZoneCodeBytes(uint8_t zone) {
  switch (zone) {
    case '0': return 2;
    case '1': return 6;
    case '2': return 4;
    default: return 0;
  }
}

// The data bytes the row's recipe takes from the caller.
size_t DataBytes(const Row& row, const Args& a) {
  switch (row.recipe) {
    case Recipe::kApdu: return static_cast<size_t>(a.length & 0xFFFF);
    case Recipe::kAddressedData: return 4u * Low(a.second);
    case Recipe::kLengthData: return row.leading ? LeadingByte(a, row.leading - 1) : 0;
    case Recipe::kZoned: return ZoneCodeBytes(Low(a.first));
    case Recipe::kWideData:
    case Recipe::kTypedData: return Low(a.second);
    default: return row.dataBytes;
  }
}

int CheckArgs(const Row& row, const Args& a) {
  uint8_t block = 0;
  if ((row.checks & kZone) && ZoneCodeBytes(Low(a.first)) == 0) return kClassMismatch;
  if ((row.checks & kOnCard) && !AbsoluteBlock(row, a, &block)) return kOutsideCard;
  const size_t bytes = DataBytes(row, a);
  // The whole request frame, the caller's bytes and the APDU's length ahead of it, in its buffer.
  if ((row.checks & kFits) && bytes + row.leading + 4 + kFrameOverhead > kRequestBytes) return kClassMismatch;
  if ((row.checks & kData) && bytes && !a.data) return kClassMismatch;
  if ((row.checks & kUid) && Low(a.mode) != 0 && !a.uid) return kClassMismatch;
  if ((row.checks & kMode) && (Low(a.first) < '0' || Low(a.first) > '2')) return kClassMismatch;
  return kOk;
}

void Leading(Params& p, const Row& row, const Args& a) {
  for (int i = 0; i < row.leading; ++i) p.push_back(LeadingByte(a, i));
}

// The parameters of the row's recipe, for arguments its checks have passed.
void Build(const Row& row, const Args& a, Params& p) {
  const size_t bytes = DataBytes(row, a);
  switch (row.recipe) {
    case Recipe::kBytes:
    case Recipe::kLengthData:
    case Recipe::kZoned:
      Leading(p, row, a);
      Append(p, a.data, bytes);
      break;
    case Recipe::kWide:
    case Recipe::kWideData:
      p.push_back(Low(a.first >> 8));
      p.push_back(Low(a.first));
      p.push_back(Low(a.second));
      Append(p, a.data, bytes);
      break;
    case Recipe::kTyped:
    case Recipe::kTypedData:
      p.push_back(Low(a.caller));
      p.push_back(Low(a.second));
      p.push_back(Low(a.first >> 8));
      p.push_back(Low(a.first));
      Append(p, a.data, bytes);
      break;
    case Recipe::kPage:
      p.push_back(Low(a.first >> 8));
      p.push_back(Low(a.first));
      Append(p, a.data, bytes);
      break;
    case Recipe::kBlock: {
      uint8_t block = 0;
      AbsoluteBlock(row, a, &block);
      p.push_back(block);
      Append(p, a.data, bytes);
      break;
    }
    case Recipe::kValueImage: {
      uint8_t block = 0;
      AbsoluteBlock(row, a, &block);
      p.push_back(block);
      for (int i = 0; i < 4; ++i) p.push_back(a.data[i]);
      for (int i = 0; i < 4; ++i) p.push_back(static_cast<uint8_t>(~a.data[i]));
      for (int i = 0; i < 4; ++i) p.push_back(a.data[i]);
      const uint8_t inverse = static_cast<uint8_t>(~block);
      p.insert(p.end(), {block, inverse, block, inverse});
      break;
    }
    case Recipe::kApdu:
      Leading(p, row, a);
      p.push_back(static_cast<uint8_t>(bytes >> 8));
      p.push_back(static_cast<uint8_t>(bytes));
      Append(p, a.data, bytes);
      break;
    case Recipe::kAddressed:
    case Recipe::kAddressedData:
      // The request flags and, addressed, the UID.
      if (Low(a.mode) == 0) {
        p.push_back(0x02);
      } else {
        p.push_back(0x22);
        Append(p, a.uid, 8);
      }
      Leading(p, row, a);
      Append(p, a.data, bytes);
      break;
  }
}

// One command: checks, parameters, frame, exchange, class echo, status, hand-out.
int Call(Op op, int32_t h, const Args& a) {
  const Row& row = kRows[op];
  if (int r = CheckArgs(row, a)) return r;
  if (!OutputsPresent(row, a)) return kClassMismatch;
  Params params;
  Build(row, a, params);

  const size_t l = params.size() + 2;
  WipedBuffer request(l + kFrameOverhead);
  request[0] = kStart;
  request[1] = static_cast<uint8_t>(l >> 8);
  request[2] = static_cast<uint8_t>(l);
  request[3] = row.cls;
  request[4] = row.command ? row.command : Low(a.caller);
  if (!params.empty()) std::memcpy(request.data() + 5, params.data(), params.size());
  request[l + 3] = kEnd;
  request[l + 4] = XorChecksum(request.data(), l + 4);

  WipedBuffer answer(row.answerArea);
  if (int r = ExchangeFrame(h, request.data(), request.size(), answer.data(), answer.size())) return r;
  if (answer[4] != row.cls) return kClassMismatch;
  // The exchange has checked that the frame holds status, both echoes and its data.
  const size_t n = ((static_cast<size_t>(answer[1]) << 8) | answer[2]) - kSmallestAnswerL;
  const uint8_t* d = answer.data() + 6;
  if (answer[3] != kStatusOk) {
    const int error = n >= 1 ? d[0] : 0;
    if (error == 0) return kErrorWithoutCode;
    if (row.vicinity && error == 1 && n >= 2) return 0x100 + d[1];
    return error;
  }
  return HandOut(row, d, n, a);
}

Op Pick(bool second, Op one, Op other) { return second ? other : one; }

}  // namespace

uint8_t S50Block(int sector, int block) { return Low(Low(sector) * 4 + Low(block)); }

bool S70Block(int sector, int block, uint8_t* absolute) {
  const int s = Low(sector), b = Low(block);
  if (b > 15 || s > 39 || (s < 32 && b > 3)) return false;
  *absolute = static_cast<uint8_t>(s < 32 ? s * 4 + b : 128 + (s - 32) * 16 + b);
  return true;
}

int OpenRU(int32_t* handle) {
  if (!handle) return kClassMismatch;
  if (*handle != kNoReader) return kAlreadyOpen;
  return OpenReader(handle, kReaderVendorId, kReaderProductId);
}
int CloseRU(int32_t* handle) { return handle ? CloseReader(handle) : kClassMismatch; }

int Reset(int32_t h, int code, uint8_t* out) { return Call(kReset, h, Args().Caller(code).Out(out)); }
int Led1Control(int32_t h, int state) { return Call(kLed1, h, Args().Caller(state)); }
int Led2Control(int32_t h, int state) { return Call(kLed2, h, Args().Caller(state)); }
int IcCardPowerOn(int32_t h) { return Call(kPowerOn, h, Args()); }
int IcCardPowerOff(int32_t h) { return Call(kPowerOff, h, Args()); }
int AutoTestICCard(int32_t h, uint8_t* out) { return Call(kAutoTest, h, Args().Out(out)); }

int ULDetectCard(int32_t h) { return Call(kULDetect, h, Args()); }
int ULGetCardID(int32_t h, uint8_t* out) { return Call(kULGetCardID, h, Args().Out(out)); }
int ULReadBlock(int32_t h, int page, uint8_t* out) { return Call(kULRead, h, Args().Bytes(page).Out(out)); }
int ULWriteBlock(int32_t h, int page, const uint8_t* data) { return Call(kULWrite, h, Args().Bytes(page).Data(data)); }
int ULHalt(int32_t h) { return Call(kULHalt, h, Args()); }

int MifareDetectCard(int32_t h, bool s70) { return Call(Pick(s70, kS50Detect, kS70Detect), h, Args()); }
int MifareGetCardID(int32_t h, bool s70, uint8_t* out) {
  return Call(Pick(s70, kS50GetCardID, kS70GetCardID), h, Args().Out(out));
}
int MifareLoadSecKey(int32_t h, bool s70, int p1, int p2, const uint8_t* key) {
  return Call(Pick(s70, kS50LoadKey, kS70LoadKey), h, Args().Bytes(p1, p2).Data(key));
}
int MifareReadBlock(int32_t h, bool s70, int sector, int block, uint8_t* out) {
  return Call(Pick(s70, kS50Read, kS70Read), h, Args().Bytes(sector, block).Out(out));
}
int MifareWriteBlock(int32_t h, bool s70, int sector, int block, const uint8_t* data) {
  return Call(Pick(s70, kS50Write, kS70Write), h, Args().Bytes(sector, block).Data(data));
}
int MifareInitValue(int32_t h, bool s70, int sector, int block, const uint8_t* value) {
  return Call(Pick(s70, kS50InitValue, kS70InitValue), h, Args().Bytes(sector, block).Data(value));
}
int MifareIncrement(int32_t h, bool s70, int sector, int block, const uint8_t* value) {
  return Call(Pick(s70, kS50Increment, kS70Increment), h, Args().Bytes(sector, block).Data(value));
}
int MifareDecrement(int32_t h, bool s70, int sector, int block, const uint8_t* value) {
  return Call(Pick(s70, kS50Decrement, kS70Decrement), h, Args().Bytes(sector, block).Data(value));
}
int MifareHalt(int32_t h, bool s70) { return Call(Pick(s70, kS50Halt, kS70Halt), h, Args()); }

int TypeActivate(int32_t h, bool typeB, uint8_t* out, int32_t* outLen) {
  return Call(Pick(typeB, kAActivate, kBActivate), h, Args().Out(out, outLen));
}
int TypeReadATR(int32_t h, bool typeB, uint8_t* out, int32_t* outLen) {
  return Call(Pick(typeB, kAReadATR, kBReadATR), h, Args().Out(out, outLen));
}
int TypePPSRequest(int32_t h, bool typeB, const uint8_t* pps) {
  return Call(Pick(typeB, kAPps, kBPps), h, Args().Data(pps));
}
int TypeAPDU(int32_t h, bool typeB, int p, const uint8_t* in, int m, uint8_t* out, int32_t* outLen) {
  return Call(Pick(typeB, kAApdu, kBApdu), h, Args().Bytes(p).Data(in, m).Out(out, outLen));
}
int TypeDeselect(int32_t h, bool typeB) { return Call(Pick(typeB, kADeselect, kBDeselect), h, Args()); }
int TypeHalt(int32_t h, bool typeB) { return Call(Pick(typeB, kAHalt, kBHalt), h, Args()); }

int SecondCardCode(int32_t h, uint8_t* out) { return Call(kCardCode, h, Args().Out(out)); }
int SecondCardUid(int32_t h, uint8_t* out) { return Call(kCardUid, h, Args().Out(out)); }
int SecondCardHalt(int32_t h) { return Call(kCardHalt, h, Args()); }

int V15693GetUid(int32_t h, uint8_t* out) { return Call(kVGetUid, h, Args().Out(out)); }
int V15693ReadData(int32_t h, int mode, const uint8_t* uid, int first, int count, uint8_t* out, uint8_t* last) {
  return Call(kVRead, h, Args().Addressed(mode, uid).Bytes(first, count).Out(out, nullptr, last));
}
int V15693WriteData(int32_t h, int mode, const uint8_t* uid, int first, int count, const uint8_t* data) {
  return Call(kVWrite, h, Args().Addressed(mode, uid).Bytes(first, count).Data(data));
}
int V15693ChooseCard(int32_t h, int mode, const uint8_t* uid) { return Call(kVChoose, h, Args().Addressed(mode, uid)); }
int V15693GetMessage(int32_t h, int mode, const uint8_t* uid, uint8_t* out) {
  return Call(kVGetMessage, h, Args().Addressed(mode, uid).Out(out));
}
int V15693ReadSafeBit(int32_t h, int mode, const uint8_t* uid, int first, int count, uint8_t* last, uint8_t* out) {
  return Call(kVReadSafeBit, h, Args().Addressed(mode, uid).Bytes(first, count).Out(out, nullptr, last));
}
int V15693WriteDSFID(int32_t h, int mode, const uint8_t* uid, int dsfid) {
  return Call(kVWriteDSFID, h, Args().Addressed(mode, uid).Bytes(dsfid));
}
int V15693WriteAFI(int32_t h, int mode, const uint8_t* uid, int afi) {
  return Call(kVWriteAFI, h, Args().Addressed(mode, uid).Bytes(afi));
}
int V15693LockBlock(int32_t h, int mode, const uint8_t* uid, int block) {
  return Call(kVLockBlock, h, Args().Addressed(mode, uid).Bytes(block));
}
int V15693LockAFI(int32_t h, int mode, const uint8_t* uid) { return Call(kVLockAFI, h, Args().Addressed(mode, uid)); }
int V15693LockDSFID(int32_t h, int mode, const uint8_t* uid) {
  return Call(kVLockDSFID, h, Args().Addressed(mode, uid));
}

int CpuCardColdReset(int32_t h, uint8_t* first, uint8_t* atr, uint8_t* atrLen) {
  return Call(kCpuColdReset, h, Args().Atr(first, atr, nullptr, atrLen));
}
int SimColdReset(int32_t h, uint8_t* first, uint8_t* atr, int32_t* atrLen) {
  return Call(kSimColdReset, h, Args().Atr(first, atr, atrLen, nullptr));
}
int CpuCardPowerOff(int32_t h) { return Call(kCpuPowerOff, h, Args()); }
int SimCardPowerOff(int32_t h) { return Call(kSimPowerOff, h, Args()); }
int CpuCardWarmReset(int32_t h, int mode, uint8_t* first, uint8_t* atr, uint8_t* atrLen) {
  return Call(kCpuWarmReset, h, Args().Bytes(mode).Atr(first, atr, nullptr, atrLen));
}
int SimWarmReset(int32_t h, int mode, uint8_t* first, uint8_t* atr, int32_t* atrLen) {
  return Call(kSimWarmReset, h, Args().Bytes(mode).Atr(first, atr, atrLen, nullptr));
}
int ContactApdu(int32_t h, bool sim, bool t1, int m, const uint8_t* in, uint8_t* out, int32_t* outLen) {
  const Op op = sim ? Pick(t1, kSimT0, kSimT1) : Pick(t1, kCpuT0, kCpuT1);
  return Call(op, h, Args().Data(in, m).Out(out, outLen));
}
int SimSelect(int32_t h, int slot) { return Call(kSimSelect, h, Args().Bytes(slot)); }

int Sle4442Reset(int32_t h) { return Call(k4442Reset, h, Args()); }
int Sle4442VerifyCode(int32_t h, const uint8_t* code) { return Call(k4442Verify, h, Args().Data(code)); }
int Sle4442Read(int32_t h, int address, int len, uint8_t* out) {
  return Call(k4442Read, h, Args().Bytes(address, len).Out(out).UpTo(Low(len)));
}
int Sle4442ReadProtectBits(int32_t h, uint8_t* out) { return Call(k4442ReadProtect, h, Args().Out(out).UpTo(32)); }
int Sle4442ReadSecurity(int32_t h, uint8_t* out) { return Call(k4442ReadSafety, h, Args().Out(out).UpTo(4)); }
int Sle4442Write(int32_t h, int address, int len, const uint8_t* data) {
  return Call(k4442Write, h, Args().Bytes(address, len).Data(data));
}
int Sle4442WriteProtectBits(int32_t h, int address, int len, const uint8_t* data) {
  return Call(k4442WriteProtect, h, Args().Bytes(address, len).Data(data));
}
int Sle4442ChangeCode(int32_t h, const uint8_t* code) { return Call(k4442Change, h, Args().Data(code)); }

int Sle4428Reset(int32_t h) { return Call(k4428Reset, h, Args()); }
int Sle4428VerifyCode(int32_t h, const uint8_t* code) { return Call(k4428Verify, h, Args().Data(code)); }
int Sle4428Read(int32_t h, int address, int len, uint8_t* out) {
  return Call(k4428Read, h, Args().Bytes(address, len).Out(out).UpTo(Low(len)));
}
int Sle4428ReadProtectBits(int32_t h, int address, int len, uint8_t* out) {
  return Call(k4428ReadProtect, h, Args().Bytes(address, len).Out(out).UpTo(Low(len)));
}
int Sle4428Write(int32_t h, int address, int len, const uint8_t* data) {
  return Call(k4428Write, h, Args().Bytes(address, len).Data(data));
}
int Sle4428WriteProtected(int32_t h, int address, int len, const uint8_t* data) {
  return Call(k4428WriteProtect, h, Args().Bytes(address, len).Data(data));
}
int Sle4428ChangeCode(int32_t h, const uint8_t* code) { return Call(k4428Change, h, Args().Data(code)); }

int At24Read(int32_t h, int type, int address, int len, uint8_t* out) {
  return Call(kAT24Read, h, Args().Caller(type).Bytes(address, len).Out(out).UpTo(Low(len)));
}
int At24Write(int32_t h, int type, int address, int len, const uint8_t* data) {
  return Call(kAT24Write, h, Args().Caller(type).Bytes(address, len).Data(data));
}
int At45Reset(int32_t h) { return Call(kAT45Reset, h, Args()); }
int At45Read(int32_t h, int page, uint8_t* out) { return Call(kAT45Read, h, Args().Bytes(page).Out(out).UpTo(kAt45PageBytes)); }
int At45Write(int32_t h, int page, const uint8_t* data) { return Call(kAT45Write, h, Args().Bytes(page).Data(data)); }

int At88sc102Reset(int32_t h) { return Call(k102Reset, h, Args()); }
int At88sc102VerifyCode(int32_t h, const uint8_t* code) { return Call(k102Verify, h, Args().Data(code)); }
int At88sc102Read(int32_t h, int address, int len, uint8_t* out) {
  return Call(k102Read, h, Args().Bytes(address, len).Out(out).UpTo(Low(len)));
}
int At88sc102Security1Erasure(int32_t h, int p1, int p2) { return Call(k102Erase1, h, Args().Bytes(p1, p2)); }
int At88sc102Security2ErasureApp1(int32_t h, const uint8_t* key) { return Call(k102Erase2App1, h, Args().Data(key)); }
int At88sc102Security2ErasureApp2(int32_t h, int p, const uint8_t* key) {
  return Call(k102Erase2App2, h, Args().Bytes(p).Data(key));
}
int At88sc102Write(int32_t h, int address, int len, const uint8_t* data) {
  return Call(k102Write, h, Args().Bytes(address, len).Data(data));
}
int At88sc102WriteCode(int32_t h, int zone, const uint8_t* code) {
  return Call(k102WriteCode, h, Args().Bytes(zone).Data(code));
}
int At88sc102SetMode(int32_t h, int mode) { return Call(k102SetMode, h, Args().Bytes(mode)); }
int At88sc102DisableEC2(int32_t h) { return Call(k102DisableEC2, h, Args()); }

int At88sc1604Reset(int32_t h) { return Call(k1604Reset, h, Args()); }
int At88sc1604VerifyCode(int32_t h, int zone, const uint8_t* code) {
  return Call(k1604Verify, h, Args().Bytes(zone).Data(code));
}
int At88sc1604Read(int32_t h, int address, int len, uint8_t* out) {
  return Call(k1604Read, h, Args().Bytes(address, len).Out(out).UpTo(Low(len)));
}
int At88sc1604Erase(int32_t h, int address, int len) { return Call(k1604Erase, h, Args().Bytes(address, len)); }
int At88sc1604Write(int32_t h, int address, int len, const uint8_t* data) {
  return Call(k1604Write, h, Args().Bytes(address, len).Data(data));
}
int At88sc1604WriteCode(int32_t h, int zone, const uint8_t* code) {
  return Call(k1604WriteCode, h, Args().Bytes(zone).Data(code));
}
int At88sc1604Personalize(int32_t h, int p) { return Call(k1604Personalize, h, Args().Bytes(p)); }

int At88sc1608Reset(int32_t h) { return Call(k1608Reset, h, Args()); }
int At88sc1608VerifyCode(int32_t h, int p, const uint8_t* code) {
  return Call(k1608Verify, h, Args().Bytes(p).Data(code));
}
int At88sc1608Read(int32_t h, int zone, int address, int len, uint8_t* out) {
  return Call(k1608Read, h, Args().Bytes(zone, address, len).Out(out).UpTo(Low(len)));
}
int At88sc1608Write(int32_t h, int zone, int address, int len, const uint8_t* data) {
  return Call(k1608Write, h, Args().Bytes(zone, address, len).Data(data));
}
int At88sc1608ReadFuses(int32_t h, uint8_t* f1, uint8_t* f2, uint8_t* f3) {
  return Call(k1608ReadFuses, h, Args().Fuses(f1, f2, f3));
}
int At88sc1608WriteFuses(int32_t h) { return Call(k1608WriteFuses, h, Args()); }
int At88sc1608InitAuth(int32_t h, const uint8_t* q) { return Call(k1608InitAuth, h, Args().Data(q)); }
int At88sc1608VerifyAuth(int32_t h, const uint8_t* q) { return Call(k1608VerifyAuth, h, Args().Data(q)); }
int At88sc1608WriteCode(int32_t h, int p, const uint8_t* code) {
  return Call(k1608WriteCode, h, Args().Bytes(p).Data(code));
}

}  // namespace tq415
