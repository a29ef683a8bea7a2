/*
 * Compresses 256 x 360 grey images into records of kRecordBytes, unpacks them again and checks the
 * bytes, messages, return codes and picture quality. The CompressedRecord fixture fills its
 * buffers with marker values before it compresses, so a test can tell what CompressRecord wrote
 * from what it left alone. The stream inside a record is also compared with what EncodeWsqImage
 * and DecodeWsqImage give directly. Damaged and mutated records must fail with the right code and
 * leave the output image untouched. A parameterised suite pins the bytes of whole ratio ranges by
 * CRC-32, and two tests run the codec in several threads.
 */
#include "wsq/record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fpalgo/alloc.h"
#include "fpalgo/crc8.h"
#include "fpalgo/library.h"
#include "digest.h"
#include "messages.h"
#include "smooth_images.h"
#include "testing/images.h"
#include "wsq/codec.h"
#include "wsq/segments.h"

using namespace fpalgo::wsq;

namespace {

using Record = std::vector<uint8_t>;

// The messages of the record, in code page 936, byte by byte.
const char kRatioTooLow[] =  // 无法实现指定的压缩率,最小压缩倍数5.
    "\xCE\xDE\xB7\xA8\xCA\xB5\xCF\xD6\xD6\xB8\xB6\xA8\xB5\xC4\xD1\xB9\xCB\xF5\xC2\xCA,"
    "\xD7\xEE\xD0\xA1\xD1\xB9\xCB\xF5\xB1\xB6\xCA\xFD" "5.";
// The closing digits stand in a literal of their own, here and above, because a hex escape takes
// in every hex digit after it: written together, \xFD50 would be one escape.
const char kRatioTooHigh[] =  // 无法实现指定的压缩率,最大压缩倍数50.
    "\xCE\xDE\xB7\xA8\xCA\xB5\xCF\xD6\xD6\xB8\xB6\xA8\xB5\xC4\xD1\xB9\xCB\xF5\xC2\xCA,"
    "\xD7\xEE\xB4\xF3\xD1\xB9\xCB\xF5\xB1\xB6\xCA\xFD" "50.";
// Goes with result -9 when the encoder fails. No split is needed here, since an exclamation mark
// is not a hex digit and ends the escape.
const char kCompressFailed[] = "\xD1\xB9\xCB\xF5\xCD\xBC\xCF\xF1\xCA\xA7\xB0\xDC!";  // 压缩图像失败!
// Goes with result -1 when the stored stream length is refused before decoding.
const char kBadParameter[] = "\xB2\xCE\xCA\xFD\xB4\xED\xCE\xF3!";                    // 参数错误!
// Goes with result -3 when the length is acceptable but the stream does not decode to an image
// that fits.
const char kDecompressFailed[] = "\xBD\xE2\xD1\xB9\xB4\xED\xCE\xF3!";                // 解压错误!

using wsq_test::Crc32;

// Bytes 20 and 21 hold the length with the high byte first: 0x24, 0x00 is 9216. The stream itself
// starts at byte 22.
int StreamLength(const Record& r) { return r[20] * 256 + r[21]; }

// Peak signal-to-noise ratio in dB for 8-bit samples; a mean squared error of 1 gives about 48.1.
// The tiny addend keeps the division defined for identical images, which come out near 168 dB. a
// must not be empty, and b must be at least as long as a.
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double se = 0;
  for (size_t i = 0; i < a.size(); ++i) se += (a[i] - b[i]) * (a[i] - b[i]);
  return 10 * std::log10(255.0 * 255.0 / (se / a.size() + 1e-12));
}

class CompressedRecord : public ::testing::Test {
 protected:
  // Compresses *image, or the fixture's own print when image is null, with the header arguments 7,
  // 8 and 9. The record starts as 0xAB and the message as 64 bytes of 0x01, so bytes that
  // CompressRecord did not touch stay recognisable.
  Record Compress(int ratio, int* result, const std::vector<uint8_t>* image = nullptr) {
    Record r(kRecordBytes, 0xAB);
    message_.assign(64, '\x01');
    *result = CompressRecord(7, 8, 9, (image ? *image : image_).data(), ratio, r.data(), &message_[0]);
    return r;
  }
  // Reads up to the first NUL, so it is meaningful only after a call that wrote a message.
  std::string Message() const { return std::string(message_.c_str()); }

  std::vector<uint8_t> image_ = testing_support::FingerprintLikeImage(256, 360, 1);
  std::string message_;
};

// 4 and 51 are the nearest ratios outside the range, and -3 stands for negative ones. The refusal
// has to come before the record is touched, hence the check that every byte is still 0xAB.
TEST_F(CompressedRecord, RatiosOutsideFiveToFifty) {
  struct Row {
    int ratio;
    const char* message;
  } const rows[] = {{4, kRatioTooLow}, {-3, kRatioTooLow}, {51, kRatioTooHigh}};
  for (const Row& row : rows) {
    int ret = 0;
    const Record r = Compress(row.ratio, &ret);
    EXPECT_EQ(ret, -1);
    EXPECT_EQ(Message(), row.message);
    for (uint8_t b : r) ASSERT_EQ(b, 0xAB);
  }
  // 20 bytes and a comma, then 12 bytes and three closing characters make 36, so with its NUL the
  // message fits the 64-byte buffers used here.
  EXPECT_EQ(std::strlen(kRatioTooHigh), 36u);  // the longest message
}

TEST_F(CompressedRecord, Layout) {
  int ret = 0;
  const Record r = Compress(10, &ret);
  ASSERT_EQ(ret, 1);
  EXPECT_EQ(message_[0], '\x01');   // nothing written on success
  // The arguments 7, 8 and 9 land in bytes 2, 4 and 5; the other three bytes are fixed.
  const uint8_t head[6] = {0x59, 0x03, 7, 0x0E, 8, 9};
  EXPECT_EQ(0, std::memcmp(r.data(), head, 6));
  for (int i = 6; i < 20; ++i) EXPECT_EQ(r[i], 0xFF);
  const int L = StreamLength(r);
  ASSERT_GT(L, 0);
  // The division drops the remainder, so a ratio of 10 is met by any stream of up to 9216 bytes;
  // 9217 bytes would give 9.
  EXPECT_GE(92160 / L, 10);
  EXPECT_EQ(r[22], 0xFF);
  EXPECT_EQ(r[23], 0xA0);
  // The CRC-8 sits right behind the stream and covers everything before it: header, length field
  // and stream, 22 + L bytes in all.
  EXPECT_EQ(r[22 + L], fpalgo::Crc8(r.data(), static_cast<size_t>(22 + L)));
  // Compress filled the record with 0xAB, so zeros here show that CompressRecord clears the tail
  // itself.
  for (size_t i = 23 + L; i < r.size(); ++i) ASSERT_EQ(r[i], 0) << i;

  // The record holds the stream of the first bit rate 11.25 / (10 + k) that meets the ratio.
  for (int k = 0; k <= kRatioRetries; ++k) {
    uint8_t* stream = nullptr;
    int length = 0;
    // The rate falls with each pass, from 1.125 at k = 0 to 11.25 / 11, about 1.023, at k = 1 and
    // so on, which makes room for a shorter stream.
    EncodeWsqImage(image_.data(), 256, 360, 11.25 / (10 + k), 500, "Pelnox", &stream, &length);
    ASSERT_GT(length, 0);
    const bool met = 92160 / length >= 10;
    if (met) {
      ASSERT_EQ(length, L) << k;
      EXPECT_EQ(0, std::memcmp(stream, r.data() + 22, static_cast<size_t>(L)));
    }
    // Each pass gets a new buffer that the test owns, so it is released before the loop may break.
    fpalgo::Release(stream);
    if (met) break;
  }

  std::vector<uint8_t> out(92160, 0);
  EXPECT_EQ(DecompressRecord(r.data(), out.data(), &message_[0]), 1);
  uint8_t* px = nullptr;
  char* comment = nullptr;
  int w = 0, h = 0, ppi = 0;
  // Decoding the bare stream must give the pixels that DecompressRecord gave for the whole record,
  // along with the resolution and comment text passed to the encoder.
  ASSERT_EQ(DecodeWsqImage(r.data() + 22, static_cast<size_t>(L), &px, &w, &h, &ppi, &comment, kNoPixelLimit), 1);
  EXPECT_EQ(ppi, 500);
  ASSERT_NE(comment, nullptr);
  EXPECT_STREQ(comment, "Pelnox");
  EXPECT_EQ(std::vector<uint8_t>(px, px + 92160), out);
  fpalgo::Release(px);
  fpalgo::Release(comment);
}

// PSNR floors for ratios 5..50, calibrated once on these seeded images (0.5 dB below the worse of
// the two); a fall below them means the codec lost quality.
constexpr double kPsnrFloor[46] = {
    32.8, 32.0, 31.4, 31.4, 31.1, 30.8, 30.8, 30.6, 30.5, 30.4, 30.3, 30.3, 30.2, 30.2, 30.1, 30.1,
    30.0, 30.0, 30.0, 29.9, 29.8, 29.8, 29.7, 29.6, 29.5, 29.4, 29.3, 29.2, 29.1, 29.0, 28.9, 28.8,
    28.6, 28.5, 28.4, 28.2, 28.1, 28.0, 27.9, 27.7, 27.5, 27.3, 27.2, 27.0, 27.0, 26.8};

// Every ratio from 5 to 50 must round-trip with a PSNR above its floor and at most 0.05 dB above
// that of the ratio before. The floor for a ratio is at index ratio - 5, so the table needs
// exactly 46 entries.
TEST_F(CompressedRecord, EveryRatioRoundTrips) {
  const double kTolerance = 0.05;
  for (uint32_t seed : {1u, 2u}) {
    const std::vector<uint8_t> image = testing_support::FingerprintLikeImage(256, 360, seed);
    // Larger than a PSNR can get, so the first ratio passes the comparison with its predecessor.
    double previous = 1e9;
    for (int ratio = 5; ratio <= 50; ++ratio) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " ratio " << ratio);
      int ret = 0;
      const Record r = Compress(ratio, &ret, &image);
      ASSERT_EQ(ret, 1);
      const int L = StreamLength(r);
      // Either the ratio was met, or all ten retries ran: the stream is then that of ratio + 10.
      if (92160 / L < ratio) {
        // For ratio 50, which needs a stream of at most 1843 bytes, the last rate tried is 11.25 /
        // 60 = 0.1875. Only the length is compared here, not the bytes.
        uint8_t* stream = nullptr;
        int length = 0;
        EncodeWsqImage(image.data(), 256, 360, 11.25 / (ratio + 10), 500, "Pelnox", &stream, &length);
        EXPECT_EQ(length, L);
        fpalgo::Release(stream);
      }
      std::vector<uint8_t> out(92160, 0);
      ASSERT_EQ(DecompressRecord(r.data(), out.data(), &message_[0]), 1);
      const double psnr = Psnr(image, out);
      EXPECT_LE(psnr, previous + kTolerance);
      EXPECT_GE(psnr, kPsnrFloor[ratio - 5]);
      previous = psnr;
    }
  }
}

// Records of the ratios 5 to 50 (header bytes 7, 8, 9) of images whose bin widths the bit-rate
// rule already makes wide enough to hold every coefficient: their bytes are those the codec wrote
// before widths were ever raised, pinned as the CRC-32 of the 46 records one after the other.
struct KeptBytes {
  // Becomes the last part of the test name, so it must be unique within its list and made of
  // letters and digits.
  const char* name;
  // A plain function pointer: the lambdas in the lists convert to it because they capture nothing.
  // The image is built only when its test runs.
  std::vector<uint8_t> (*image)();
  uint32_t crc;
};

// GoogleTest finds this overload by argument type and prints the name instead of the raw bytes of
// the struct, which hold pointers.
void PrintTo(const KeptBytes& kept, std::ostream* os) { *os << kept.name; }

class RecordsOfAllRatios : public ::testing::TestWithParam<KeptBytes> {};

// Chains one CRC-32 through the records in rising order of ratio, so a change in any byte of any
// record, or in the order, changes the result. The buffer is not cleared between ratios: bytes
// left over from the previous record would show up in the CRC too.
TEST_P(RecordsOfAllRatios, KeepTheirBytes) {
  const std::vector<uint8_t> image = GetParam().image();
  uint32_t crc = 0;
  Record r(kRecordBytes);
  for (int ratio = 5; ratio <= 50; ++ratio) {
    char message[64];
    ASSERT_EQ(CompressRecord(7, 8, 9, image.data(), ratio, r.data(), message), 1) << ratio;
    crc = Crc32(crc, r.data(), r.size());
  }
  // On a mismatch the computed value is printed in hex, the form used in the lists.
  EXPECT_EQ(crc, GetParam().crc) << std::hex << crc;
}

std::vector<uint8_t> Flat(uint8_t v) { return std::vector<uint8_t>(256 * 360, v); }
std::vector<uint8_t> Print(uint32_t seed) { return testing_support::FingerprintLikeImage(256, 360, seed); }

INSTANTIATE_TEST_SUITE_P(
    TodaysBytes, RecordsOfAllRatios,
    ::testing::Values(KeptBytes{"flat0", [] { return Flat(0); }, 0xBE2D5509u},
                      KeptBytes{"flat93", [] { return Flat(93); }, 0x8DD6C2C3u},
                      KeptBytes{"flat255", [] { return Flat(255); }, 0x59C2A301u},
                      KeptBytes{"print1", [] { return Print(1); }, 0xE9914CC5u},
                      KeptBytes{"print2", [] { return Print(2); }, 0x9BAB69C0u},
                      KeptBytes{"print3", [] { return Print(3); }, 0x9D917400u},
                      KeptBytes{"print10", [] { return Print(10); }, 0x73F1ADC5u},
                      KeptBytes{"print11", [] { return Print(11); }, 0x64478304u},
                      KeptBytes{"print12", [] { return Print(12); }, 0xC8DA5D80u},
                      KeptBytes{"print13", [] { return Print(13); }, 0x4135551Du},
                      KeptBytes{"noise9", [] { return testing_support::RandomImage(256, 360, 9); }, 0xE8A86E48u}),
    [](const ::testing::TestParamInfo<KeptBytes>& info) { return std::string(info.param.name); });

// A print under sensor noise of about sigma grey levels (a sum of four uniform draws, the same on
// every standard library), like the real prints whose streams stay long at high ratios.
std::vector<uint8_t> RealLikePrint(uint32_t seed, double sigma) {
  // Starts from the clean print of the same seed; the noise generator has its own seed, so the
  // image depends on the two arguments alone.
  std::vector<uint8_t> px = testing_support::FingerprintLikeImage(256, 360, seed);
  std::mt19937 rng(seed + 300);
  for (uint8_t& p : px) {
    double u = 0;
    // The output of mt19937 is fixed by the standard, unlike that of the library distributions.
    // Dividing by 2^32 maps each draw into [0, 1).
    for (int i = 0; i < 4; ++i) u += static_cast<double>(rng()) / 4294967296.0;
    // Four such draws have mean 2 and variance 4/12, so the factor of root 3 brings the spread to
    // sigma. With p = 100, sigma = 18 and u = 2.5 the result is 115.59, stored as 115.
    const double v = p + (u - 2.0) * sigma * 1.7320508;
    // The clamp has to come before the cast, because converting a double outside the range of
    // uint8_t is undefined.
    p = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
  }
  return px;
}

// Noisy prints and seeded random images, whose retries end at every count from none to ten: the
// records as the codec wrote them when every retry was a whole encoding.
INSTANTIATE_TEST_SUITE_P(
    RetriedBytes, RecordsOfAllRatios,
    ::testing::Values(KeptBytes{"reallike2", [] { return RealLikePrint(2, 18.0); }, 0xCD370001u},
                      KeptBytes{"reallike4", [] { return RealLikePrint(4, 10.0); }, 0x2D5600C6u},
                      KeptBytes{"reallike6", [] { return RealLikePrint(6, 25.0); }, 0x8FB3E6B6u},
                      KeptBytes{"random21", [] { return testing_support::RandomImage(256, 360, 21); }, 0x743CBC81u},
                      KeptBytes{"random22", [] { return testing_support::RandomImage(256, 360, 22, 96, 160); }, 0xB1902799u},
                      KeptBytes{"random23", [] { return testing_support::RandomImage(256, 360, 23, 0, 15); }, 0x47807B23u}),
    [](const ::testing::TestParamInfo<KeptBytes>& info) { return std::string(info.param.name); });

// The quantisation table a stream carries.
QuantizationTable TableOf(const uint8_t* stream, int length) {
  // Walks the segments from SOI up to the first SOB, reads DQT and skips the others by their
  // length. It must stop at SOB, since coded data follows the block header and has no segment
  // lengths to step over. The checks are EXPECT because ASSERT cannot be used in a function that
  // returns a value.
  InputCursor in = MakeCursor(stream, static_cast<size_t>(length));
  QuantizationTable dqt{};
  uint16_t marker = 0;
  EXPECT_EQ(getc_marker_wsq(&marker, MarkerSet::kSoi, in), 0);
  while (getc_marker_wsq(&marker, MarkerSet::kAny, in) == 0 && marker != SOB_WSQ) {
    if (marker == DQT_WSQ) {
      EXPECT_EQ(getc_quantization_table(dqt, in), 0);
    } else if (getc_skip_marker_segment(marker, in) != 0) {
      break;
    }
  }
  // The table starts zeroed, so a stream without DQT fails here.
  EXPECT_TRUE(dqt.defined);
  return dqt;
}

TEST_F(CompressedRecord, SmoothImagesCompressSoundly) {
  // A ramp, two flat halves and a vignette: every subband that passes the variance threshold is
  // coded, the quality is high, and it does not rise with the ratio.
  const int ratios[] = {5, 10, 15, 30, 50};
  for (const wsq_test::SmoothImage& image : wsq_test::SmoothImages()) {
    SCOPED_TRACE(image.name);
    WsqAnalysis analysis;
    // The analysis supplies the variance of each subband, from which the test works out for itself
    // which subbands the encoder should have coded.
    ASSERT_EQ(wsq_analyse(analysis, image.pixels.data(), 256, 360), 0);
    std::vector<double> psnr;
    for (int ratio : ratios) {
      SCOPED_TRACE(ratio);
      int ret = 0;
      const Record r = Compress(ratio, &ret, &image.pixels);
      ASSERT_EQ(ret, 1);
      const QuantizationTable dqt = TableOf(r.data() + 22, StreamLength(r));
      // A width of zero marks a subband left out. Each of the 60 must be coded exactly when its
      // variance reaches 1.01; neither an extra nor a missing one passes.
      for (int k = 0; k < 60; ++k) EXPECT_EQ(dqt.q[k] != 0.0f, analysis.var[k] >= 1.01) << k;
      std::vector<uint8_t> out(92160, 0);
      ASSERT_EQ(DecompressRecord(r.data(), out.data(), &message_[0]), 1);
      psnr.push_back(Psnr(image.pixels, out));
    }
    wsq_release_analysis(analysis);
    EXPECT_GE(psnr[1], 40.0) << "at ratio 10";
    // Compares every pair of ratios rather than neighbours only, so small rises cannot add up to
    // more than 1 dB over the list.
    for (size_t i = 0; i < psnr.size(); ++i)
      for (size_t j = i + 1; j < psnr.size(); ++j)
        EXPECT_LE(psnr[j], psnr[i] + 1.0) << "ratio " << ratios[j] << " against " << ratios[i];
  }
}

TEST_F(CompressedRecord, EncoderFailureLeavesTheHeader) {
  CapturedMessages messages;
  int ret = 0;
  // Makes the allocations of the library fail while Compress runs; std::vector is not affected. It
  // is switched off again before the checks.
  fpalgo::FailAllocationsAfter(0);
  const Record r = Compress(5, &ret);
  fpalgo::FailAllocationsAfter(-1);
  EXPECT_EQ(ret, -9);
  EXPECT_EQ(Message(), kCompressFailed);
  EXPECT_EQ(r[0], 0x59);
  // Both length bytes stay 0xFF, which reads as 65535, a length that DecompressRecord refuses with
  // -1 (see CorruptRecords).
  EXPECT_EQ(r[20], 0xFF);
  EXPECT_EQ(r[21], 0xFF);
  for (int i = 22; i < kRecordBytes; ++i) ASSERT_EQ(r[i], 0);
}

TEST_F(CompressedRecord, CorruptRecords) {
  int ret = 0;
  const Record good = Compress(10, &ret);
  ASSERT_EQ(ret, 1);
  const int L = StreamLength(good);
  // Returns a copy of the good record with single bytes replaced at offsets from the start of the
  // record. The CRC byte keeps its old value.
  auto with = [&](std::initializer_list<std::pair<int, uint8_t>> edits) {
    Record r = good;
    for (const auto& e : edits) r[static_cast<size_t>(e.first)] = e.second;
    return r;
  };
  // The first three rows store lengths of 0, 20458 and 65535, refused with -1; the others have an
  // acceptable length and fail in decoding with -3. In the last row, 587 is the offset of the
  // frame header in the stream: height is at 6 and 7 from there, width at 8 and 9. 300 x 400 is
  // 120000 pixels, more than the 92160 of the image. The offset holds only while the segments
  // before the frame header keep their lengths.
  struct Row {
    const char* what;
    Record record;
    int result;
    const char* message;
  } const rows[] = {
      {"length 0", with({{20, 0}, {21, 0}}), -1, kBadParameter},
      {"length past the record", with({{20, 0x4F}, {21, 0xEA}}), -1, kBadParameter},
      {"length 65535", with({{20, 0xFF}, {21, 0xFF}}), -1, kBadParameter},
      {"no SOI", with({{23, 0xA1}}), -3, kDecompressFailed},
      {"short length", with({{20, static_cast<uint8_t>((L / 2) >> 8)}, {21, static_cast<uint8_t>(L / 2)}}), -3,
       kDecompressFailed},
      {"frame of 300 x 400", with({{22 + 587 + 6, 400 >> 8}, {22 + 587 + 7, 400 & 0xFF}, {22 + 587 + 8, 300 >> 8},
                                   {22 + 587 + 9, 300 & 0xFF}}),
       -3, kDecompressFailed},
  };
  CapturedMessages messages;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<uint8_t> out(92160, 0x5A);
    message_.assign(64, '\x01');
    EXPECT_EQ(DecompressRecord(row.record.data(), out.data(), &message_[0]), row.result);
    EXPECT_EQ(Message(), row.message);
    for (uint8_t b : out) ASSERT_EQ(b, 0x5A);
  }
}

TEST_F(CompressedRecord, MutatedAndTruncatedStreams) {
  // Records of three prints and of two smooth images (long escapes, fine bins), each mutated in
  // its stream and its stored length: FP_Decompress gives only 1, -1 or -3, and the image buffer
  // stays as it was whenever it fails.  Four threads share the rounds, each with its own seed.
  const std::vector<wsq_test::SmoothImage> smooth = wsq_test::SmoothImages();
  const struct {
    std::vector<uint8_t> image;
    int ratio;
  } sources[] = {{testing_support::FingerprintLikeImage(256, 360, 1), 12},
                 {testing_support::FingerprintLikeImage(256, 360, 10), 8},
                 {testing_support::FingerprintLikeImage(256, 360, 11), 30},
                 {smooth[2].pixels, 5},
                 {smooth[0].pixels, 10}};
  std::vector<Record> records;
  for (const auto& source : sources) {
    int ret = 0;
    records.push_back(Compress(source.ratio, &ret, &source.image));
    ASSERT_EQ(ret, 1);
  }
  constexpr int kThreads = 4, kRounds = 3000;
  struct Tally {
    int decoded = 0, refused = 0, failed = 0;
    int firstBad = -1;  // the first round that broke a rule
  };
  std::vector<Tally> tallies(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it; the rest is shared by reference
    // and outlives the threads, which are joined below. The threads only count, and the
    // expectations run afterwards.
    threads.emplace_back([&, t] {
      CapturedMessages messages;
      std::mt19937 gen(77 + static_cast<uint32_t>(t));
      std::vector<uint8_t> out(92160);
      char message[64];
      // Each thread writes to its own element of a vector that no longer grows, so no lock is
      // needed.
      Tally& tally = tallies[static_cast<size_t>(t)];
      // Thread 1 takes rounds 1, 5, 9 and so on. As 4 and 5 share no factor, each thread still
      // works through all five records.
      for (int round = t; round < kRounds; round += kThreads) {
        Record r = records[static_cast<size_t>(round) % records.size()];
        const int L = StreamLength(r);
        const int edits = 1 + static_cast<int>(gen() % 4);
        for (int e = 0; e < edits; ++e) r[22 + gen() % static_cast<uint32_t>(L)] = static_cast<uint8_t>(gen());
        int stored = L;
        // Every third round stores a length from 1 to L, which cuts the stream short or leaves it
        // whole.
        if (round % 3 == 0) stored = 1 + static_cast<int>(gen() % static_cast<uint32_t>(L));
        // Every seventh round stores any 16-bit value, replacing the choice above when both apply,
        // as in round 21. Only these rounds can be refused for their length.
        if (round % 7 == 0) stored = static_cast<int>(gen() % 65536);
        r[20] = static_cast<uint8_t>(stored >> 8);
        r[21] = static_cast<uint8_t>(stored);
        std::fill(out.begin(), out.end(), 0x5A);
        messages.clear();
        const int result = DecompressRecord(r.data(), out.data(), message);
        const bool lengthRefused = stored == 0 || stored > kMaxStreamLength;
        // A length of 0 or above the limit must give -1; with any other length the stream is tried
        // and the result must be 1 or -3.
        bool sound = lengthRefused ? result == -1 : result == 1 || result == -3;
        if (result != 1) sound = sound && std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0x5A; });
        // Keeps the first offending round only. The generator runs on from round to round, so
        // repeating one means replaying its thread from the seed.
        if (!sound && tally.firstBad < 0) tally.firstBad = round;
        (result == 1 ? tally.decoded : result == -1 ? tally.refused : tally.failed)++;
      }
    });
  }
  for (auto& th : threads) th.join();
  Tally all;
  for (const Tally& t : tallies) {
    EXPECT_EQ(t.firstBad, -1);
    all.decoded += t.decoded;
    all.refused += t.refused;
    all.failed += t.failed;
  }
  // Minimum counts for each outcome, without which the test would also pass if every record were
  // turned away.
  EXPECT_GT(all.decoded, 300);
  EXPECT_GT(all.failed, 300);
  EXPECT_GT(all.refused, 50);
}

TEST_F(CompressedRecord, SmallerImagesAreCopiedToTheStart) {
  // 300 x 300 is 90000 pixels, 2160 fewer than the output buffer holds, and a different shape from
  // 256 x 360.
  const std::vector<uint8_t> px = testing_support::FingerprintLikeImage(300, 300, 6);
  uint8_t* stream = nullptr;
  int length = 0;
  EncodeWsqImage(px.data(), 300, 300, 0.75, 500, "Pelnox", &stream, &length);
  ASSERT_GT(length, 0);
  ASSERT_LE(length, kMaxStreamLength);
  // Built by hand with only the length and the stream filled in; header and CRC byte stay zero,
  // and the result is still 1.
  Record r(kRecordBytes, 0);
  r[20] = static_cast<uint8_t>(length >> 8);
  r[21] = static_cast<uint8_t>(length);
  std::memcpy(r.data() + 22, stream, static_cast<size_t>(length));
  fpalgo::Release(stream);
  std::vector<uint8_t> out(92160, 0x5A);
  ASSERT_EQ(DecompressRecord(r.data(), out.data(), nullptr), 1);
  // The rows are stored back to back at their own width of 300, and the bytes behind them must
  // stay as they were.
  for (size_t i = 90000; i < out.size(); ++i) ASSERT_EQ(out[i], 0x5A);
  EXPECT_GT(Psnr(px, std::vector<uint8_t>(out.begin(), out.begin() + 90000)), 25.0);
}

TEST_F(CompressedRecord, ThreadsGiveTheBytesOfOne) {
  std::vector<std::vector<uint8_t>> images;
  std::vector<Record> records;
  std::vector<std::vector<uint8_t>> decoded;
  // Single-threaded reference results for four images at ratios 8, 14, 20 and 26.
  for (uint32_t seed = 0; seed < 4; ++seed) {
    images.push_back(testing_support::FingerprintLikeImage(256, 360, 10 + seed));
    int ret = 0;
    records.push_back(Compress(8 + 6 * static_cast<int>(seed), &ret, &images.back()));
    ASSERT_EQ(ret, 1);
    decoded.emplace_back(92160);
    ASSERT_EQ(DecompressRecord(records.back().data(), decoded.back().data(), nullptr), 1);
  }
  std::vector<int> failures(8, 0);
  std::vector<std::thread> threads;
  fpalgo::Begin();   // with the locks on
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      // Eight threads over four images: each image is handled by two threads, twice in each, so
      // equal and different inputs run side by side.
      const size_t i = static_cast<size_t>(t % 4);
      for (int k = 0; k < 2; ++k) {
        Record r(kRecordBytes);
        char message[64];
        if (CompressRecord(7, 8, 9, images[i].data(), 8 + 6 * static_cast<int>(i), r.data(), message) != 1 ||
            r != records[i])
          ++failures[static_cast<size_t>(t)];
        std::vector<uint8_t> out(92160);
        if (DecompressRecord(records[i].data(), out.data(), message) != 1 || out != decoded[i])
          ++failures[static_cast<size_t>(t)];
      }
    });
  }
  for (auto& th : threads) th.join();
  // Called only after the joins, so the section opened by Begin spans the whole life of the
  // threads.
  fpalgo::End();
  for (int f : failures) EXPECT_EQ(f, 0);
}

}  // namespace
