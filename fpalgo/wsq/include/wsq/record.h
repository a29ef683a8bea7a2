// The 20,480-byte compressed fingerprint record around a WSQ stream, and the two wrappers that
// drive the encoder and the decoder for it.  Messages are code page 936 texts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fpalgo {
namespace wsq {

constexpr int kRecordBytes = 20480;
constexpr int kStreamOffset = 22;
constexpr int kMaxStreamLength = kRecordBytes - kStreamOffset - 1;   // the CRC byte follows it
constexpr int kImageWidth = 256;
constexpr int kImageHeight = 360;
constexpr int kImagePixels = kImageWidth * kImageHeight;
constexpr int kMinRatio = 5;
constexpr int kMaxRatio = 50;
constexpr int kRatioRetries = 10;

extern const char kMsgRatioTooLow[];
extern const char kMsgRatioTooHigh[];
extern const char kMsgCompressFailed[];
extern const char kMsgBadParameter[];
extern const char kMsgDecompressFailed[];

// Always 1; a failed encoding leaves *length at 0 and *stream empty.
int EncodeWsqImage(const uint8_t* pixels, int width, int height, double bitRate, int ppi,
                   const char* comment, uint8_t** stream, int* length);
// 1, or the decoder's negative code with nothing set.  *comment: the last COM text before the
// first block (free with fpalgo::Release), or nullptr.
int DecodeWsqImage(const uint8_t* stream, size_t length, uint8_t** pixels, int* width, int* height,
                   int* ppi, char** comment, int64_t maxPixels);

// FP_Compress and FP_Decompress behind their locks; message may be nullptr.
int CompressRecord(uint8_t header1, uint8_t header2, uint8_t header3, const uint8_t* image,
                   int ratio, uint8_t* record, char* message);
int DecompressRecord(const uint8_t* record, uint8_t* image, char* message);

}  // namespace wsq
}  // namespace fpalgo
