// Dactalg as a host sees it: loaded by name from the folder beside the test, bound by name and
// called through stdcall function pointers.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "testing/ridges.h"

#include "dactalg.h"
#include "fpalgo/crc8.h"
#include "fpalgo_testing/minutiae_records.h"
#include "platform/dynlib.h"
#include "platform/module.h"
#include "testing/images.h"

namespace {

// Loads the Dactalg library at run time and checks its exports through function pointers.
// googletest builds a new fixture for each test, so SetUp opens the library and binds the exports
// by name before a test body runs, and the pointers stay valid only while the library member keeps
// it loaded. The tests prefill output buffers with marker values, call an export, then check both
// its return code and which bytes it wrote. Feature records are 512 bytes with a checksum in the
// last one, and those made by the extraction helper feed the matching tests.
class DactalgDll : public ::testing::Test {
 protected:
  void SetUp() override {
    // A static lives in this module's own image, so its address identifies the test binary; a
    // stack variable's address would not.
    static int anchor;
    const auto path = platform::ModulePathOf(&anchor).parent_path() / platform::SharedLibraryFileName("Dactalg");
    // A fatal failure here makes googletest skip the test body, so no test calls through a pointer
    // that is still null.
    ASSERT_TRUE(lib_.Open(path)) << lib_.LastError();
    ASSERT_TRUE(lib_.Bind("FP_GetVersion", getVersion_));
    ASSERT_TRUE(lib_.Bind("FP_Begin", begin_));
    ASSERT_TRUE(lib_.Bind("FP_End", end_));
    ASSERT_TRUE(lib_.Bind("FP_FeatureMatch", featureMatch_));
    ASSERT_TRUE(lib_.Bind("FP_GenFeatureFromEmpty1", empty1_));
    ASSERT_TRUE(lib_.Bind("FP_GenFeatureFromEmpty2", empty2_));
    ASSERT_TRUE(lib_.Bind("FP_Compress", compress_));
    ASSERT_TRUE(lib_.Bind("FP_FeatureExtract", featureExtract_));
    ASSERT_TRUE(lib_.Bind("FP_ImageMatch", imageMatch_));
    ASSERT_TRUE(lib_.Bind("FP_GetQualityScore", qualityScore_));
    ASSERT_TRUE(lib_.Bind("FP_Decompress", decompress_));
  }

  platform::DynamicLibrary lib_;
  // remove_pointer_t leaves a non-pointer type alone, so these declarations work whether the
  // header's alias names a function or a pointer to one.
  std::remove_pointer_t<FP_GetVersion_Fn>* getVersion_ = nullptr;
  std::remove_pointer_t<FP_Begin_Fn>* begin_ = nullptr;
  std::remove_pointer_t<FP_End_Fn>* end_ = nullptr;
  std::remove_pointer_t<FP_FeatureMatch_Fn>* featureMatch_ = nullptr;
  std::remove_pointer_t<FP_GenFeatureFromEmpty1_Fn>* empty1_ = nullptr;
  std::remove_pointer_t<FP_GenFeatureFromEmpty2_Fn>* empty2_ = nullptr;
  std::remove_pointer_t<FP_Compress_Fn>* compress_ = nullptr;
  std::remove_pointer_t<FP_Decompress_Fn>* decompress_ = nullptr;
  std::remove_pointer_t<FP_FeatureExtract_Fn>* featureExtract_ = nullptr;
  std::remove_pointer_t<FP_ImageMatch_Fn>* imageMatch_ = nullptr;
  std::remove_pointer_t<FP_GetQualityScore_Fn>* qualityScore_ = nullptr;

  // Makes the feature record of an image with header arguments 7 and 99, which land in bytes 2 and
  // 5. It uses EXPECT because ASSERT needs a function returning void; after a failed extraction
  // the caller still gets the record, perhaps holding only the 0x77 fill.
  std::array<unsigned char, 512> Extract(const std::vector<unsigned char>& image) {
    std::array<unsigned char, 512> record;
    record.fill(0x77);
    EXPECT_EQ(featureExtract_(7, 99, image.data(), record.data()), 1);
    return record;
  }
};

TEST_F(DactalgDll, VersionIsFourBytesWithoutTerminator) {
  EXPECT_EQ(getVersion_(nullptr), -1);
  // Two bytes more than the version needs: the trailing 0xEE pair must survive, which shows that
  // no terminator is written.
  unsigned char buf[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(getVersion_(buf), 1);
  const unsigned char expected[6] = {0x31, 0x34, 0x30, 0x33, 0xEE, 0xEE};
  EXPECT_EQ(0, std::memcmp(buf, expected, sizeof buf));
}

TEST_F(DactalgDll, BeginAndEndSucceedInEitherOrder) {
  EXPECT_EQ(begin_(), 1);
  EXPECT_EQ(begin_(), 1);
  EXPECT_EQ(end_(), 1);
  EXPECT_EQ(end_(), 1);
}

TEST_F(DactalgDll, EmptyRecords) {
  std::array<unsigned char, 512> r;
  r.fill(0x77);
  // Only the low byte of a 32-bit byte argument counts; the stdcall frame is 12 bytes either way.
  EXPECT_EQ(empty1_(7, 99, r.data()), 1);
  // Byte 4 tells how the record was made: 2 here, 3 from the second empty generator and 1 from
  // extraction.
  const unsigned char head1[] = {0x43, 0x03, 7, 0x0E, 2, 99, 0};
  EXPECT_EQ(0, std::memcmp(r.data(), head1, sizeof head1));
  for (int i = 7; i < 19; ++i) EXPECT_EQ(r[i], 0xFF);
  for (int i = 19; i < 511; ++i) ASSERT_EQ(r[i], 0);
  // The checksum covers bytes 0 to 510 and so leaves itself out.
  EXPECT_EQ(r[511], fpalgo::Crc8(r.data(), 511));

  // Refilled so that bytes left by the first generator cannot pass for output of the second.
  r.fill(0x77);
  EXPECT_EQ(empty2_(5, r.data()), 1);
  // This generator takes no value for byte 2 and stores 0xFF there; its one argument, 5, goes to
  // byte 5.
  const unsigned char head2[] = {0x43, 0x03, 0xFF, 0x0E, 0x03, 0x05, 0x00};
  EXPECT_EQ(0, std::memcmp(r.data(), head2, sizeof head2));
  EXPECT_EQ(r[511], fpalgo::Crc8(r.data(), 511));

  EXPECT_EQ(empty1_(1, 2, nullptr), -1);
  EXPECT_EQ(empty2_(1, nullptr), -1);
}

TEST_F(DactalgDll, FeatureMatchWritesTheMappedSimilarity) {
  using fpalgo_testing::MakeRecord;
  const auto base = fpalgo_testing::RandomMinutiae(21, 120);
  const auto genuine = MakeRecord(base);
  const auto again = MakeRecord(fpalgo_testing::GenuineLike(base, 5, 12, 7, -9, 10, 10));
  const auto other = MakeRecord(fpalgo_testing::RandomMinutiae(3, 30));
  std::array<unsigned char, 512> empty;
  ASSERT_EQ(empty1_(7, 99, empty.data()), 1);

  const struct {
    const char* what;
    const unsigned char* a;
    const unsigned char* b;
    // Compared exactly, without tolerance: 0.0399999991f and 0.0299999993f are the floats nearest
    // to 0.04 and 0.03.
    float similarity;
  } cases[] = {
      {"two impressions of one finger", genuine.data(), again.data(), 1.0f},
      {"a record and itself", other.data(), other.data(), 1.0f},
      {"unrelated records: raw 1 or 2", genuine.data(), other.data(), 0.0399999991f},
      {"an empty record first", empty.data(), genuine.data(), 0.0299999993f},
      {"an empty record second", genuine.data(), empty.data(), 0.0299999993f},
  };
  for (const auto& c : cases) {
    // No expected similarity is negative, so a call that returns 1 without writing its result is
    // caught.
    float similarity = -1;
    EXPECT_EQ(featureMatch_(c.a, c.b, &similarity), 1) << c.what;
    EXPECT_EQ(similarity, c.similarity) << c.what;
  }

  float untouched = -1;
  EXPECT_EQ(featureMatch_(nullptr, genuine.data(), &untouched), -1);
  EXPECT_EQ(featureMatch_(genuine.data(), nullptr, &untouched), -1);
  EXPECT_EQ(featureMatch_(genuine.data(), genuine.data(), nullptr), -1);
  EXPECT_EQ(untouched, -1);
}

// The seed picks the finger. The same seed with another rotation, shift or noise seed gives
// another impression of that finger, while a different seed gives a different finger.
std::vector<unsigned char> FingerImage(uint32_t seed, double rotation = 0, double dx = 0, double dy = 0,
                                       uint32_t noiseSeed = 0) {
  testing_support::FingerOptions options;
  options.seed = seed;
  options.rotation = rotation;
  options.dx = dx;
  options.dy = dy;
  options.noiseSeed = noiseSeed;
  return testing_support::Finger(options).pixels;
}

TEST_F(DactalgDll, FeatureExtractOfAUniformImage) {
  // Only the low byte of a 32-bit byte argument counts.
  int(PLATFORM_STDCALL * wide)(unsigned, unsigned, const unsigned char*, unsigned char*) = nullptr;
  // Binds the export a second time with 32-bit parameters so that the upper bits can be filled:
  // 0x5507 must be stored as 0x07 and 0x1263 as 0x63.
  ASSERT_TRUE(lib_.Bind("FP_FeatureExtract", wide));
  const std::vector<unsigned char> uniform(DACTALG_IMAGE_BYTES, 140);
  std::array<unsigned char, 512> r;
  r.fill(0x77);
  ASSERT_EQ(wide(0x5507, 0x1263, uniform.data(), r.data()), 1);
  // Differs from an empty record made with the same arguments, 7 and 99, in two places before the
  // checksum: byte 4 is 1 instead of 2, and byte 21 is 9 instead of 0.
  const unsigned char head[] = {0x43, 0x03, 0x07, 0x0E, 0x01, 0x63, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x09};
  EXPECT_EQ(0, std::memcmp(r.data(), head, sizeof head));
  for (int i = 22; i < 511; ++i) ASSERT_EQ(r[i], 0) << i;
  // The literal pins the checksum itself; the comparison with Crc8 alone would still hold if the
  // library and the helper changed together.
  EXPECT_EQ(r[511], 0x0F);
  EXPECT_EQ(r[511], fpalgo::Crc8(r.data(), 511));
}

TEST_F(DactalgDll, ImagesWithoutTextureScoreZeroAndMatchNothing) {
  const auto record = Extract(FingerImage(1));
  for (int value : {0, 255, 140}) {
    SCOPED_TRACE(value);
    const std::vector<unsigned char> image(DACTALG_IMAGE_BYTES, static_cast<unsigned char>(value));
    // The score goes to the middle byte, so the neighbours show that exactly one byte is written.
    unsigned char score[3] = {0xEE, 0xEE, 0xEE};
    ASSERT_EQ(qualityScore_(image.data(), &score[1]), 1);
    EXPECT_EQ(score[0], 0xEE);
    EXPECT_EQ(score[1], 0);
    EXPECT_EQ(score[2], 0xEE);
    const auto own = Extract(image);
    // Byte 19 holds the number of minutiae.
    EXPECT_EQ(own[19], 0) << "no minutiae";
    float similarity = -1;
    ASSERT_EQ(imageMatch_(image.data(), record.data(), &similarity), 1);
    // No texture gives exactly 0, not the 0.03 of a record without minutiae, and the call still
    // returns 1: a failed match is a result, not an error.
    EXPECT_EQ(similarity, 0.0f);
  }
  // Stripes have texture but no minutiae: a record without minutiae cannot be matched.
  testing_support::RidgeOptions options;
  options.margin = 0;
  const std::vector<unsigned char> stripes = testing_support::Stripes(30, options).pixels;
  EXPECT_EQ(Extract(stripes)[19], 0);
  float similarity = -1;
  ASSERT_EQ(imageMatch_(stripes.data(), record.data(), &similarity), 1);
  EXPECT_EQ(similarity, 0.0299999993f);
}

TEST_F(DactalgDll, QualityScoreIsTheRecordsScoreByte) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    const std::vector<unsigned char> image = FingerImage(seed);
    unsigned char score = 0xEE;
    ASSERT_EQ(qualityScore_(image.data(), &score), 1);
    EXPECT_EQ(score, Extract(image)[6]) << seed;
    // Without this, two zeros would satisfy the equality above.
    EXPECT_GT(score, 0) << seed;
  }
}

TEST_F(DactalgDll, AFingerMatchesItsOtherImpressionsAndNotOtherFingers) {
  const struct {
    uint32_t seed;
    double rotation, dx, dy;
  } impressions[] = {{1, 20, 30, -10}, {2, -15, -20, 25}, {3, 8, 10, 30}, {4, -20, 0, -30}};
  for (const auto& c : impressions) {
    SCOPED_TRACE(c.seed);
    const auto first = FingerImage(c.seed);
    // Noise seeds 101 to 104 give the second impression noise of its own, besides the turn and
    // shift.
    const auto second = FingerImage(c.seed, c.rotation, c.dx, c.dy, c.seed + 100);
    const auto firstRecord = Extract(first), secondRecord = Extract(second);
    float similarity = -1;
    ASSERT_EQ(featureMatch_(firstRecord.data(), secondRecord.data(), &similarity), 1);
    EXPECT_EQ(similarity, 1.0f);
    float imageSimilarity = -1;
    // The roles are swapped here: the second impression is the image and the first supplies the
    // record.
    ASSERT_EQ(imageMatch_(second.data(), firstRecord.data(), &imageSimilarity), 1);
    EXPECT_EQ(imageSimilarity, 1.0f);
  }
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    const auto image = FingerImage(seed);
    // Seeds 11 to 14 never meet 1 to 4, so each pair is two different fingers.
    const auto other = Extract(FingerImage(seed + 10));
    float similarity = -1, viaRecords = -1;
    ASSERT_EQ(imageMatch_(image.data(), other.data(), &similarity), 1);
    EXPECT_LE(similarity, 0.48f) << seed;
    // The image's record comes first.
    ASSERT_EQ(featureMatch_(Extract(image).data(), other.data(), &viaRecords), 1);
    // Matching an image must equal extracting its record and matching that, to the last bit.
    EXPECT_EQ(similarity, viaRecords) << seed;
  }
}

TEST_F(DactalgDll, NullPointersWriteNothing) {
  const std::vector<unsigned char> image = FingerImage(1);
  std::array<unsigned char, 512> record;
  record.fill(0x77);
  float similarity = -1;
  unsigned char score = 0xEE;
  // Each call passes exactly one null pointer. The outputs are shared by all the calls and checked
  // once at the end, so a write by any of them shows.
  EXPECT_EQ(featureExtract_(7, 99, nullptr, record.data()), -1);
  EXPECT_EQ(featureExtract_(7, 99, image.data(), nullptr), -1);
  EXPECT_EQ(imageMatch_(nullptr, record.data(), &similarity), -1);
  EXPECT_EQ(imageMatch_(image.data(), nullptr, &similarity), -1);
  EXPECT_EQ(imageMatch_(image.data(), record.data(), nullptr), -1);
  EXPECT_EQ(qualityScore_(nullptr, &score), -1);
  EXPECT_EQ(qualityScore_(image.data(), nullptr), -1);
  for (unsigned char b : record) ASSERT_EQ(b, 0x77);
  EXPECT_EQ(similarity, -1);
  EXPECT_EQ(score, 0xEE);
}

TEST_F(DactalgDll, CompressAndDecompress) {
  const std::vector<unsigned char> image = testing_support::FingerprintLikeImage(256, 360, 1);
  std::vector<unsigned char> record(DACTALG_COMPRESSED_BYTES, 0x77);
  char message[64] = {};
  // A ratio of 4 is refused: the call returns -1, fills in a message and leaves the start of the
  // record alone.
  EXPECT_EQ(compress_(1, 2, 3, image.data(), 4, record.data(), message), -1);
  EXPECT_EQ(std::strlen(message), 35u);
  EXPECT_EQ(record[0], 0x77);
  // Only the low byte of a header argument is stored.
  ASSERT_EQ(compress_(0x101, 2, 3, image.data(), 15, record.data(), message), 1);
  const unsigned char head[6] = {0x59, 0x03, 0x01, 0x0E, 2, 3};
  EXPECT_EQ(0, std::memcmp(record.data(), head, sizeof head));
  // The length is stored high byte first, the data starts at byte 22 and the checksum follows it.
  // Bytes 0x12 and 0x34, for example, would mean 4660 bytes of data and a checksum at 4682.
  const int length = record[20] * 256 + record[21];
  // The division truncates, so the ratio must reach a full 15: an image of 256 by 360 bytes,
  // 92160, may take at most 6144.
  EXPECT_GE(DACTALG_IMAGE_BYTES / length, 15);
  EXPECT_EQ(record[22 + length], fpalgo::Crc8(record.data(), static_cast<size_t>(22 + length)));

  std::vector<unsigned char> out(DACTALG_IMAGE_BYTES, 0);
  ASSERT_EQ(decompress_(record.data(), out.data(), message), 1);
  long diff = 0;
  for (size_t i = 0; i < out.size(); ++i) diff += std::abs(out[i] - image[i]);
  // Compression loses detail, so the mean absolute difference per pixel is bounded instead of
  // requiring equal images.
  EXPECT_LT(diff / static_cast<long>(out.size()), 20);

  // A zero length is rejected with -1 and a message.
  record[20] = record[21] = 0;
  std::vector<unsigned char> untouched(DACTALG_IMAGE_BYTES, 0x33);
  EXPECT_EQ(decompress_(record.data(), untouched.data(), message), -1);
  EXPECT_STREQ(message, "\xB2\xCE\xCA\xFD\xB4\xED\xCE\xF3!");
  // Byte 20 is still 0, so the length now reads 40. That is no longer zero but not what
  // compression wrote, and it gives -3 instead of -1.
  record[21] = 40;
  EXPECT_EQ(decompress_(record.data(), untouched.data(), message), -3);
  for (unsigned char b : untouched) ASSERT_EQ(b, 0x33);
}

}  // namespace
