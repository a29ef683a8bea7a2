// The exported FP_ functions: short frames around the core, which never throws across here.
#include "dactalg.h"

#include <cstring>

#include "fpalgo/extraction.h"
#include "fpalgo/feature_record.h"
#include "fpalgo/library.h"
#include "fpalgo/matcher.h"
#include "platform/library_main.h"
#include "wsq/record.h"

namespace {
// Gives the C++ core a C interface with unmangled names and the stdcall convention. Extraction,
// matching and quality calls pass their arguments and the core's result straight through, null
// pointers included; the version, empty-record and compression calls test their pointers here
// first and return -1 before writing anything.
constexpr unsigned char kVersion[4] = {'1', '4', '0', '3'};
constexpr unsigned char kNoHeader = 0xFF;
}  // namespace

PLATFORM_LIBRARY_MAIN(fpalgo::LibraryAttach, fpalgo::LibraryDetach)

extern "C" {

int PLATFORM_STDCALL FP_GetVersion(unsigned char* version) {
  if (!version) return -1;
  // Copies exactly four bytes with no terminating zero, so the caller needs room for four and must
  // not read the result as a C string.
  std::memcpy(version, kVersion, sizeof kVersion);
  return 1;
}

int PLATFORM_STDCALL FP_Begin(void) { return fpalgo::Begin(); }

int PLATFORM_STDCALL FP_End(void) { return fpalgo::End(); }

int PLATFORM_STDCALL FP_FeatureExtract(unsigned char header2, unsigned char header5, const unsigned char* image,
                                       unsigned char* record) {
  return fpalgo::FeatureExtract(header2, header5, image, record);
}

int PLATFORM_STDCALL FP_FeatureMatch(const unsigned char* first, const unsigned char* second, float* similarity) {
  return fpalgo::FeatureMatch(first, second, similarity);
}

int PLATFORM_STDCALL FP_ImageMatch(const unsigned char* image, const unsigned char* record, float* similarity) {
  return fpalgo::ImageMatch(image, record, similarity);
}

int PLATFORM_STDCALL FP_GetQualityScore(const unsigned char* image, unsigned char* score) {
  return fpalgo::GetQualityScore(image, score);
}

int PLATFORM_STDCALL FP_GenFeatureFromEmpty1(unsigned char header2, unsigned char header5,
                                             unsigned char* record) {
  if (!record) return -1;
  // The record is written without minutiae and with a final argument of 0; only the kind and
  // header byte 2 differ from the variant below.
  fpalgo::WriteFeatureRecord(record, nullptr, fpalgo::kRecordEmpty, header2, header5, 0);
  return 1;
}

int PLATFORM_STDCALL FP_GenFeatureFromEmpty2(unsigned char header5, unsigned char* record) {
  if (!record) return -1;
  fpalgo::WriteFeatureRecord(record, nullptr, fpalgo::kRecordEmptyNoHeader, kNoHeader, header5, 0);
  return 1;
}

int PLATFORM_STDCALL FP_Compress(int header1, int header2, int header3, const unsigned char* image, int ratio,
                                 unsigned char* record, char* message) {
  if (!image || !record) return -1;
  // Each header int is cut to its low eight bits: 256 is stored as 0 and -1 as 255. The ratio and
  // message go on unchecked here.
  return fpalgo::wsq::CompressRecord(static_cast<unsigned char>(header1), static_cast<unsigned char>(header2),
                                     static_cast<unsigned char>(header3), image, ratio, record, message);
}

int PLATFORM_STDCALL FP_Decompress(const unsigned char* record, unsigned char* image, char* message) {
  if (!record || !image) return -1;
  // Only record and image are tested for null; message is handed on as given.
  return fpalgo::wsq::DecompressRecord(record, image, message);
}

}  // extern "C"
