#include "tq415/commands.h"

#include <cstring>
#include <vector>

#include "tq415/transport.h"
#include "tq415/wiped_buffer.h"

namespace tq415 {
namespace {

// How an answer's data D[0 .. N-1] reach the caller.
enum class Answer {
  kStatus,     // nothing
  kData,       // D -> out
  kDataCount,  // D -> out, *count <- N
  kApdu,       // D[1 ..] -> out, *count <- N - 1
  kBlocks,     // D[0 .. N-2] -> out, *last <- D[N-1]
  kReset,      // out[0..3] <- 0, then D -> out
  kFirstByte,  // *out <- D[0]
};

struct Row {
  uint8_t cls;
  uint8_t command;  // 0: the caller's byte
  Answer answer;
  bool vicinity;  // ISO 15693 error results
  size_t answerArea;
};

struct Outputs {
  uint8_t* out = nullptr;
  int32_t* count = nullptr;
  uint8_t* last = nullptr;
};

constexpr Row Status(uint8_t cls, uint8_t command) { return {cls, command, Answer::kStatus, false, kAnswerBytes}; }
constexpr Row Data(uint8_t cls, uint8_t command) { return {cls, command, Answer::kData, false, kAnswerBytes}; }
constexpr Row Vicinity(uint8_t command, Answer answer) { return {'6', command, answer, true, kAnswerBytes}; }

bool OutputsPresent(const Row& row, const Outputs& o) {
  switch (row.answer) {
    case Answer::kStatus: return true;
    case Answer::kData:
    case Answer::kReset:
    case Answer::kFirstByte: return o.out != nullptr;
    case Answer::kDataCount:
    case Answer::kApdu: return o.out && o.count;
    case Answer::kBlocks: return o.out && o.last;
  }
  return false;
}

void HandOut(const Row& row, const uint8_t* d, size_t n, const Outputs& o) {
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
      if (n) *o.out = d[0];
      break;
  }
}

// One command: frame, exchange, class echo, status, hand-out.
int Run(const Row& row, int32_t h, uint8_t command, const std::vector<uint8_t>& params, const Outputs& o) {
  if (!OutputsPresent(row, o)) return kClassMismatch;
  const size_t l = params.size() + 2;
  WipedBuffer request(l + kFrameOverhead);
  request[0] = kStart;
  request[1] = static_cast<uint8_t>(l >> 8);
  request[2] = static_cast<uint8_t>(l);
  request[3] = row.cls;
  request[4] = row.command ? row.command : command;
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
  HandOut(row, d, n, o);
  return kOk;
}

// A parameter list that wipes itself, as keys and card codes pass through it.
struct Params : std::vector<uint8_t> {
  using std::vector<uint8_t>::vector;
  ~Params() {
    volatile uint8_t* v = data();
    for (size_t i = 0; i < size(); ++i) v[i] = 0;
  }
};

uint8_t Low(int v) { return static_cast<uint8_t>(v & 0xFF); }

void Append(Params& p, const uint8_t* bytes, size_t n) { p.insert(p.end(), bytes, bytes + n); }

uint8_t MifareClass(bool s70) { return s70 ? '3' : '2'; }
uint8_t TypeClass(bool typeB) { return typeB ? 'H' : '5'; }

bool AbsoluteBlock(bool s70, int sector, int block, uint8_t* a) {
  if (s70) return S70Block(sector, block, a);
  *a = S50Block(sector, block);
  return true;
}

// The block commands of both Mifare cards: the absolute block, then the block's data.
int MifareBlockCommand(int32_t h, bool s70, uint8_t command, int sector, int block, const uint8_t* data,
                       size_t dataBytes, bool valueImage) {
  uint8_t a = 0;
  if (!AbsoluteBlock(s70, sector, block, &a)) return kOutsideCard;
  if (dataBytes && !data) return kClassMismatch;
  Params p{a};
  if (valueImage) {
    for (int i = 0; i < 4; ++i) p.push_back(data[i]);
    for (int i = 0; i < 4; ++i) p.push_back(static_cast<uint8_t>(~data[i]));
    for (int i = 0; i < 4; ++i) p.push_back(data[i]);
    const uint8_t na = static_cast<uint8_t>(~a);
    p.insert(p.end(), {a, na, a, na});
  } else {
    Append(p, data, dataBytes);
  }
  return Run(Status(MifareClass(s70), command), h, 0, p, {});
}

// The addressing of every ISO 15693 command but GetUid: the request flags and, addressed, the UID.
bool Address(Params& p, int mode, const uint8_t* uid) {
  if (Low(mode) == 0) {
    p.push_back(0x02);
    return true;
  }
  if (!uid) return false;
  p.push_back(0x22);
  Append(p, uid, 8);
  return true;
}

int Vicinity15693(int32_t h, uint8_t command, Answer answer, int mode, const uint8_t* uid,
                  std::initializer_list<uint8_t> extra, const Outputs& o, const uint8_t* data = nullptr,
                  size_t dataBytes = 0) {
  Params p;
  if (!Address(p, mode, uid)) return kClassMismatch;
  p.insert(p.end(), extra);
  Append(p, data, dataBytes);
  return Run(Vicinity(command, answer), h, 0, p, o);
}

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

int Reset(int32_t h, int code, uint8_t* out) {
  Outputs o;
  o.out = out;
  return Run({'0', 0, Answer::kReset, false, kResetAnswerBytes}, h, Low(code), {}, o);
}
int Led1Control(int32_t h, int state) { return Run(Status('7', 0), h, Low(state), {}, {}); }
int Led2Control(int32_t h, int state) { return Run(Status('8', 0), h, Low(state), {}, {}); }
int IcCardPowerOn(int32_t h) { return Run(Status('E', '0'), h, 0, {}, {}); }
int IcCardPowerOff(int32_t h) { return Run(Status('E', '1'), h, 0, {}, {}); }
int AutoTestICCard(int32_t h, uint8_t* out) {
  Outputs o;
  o.out = out;
  return Run({'4', '0', Answer::kFirstByte, false, kAnswerBytes}, h, 0, {}, o);
}

int ULDetectCard(int32_t h) { return Run(Status('1', '0'), h, 0, {}, {}); }
int ULGetCardID(int32_t h, uint8_t* out) {
  Outputs o;
  o.out = out;
  return Run(Data('1', '1'), h, 0, {}, o);
}
int ULReadBlock(int32_t h, int page, uint8_t* out) {
  Outputs o;
  o.out = out;
  return Run(Data('1', '2'), h, 0, {Low(page)}, o);
}
int ULWriteBlock(int32_t h, int page, const uint8_t* data) {
  if (!data) return kClassMismatch;
  Params p{Low(page)};
  Append(p, data, 16);
  return Run(Status('1', '3'), h, 0, p, {});
}
int ULHalt(int32_t h) { return Run(Status('1', '4'), h, 0, {}, {}); }

int MifareDetectCard(int32_t h, bool s70) { return Run(Status(MifareClass(s70), '0'), h, 0, {}, {}); }
int MifareGetCardID(int32_t h, bool s70, uint8_t* out) {
  Outputs o;
  o.out = out;
  return Run(Data(MifareClass(s70), '1'), h, 0, {}, o);
}
int MifareLoadSecKey(int32_t h, bool s70, int p1, int p2, const uint8_t* key) {
  if (!key) return kClassMismatch;
  Params p{Low(p1), Low(p2)};
  Append(p, key, 6);
  return Run(Status(MifareClass(s70), '2'), h, 0, p, {});
}
int MifareReadBlock(int32_t h, bool s70, int sector, int block, uint8_t* out) {
  uint8_t a = 0;
  if (!AbsoluteBlock(s70, sector, block, &a)) return kOutsideCard;
  Outputs o;
  o.out = out;
  return Run(Data(MifareClass(s70), '3'), h, 0, {a}, o);
}
int MifareWriteBlock(int32_t h, bool s70, int sector, int block, const uint8_t* data) {
  return MifareBlockCommand(h, s70, '4', sector, block, data, 16, false);
}
int MifareInitValue(int32_t h, bool s70, int sector, int block, const uint8_t* value) {
  return MifareBlockCommand(h, s70, '5', sector, block, value, 4, true);
}
int MifareIncrement(int32_t h, bool s70, int sector, int block, const uint8_t* value) {
  return MifareBlockCommand(h, s70, '6', sector, block, value, 4, false);
}
int MifareDecrement(int32_t h, bool s70, int sector, int block, const uint8_t* value) {
  return MifareBlockCommand(h, s70, '7', sector, block, value, 4, false);
}
int MifareHalt(int32_t h, bool s70) { return Run(Status(MifareClass(s70), '8'), h, 0, {}, {}); }

int TypeActivate(int32_t h, bool typeB, uint8_t* out, int32_t* outLen) {
  Outputs o;
  o.out = out;
  o.count = outLen;
  return Run({TypeClass(typeB), '0', Answer::kDataCount, false, kAnswerBytes}, h, 0, {}, o);
}
int TypeReadATR(int32_t h, bool typeB, uint8_t* out, int32_t* outLen) {
  Outputs o;
  o.out = out;
  o.count = outLen;
  return Run({TypeClass(typeB), '1', Answer::kDataCount, false, kAnswerBytes}, h, 0, {}, o);
}
int TypePPSRequest(int32_t h, bool typeB, const uint8_t* pps) {
  if (!pps) return kClassMismatch;
  return Run(Status(TypeClass(typeB), '2'), h, 0, {pps[0], pps[1]}, {});
}
int TypeAPDU(int32_t h, bool typeB, int p, const uint8_t* in, int m, uint8_t* out, int32_t* outLen) {
  const size_t length = static_cast<size_t>(m & 0xFFFF);
  if (length > kMaxApduBytes || (length && !in)) return kClassMismatch;
  Params params{Low(p), static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
  Append(params, in, length);
  Outputs o;
  o.out = out;
  o.count = outLen;
  return Run({TypeClass(typeB), '3', Answer::kApdu, false, kAnswerBytes}, h, 0, params, o);
}
int TypeDeselect(int32_t h, bool typeB) { return Run(Status(TypeClass(typeB), '4'), h, 0, {}, {}); }
int TypeHalt(int32_t h, bool typeB) { return Run(Status(TypeClass(typeB), '5'), h, 0, {}, {}); }

int SecondCardCode(int32_t h, uint8_t* out) {
  Outputs o;
  o.out = out;
  return Run(Data('I', '0'), h, 0, {}, o);
}
int SecondCardUid(int32_t h, uint8_t* out) {
  Outputs o;
  o.out = out;
  return Run(Data('I', '1'), h, 0, {}, o);
}
int SecondCardHalt(int32_t h) { return Run(Status('I', '2'), h, 0, {}, {}); }

int V15693GetUid(int32_t h, uint8_t* out) {
  Outputs o;
  o.out = out;
  return Run(Vicinity('0', Answer::kData), h, 0, {}, o);
}
int V15693ReadData(int32_t h, int mode, const uint8_t* uid, int first, int count, uint8_t* out, uint8_t* last) {
  Outputs o;
  o.out = out;
  o.last = last;
  return Vicinity15693(h, '1', Answer::kBlocks, mode, uid, {Low(first), Low(count)}, o);
}
int V15693WriteData(int32_t h, int mode, const uint8_t* uid, int first, int count, const uint8_t* data) {
  const size_t bytes = 4u * Low(count);
  if (bytes && !data) return kClassMismatch;
  return Vicinity15693(h, '2', Answer::kStatus, mode, uid, {Low(first), Low(count)}, {}, data, bytes);
}
int V15693ChooseCard(int32_t h, int mode, const uint8_t* uid) {
  return Vicinity15693(h, '3', Answer::kStatus, mode, uid, {}, {});
}
int V15693GetMessage(int32_t h, int mode, const uint8_t* uid, uint8_t* out) {
  Outputs o;
  o.out = out;
  return Vicinity15693(h, '4', Answer::kData, mode, uid, {}, o);
}
int V15693ReadSafeBit(int32_t h, int mode, const uint8_t* uid, int first, int count, uint8_t* last, uint8_t* out) {
  Outputs o;
  o.out = out;
  o.last = last;
  return Vicinity15693(h, '5', Answer::kBlocks, mode, uid, {Low(first), Low(count)}, o);
}
int V15693WriteDSFID(int32_t h, int mode, const uint8_t* uid, int dsfid) {
  return Vicinity15693(h, '6', Answer::kStatus, mode, uid, {Low(dsfid)}, {});
}
int V15693WriteAFI(int32_t h, int mode, const uint8_t* uid, int afi) {
  return Vicinity15693(h, '7', Answer::kStatus, mode, uid, {Low(afi)}, {});
}
int V15693LockBlock(int32_t h, int mode, const uint8_t* uid, int block) {
  return Vicinity15693(h, ':', Answer::kStatus, mode, uid, {Low(block)}, {});
}
int V15693LockAFI(int32_t h, int mode, const uint8_t* uid) {
  return Vicinity15693(h, ';', Answer::kStatus, mode, uid, {}, {});
}
int V15693LockDSFID(int32_t h, int mode, const uint8_t* uid) {
  return Vicinity15693(h, '<', Answer::kStatus, mode, uid, {}, {});
}

}  // namespace tq415
