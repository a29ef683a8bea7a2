/*
 * Writes and reads the marker segments of a WSQ stream. Each writer puts out the marker, a 16-bit
 * length that counts itself but not the marker, and the body; the readers start at the length, so
 * getc_marker_wsq must have taken the marker first. Real numbers travel as an integer and a power
 * of ten, made by ScaleNumber and undone by UnscaleNumber. The first nonzero code from a byte call
 * is returned at once, which can leave a segment half written or the cursor inside one.
 */
#include "wsq/segments.h"

#include <cstring>

#include "wsq/diagnostics.h"

namespace fpalgo {
namespace wsq {
namespace {

// Takes three bytes: the scale, then the 16-bit integer. Values too large for the field are stored
// as 65535, so callers that must not lose them check first.
int PutScaled16(float v, OutputBuffer& out) {
  uint8_t scale;
  uint32_t raw;
  ScaleNumber(v, 0xFFFFu, &scale, &raw);
  if (int ret = putc_byte(scale, out)) return ret;
  return putc_ushort(static_cast<uint16_t>(raw), out);
}

int GetScaled16(float* v, InputCursor& in) {
  uint8_t scale;
  uint16_t raw;
  if (int ret = getc_byte(&scale, in)) return ret;
  if (int ret = getc_ushort(&raw, in)) return ret;
  *v = UnscaleNumber(scale, raw);
  return 0;
}

// Stores taps from the centre (index len / 2) to the end: sign byte, scale, 32-bit magnitude.
int PutFilterHalf(const float* taps, int len, const char* name, int tooHighCode, OutputBuffer& out) {
  // The filters are symmetric, so half is enough: 9 taps store indices 4 to 8, five entries of 6
  // bytes each.
  for (int i = len / 2; i < len; ++i) {
    // Compared as a double because a float cannot hold 4294967295 exactly.
    const double magnitude = taps[i] < 0 ? -static_cast<double>(taps[i]) : taps[i];
    // Refused here, since ScaleNumber would quietly store the limit instead.
    if (magnitude >= 4294967295.0) {
      char number[64];
      FormatFixed(taps[i], number, sizeof number);
      Report("ERROR: putc_transform_table : %s[%d] to high at %s\n", name, i, number);
      return tooHighCode;
    }
    uint8_t scale;
    uint32_t raw;
    ScaleNumber(magnitude, 0xFFFFFFFFu, &scale, &raw);
    if (int ret = putc_byte(taps[i] < 0 ? 1 : 0, out)) return ret;
    if (int ret = putc_byte(scale, out)) return ret;
    if (int ret = putc_uint(raw, out)) return ret;
  }
  return 0;
}

// Reads the len - len / 2 stored taps of one analysis filter, centre first, signs applied.
int GetFilterHalf(float* half, int len, InputCursor& in) {
  for (int i = 0; i < len - len / 2; ++i) {
    uint8_t sign, scale;
    uint32_t raw;
    if (int ret = getc_byte(&sign, in)) return ret;
    if (int ret = getc_byte(&scale, in)) return ret;
    if (int ret = getc_uint(&raw, in)) return ret;
    const float v = UnscaleNumber(scale, raw);
    // Any nonzero sign byte counts as negative.
    half[i] = sign ? -v : v;
  }
  return 0;
}

// kAny is a plain numeric range, so it also accepts SOI, SOF and SOB wherever they turn up; the
// other sets name their markers one by one.
bool InSet(uint16_t marker, MarkerSet set) {
  const bool table = marker == DTT_WSQ || marker == DQT_WSQ || marker == DHT_WSQ || marker == COM_WSQ;
  switch (set) {
    case MarkerSet::kSoi: return marker == SOI_WSQ;
    case MarkerSet::kTablesOrSof: return table || marker == SOF_WSQ;
    case MarkerSet::kTablesOrSob: return table || marker == SOB_WSQ;
    case MarkerSet::kAny: return marker >= SOI_WSQ && marker <= COM_WSQ;
  }
  return false;
}

// Reads one table into locals and touches its slot only when all its bytes have arrived, so a
// truncated table leaves the slot as it was.
int GetHuffmanTable(HuffmanTable* slots, bool firstOfSegment, int* bytesLeft, InputCursor& in) {
  if (*bytesLeft <= 0) {
    Report("ERROR : getc_huffman_table : no huffman table bytes remaining\n");
    return -2;
  }
  uint8_t id;
  if (int ret = getc_byte(&id, in)) return ret;
  if (id >= kMaxHuffTables) {
    Report("ERROR : getc_huffman_table : huffman table number %d out of range\n", id);
    return -2;
  }
  uint8_t bits[kMaxHuffBits];
  if (int ret = getc_bytes(bits, kMaxHuffBits, in)) return ret;
  int count = 0;
  // bits[i] is the number of codes of one length, so the sum is the number of value bytes that
  // follow.
  for (uint8_t b : bits) count += b;
  // Has to precede the read below, which fills an array of kMaxHuffCounts bytes.
  if (count > kMaxHuffCounts) {
    Report("ERROR : getc_huffman_table : num_hufvals (%d) is largerthan MAX_HUFFCOUNTS (%d)\n",
           count, kMaxHuffCounts);
    return -4;
  }
  uint8_t values[kMaxHuffCounts];
  if (int ret = getc_bytes(values, static_cast<size_t>(count), in)) return ret;
  *bytesLeft -= 1 + kMaxHuffBits + count;

  HuffmanTable& slot = slots[id];
  // Only the first table of a segment may replace one already defined; a later one that meets a
  // filled slot ends the read with an error.
  if (!firstOfSegment && slot.defined) return -2;
  std::memcpy(slot.bits, bits, sizeof bits);
  // Clears what a longer earlier table would leave behind the new values.
  std::memset(slot.values, 0, sizeof slot.values);
  std::memcpy(slot.values, values, static_cast<size_t>(count));
  slot.valueCount = count;
  slot.defined = true;
  return 0;
}

}  // namespace

// Finds the largest power of ten that keeps v below limit, so the integer carries as many digits
// as fit. With limit 65535, 0.44 grows to 440000 after six steps; one step back gives raw 44000
// and scale 5.
void ScaleNumber(double v, uint32_t limit, uint8_t* scale, uint32_t* raw) {
  // Written so that NaN, as well as zero and negative values, is stored as 0.
  if (!(v > 0)) {
    *scale = 0;
    *raw = 0;
    return;
  }
  long double x = v;
  int count = 0;
  // The cap on count keeps the scale within its byte for tiny values.
  while (x < static_cast<long double>(limit) && count < 255) {
    x *= 10;
    ++count;
  }
  if (count == 0) {
    // Not representable in the field; the largest value it holds.
    *scale = 0;
    *raw = limit;
    return;
  }
  x *= 0.1L;
  --count;
  // Rounds to nearest; the clamp below is needed because adding a half can reach the limit.
  const long double rounded = x + 0.5L;
  *scale = static_cast<uint8_t>(count);
  *raw = rounded >= static_cast<long double>(limit) ? limit : static_cast<uint32_t>(rounded);
}

float UnscaleNumber(uint8_t scale, uint32_t raw) {
  float v = static_cast<float>(raw);
  // Each step rounds to float, so a single division by the power of ten could differ in the last
  // bits and change decoded values.
  for (int i = 0; i < scale; ++i) v = static_cast<float>(v * 0.1);
  return v;
}

// Height goes before width, and both are cut to 16 bits, so callers must pass sizes up to 65535.
int putc_frame_header(int width, int height, float m_shift, float r_scale, OutputBuffer& out) {
  if (int ret = putc_ushort(SOF_WSQ, out)) return ret;
  // 2 for the length, 2 for black and white, 4 for the size, 3 + 3 for shift and scale, 1 for the
  // encoder and 2 for the software number.
  if (int ret = putc_ushort(17, out)) return ret;
  if (int ret = putc_byte(0, out)) return ret;
  if (int ret = putc_byte(255, out)) return ret;
  if (int ret = putc_ushort(static_cast<uint16_t>(height), out)) return ret;
  if (int ret = putc_ushort(static_cast<uint16_t>(width), out)) return ret;
  if (int ret = PutScaled16(m_shift, out)) return ret;
  if (int ret = PutScaled16(r_scale, out)) return ret;
  if (int ret = putc_byte(0, out)) return ret;
  return putc_ushort(0, out);
}

int putc_transform_table(const float* lofilt, int lolen, const float* hifilt, int hilen,
                         OutputBuffer& out) {
  const int fields = (lolen - lolen / 2) + (hilen - hilen / 2);
  if (int ret = putc_ushort(DTT_WSQ, out)) return ret;
  // The 4 covers the length and both tap counts. Filters of 9 and 7 taps have 5 + 4 = 9 stored
  // fields, giving 4 + 54 = 58.
  if (int ret = putc_ushort(static_cast<uint16_t>(4 + 6 * fields), out)) return ret;
  if (int ret = putc_byte(static_cast<uint8_t>(lolen), out)) return ret;
  if (int ret = putc_byte(static_cast<uint8_t>(hilen), out)) return ret;
  if (int ret = PutFilterHalf(lofilt, lolen, "lofilt", -82, out)) return ret;
  return PutFilterHalf(hifilt, hilen, "hifilt", -83, out);
}

int putc_quantization_table(const float* q, const float* z, OutputBuffer& out) {
  if (int ret = putc_ushort(DQT_WSQ, out)) return ret;
  // 2 for the length, 3 for the bin centre and 64 pairs of 6 bytes, so it holds only while
  // kMaxSubbands is 64.
  if (int ret = putc_ushort(389, out)) return ret;
  // The bin centre is fixed at 0.44, stored as 44 / 10^2.
  if (int ret = putc_byte(2, out)) return ret;
  if (int ret = putc_ushort(44, out)) return ret;
  for (int k = 0; k < kMaxSubbands; ++k) {
    // A Q of 0 marks a subband that is not coded, and its Z is dropped too. Entries from 60 on are
    // written as zeros without reading q or z, yet must be present to fill the table.
    if (k >= 60 || q[k] == 0.0f) {
      const uint8_t zeros[6] = {0, 0, 0, 0, 0, 0};
      if (int ret = putc_bytes(zeros, 6, out)) return ret;
      continue;
    }
    char number[64];
    if (q[k] >= 65535.0f) {
      FormatFixed(q[k], number, sizeof number);
      Report("ERROR : putc_quantization_table : Q[%d] to high at %s\n", k, number);
      return -86;
    }
    if (z[k] >= 65535.0f) {
      FormatFixed(z[k], number, sizeof number);
      Report("ERROR : putc_quantization_table : Z[%d] to high at %s\n", k, number);
      return -87;
    }
    if (int ret = PutScaled16(q[k], out)) return ret;
    if (int ret = PutScaled16(z[k], out)) return ret;
  }
  return 0;
}

int putc_huffman_table(uint16_t marker, int tableId, const uint8_t* bits, const uint8_t* values,
                       OutputBuffer& out) {
  int count = 0;
  for (int i = 0; i < kMaxHuffBits; ++i) count += bits[i];
  if (int ret = putc_ushort(marker, out)) return ret;
  // Length field, table id, the counts and the values; values must hold at least as many bytes as
  // the counts add up to.
  if (int ret = putc_ushort(static_cast<uint16_t>(3 + kMaxHuffBits + count), out)) return ret;
  if (int ret = putc_byte(static_cast<uint8_t>(tableId), out)) return ret;
  if (int ret = putc_bytes(bits, kMaxHuffBits, out)) return ret;
  return putc_bytes(values, count, out);
}

int putc_block_header(int tableId, OutputBuffer& out) {
  if (int ret = putc_ushort(SOB_WSQ, out)) return ret;
  if (int ret = putc_ushort(3, out)) return ret;
  return putc_byte(static_cast<uint8_t>(tableId), out);
}

int putc_comment(uint16_t marker, const char* text, int length, OutputBuffer& out) {
  // The length field counts its own two bytes, so 65533 bytes of text are the most it can
  // describe.
  if (length < 0 || length > 0xFFFF - 2) {
    Report("ERROR : putc_comment : comment of %d bytes does not fit a segment\n", length);
    return -2;
  }
  if (int ret = putc_ushort(marker, out)) return ret;
  if (int ret = putc_ushort(static_cast<uint16_t>(length + 2), out)) return ret;
  return putc_bytes(reinterpret_cast<const uint8_t*>(text), length, out);
}

// The two bytes are consumed even when the marker is refused, but *marker is set only on success.
// The error code tells which set was expected.
int getc_marker_wsq(uint16_t* marker, MarkerSet set, InputCursor& in) {
  uint16_t m;
  if (int ret = getc_ushort(&m, in)) return ret;
  if (!InSet(m, set)) {
    switch (set) {
      case MarkerSet::kSoi:
        Report("ERROR : getc_marker_wsq : No SOI marker. {%04X}\n", m);
        return -88;
      case MarkerSet::kTablesOrSof:
        Report("ERROR : getc_marker_wsq : No SOF, Table, or comment markers.\n");
        return -89;
      case MarkerSet::kTablesOrSob:
        Report("ERROR : getc_marker_wsq : No SOB, Table, or comment markers.{%04X}\n", m);
        return -90;
      case MarkerSet::kAny:
        // Separates data that is no marker at all from a marker code outside the known range.
        if ((m & 0xFF00) != 0xFF00) {
          Report("ERROR : getc_marker_wsq : no marker found {%04X}\n", m);
          return -91;
        }
        Report("ERROR : getc_marker_wsq : {%04X} not a valid marker\n", m);
        return -92;
    }
  }
  *marker = m;
  return 0;
}

int getc_table_wsq(uint16_t marker, DecoderTables& tables, InputCursor& in) {
  switch (marker) {
    case DTT_WSQ: return getc_transform_table(tables.dtt, in);
    case DQT_WSQ: return getc_quantization_table(tables.dqt, in);
    case DHT_WSQ: return getc_dht_tables(tables.dht, in);
    // The text is not kept, but reading it moves the cursor to the next marker.
    case COM_WSQ: {
      Text dropped;
      return getc_comment(dropped, in);
    }
    default:
      Report("ERROR: getc_table_wsq : Invalid table defined -> {%u}\n", static_cast<unsigned>(marker));
      return -93;
  }
}

// Both halves are read before dtt is touched, so a truncated segment leaves the previous filters
// whole.
int getc_transform_table(TransformTable& dtt, InputCursor& in) {
  uint16_t length;
  uint8_t lolen, hilen;
  if (int ret = getc_ushort(&length, in)) return ret;
  if (int ret = getc_byte(&lolen, in)) return ret;
  if (int ret = getc_byte(&hilen, in)) return ret;
  float aLo[kMaxFilterTaps], aHi[kMaxFilterTaps];
  if (int ret = GetFilterHalf(aLo, lolen, in)) return ret;
  if (int ret = GetFilterHalf(aHi, hilen, in)) return ret;

  // The analysis lowpass gives the synthesis highpass, the analysis highpass the synthesis lowpass.
  const int hc = lolen / 2;
  // Rebuilds the full filter from its centre outwards, flipping the sign of every second tap. For
  // 9 taps hc is 4: i = 0 writes index 4, i = 1 writes 5 and 3 negated, and i = 4 writes 8 and 0.
  for (int i = 0; i < lolen - hc; ++i) {
    const float v = (i % 2) ? -aLo[i] : aLo[i];
    dtt.hifilt[hc + i] = v;
    if (lolen % 2) {
      dtt.hifilt[hc - i] = v;
    } else {
      // An even length has no centre tap: with 8 taps i = 0 fills 4 and 3, and the mirrored half
      // takes the opposite sign.
      dtt.hifilt[hc - 1 - i] = -v;
    }
  }
  const int lc = hilen / 2;
  for (int j = 0; j < hilen - lc; ++j) {
    const bool odd = hilen % 2;
    // For an even length the alternation starts with a negated tap, and both halves then carry the
    // same sign.
    const bool negate = odd ? (j % 2) != 0 : (j % 2) == 0;
    const float v = negate ? -aHi[j] : aHi[j];
    dtt.lofilt[lc + j] = v;
    if (odd) {
      dtt.lofilt[lc - j] = v;
    } else {
      dtt.lofilt[lc - 1 - j] = v;
    }
  }
  // The lengths swap along with the filters, as each synthesis filter is made from the opposite
  // analysis filter.
  dtt.hilen = lolen;
  dtt.lolen = hilen;
  dtt.loDefined = true;
  dtt.hiDefined = true;
  return 0;
}

int getc_quantization_table(QuantizationTable& dqt, InputCursor& in) {
  uint16_t length;
  if (int ret = getc_ushort(&length, in)) return ret;
  if (int ret = GetScaled16(&dqt.binCenter, in)) return ret;
  for (int k = 0; k < kMaxSubbands; ++k) {
    if (int ret = GetScaled16(&dqt.q[k], in)) return ret;
    if (int ret = GetScaled16(&dqt.z[k], in)) return ret;
  }
  // Set only after all pairs are in; unquantize refuses a table without it.
  dqt.defined = true;
  return 0;
}

int getc_dht_tables(HuffmanTable* slots, InputCursor& in) {
  uint16_t length;
  if (int ret = getc_ushort(&length, in)) return ret;
  int bytesLeft = static_cast<int>(length) - 2;
  bool first = true;
  // A segment must hold at least one table: a length of 2 leaves 0 bytes and the first call fails.
  // If a table runs past the stated length, bytesLeft turns negative and the next call reports it,
  // which also ends the loop.
  do {
    if (int ret = GetHuffmanTable(slots, first, &bytesLeft, in)) return ret;
    first = false;
  } while (bytesLeft != 0);
  return 0;
}

// Fields are stored as they are read, so after an error h may be partly filled and should not be
// used.
int getc_frame_header(FrameHeader& h, InputCursor& in) {
  uint16_t length;
  if (int ret = getc_ushort(&length, in)) return ret;
  if (int ret = getc_byte(&h.black, in)) return ret;
  if (int ret = getc_byte(&h.white, in)) return ret;
  if (int ret = getc_ushort(&h.height, in)) return ret;
  if (int ret = getc_ushort(&h.width, in)) return ret;
  if (int ret = GetScaled16(&h.m_shift, in)) return ret;
  if (int ret = GetScaled16(&h.r_scale, in)) return ret;
  if (int ret = getc_byte(&h.wsq_encoder, in)) return ret;
  return getc_ushort(&h.software, in);
}

int getc_block_header(int* tableId, InputCursor& in) {
  uint16_t length;
  uint8_t id;
  if (int ret = getc_ushort(&length, in)) return ret;
  if (int ret = getc_byte(&id, in)) return ret;
  *tableId = id;
  return 0;
}

int getc_comment(Text& text, InputCursor& in) {
  uint16_t length;
  if (int ret = getc_ushort(&length, in)) return ret;
  // Without this the subtraction below would wrap to a huge size.
  if (length < 2) {
    Report("ERROR : getc_comment : comment length %d too small\n", length);
    return -2;
  }
  const size_t n = length - 2u;
  // Checked before reserving, so a length beyond the input costs no allocation.
  if (n > in.remaining()) {
    Report("ERROR : getc_bytes : premature End Of Buffer\n");
    return -40;
  }
  // Built aside and moved at the end, so text keeps its old content on failure.
  Text result;
  if (!result.Reserve(n)) {
    Report("ERROR : getc_comment : malloc : comment\n");
    return -2;
  }
  // The space is already reserved, so this neither allocates nor fails.
  result.Append(reinterpret_cast<const char*>(in.cur), n);
  in.cur += n;
  text = static_cast<Text&&>(result);
  return 0;
}

int getc_skip_marker_segment(uint16_t marker, InputCursor& in) {
  uint16_t length;
  if (int ret = getc_ushort(&length, in)) return ret;
  // The length bytes are already consumed: a length of 12 leaves 10 to skip.
  const int skip = static_cast<int>(length) - 2;
  // A length below 2 would move backwards; a segment ending at the input's end leaves no marker.
  if (skip < 0 || static_cast<size_t>(skip) >= in.remaining()) {
    Report("ERROR : getc_skip_marker_segment : unexpected end of buffer when parsing marker %d "
           "segment of length %d\n",
           marker, skip);
    return -2;
  }
  in.cur += skip;
  return 0;
}

}  // namespace wsq
}  // namespace fpalgo
