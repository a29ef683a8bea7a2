// The wavelet decomposition of the codec: the 20-node tree and the 64 subbands, the analysis and
// synthesis line filters with whole-sample symmetric extension, pixel normalisation, subband
// variances, the bit-rate rule with its dead-zone quantiser, and the way back to pixels.
#pragma once

#include <cstdint>

#include "wsq/segments.h"

namespace fpalgo {
namespace wsq {

constexpr int kWaveletNodes = 20;
constexpr int kCodedSubbands = 60;    // 60..63 (the bottom-right quarter) are never coded
constexpr int kMaxCoeffMagnitude = 32767;  // what a 16-bit escape carries into a 16-bit value

struct WaveletNode {
  int x, y, dx, dy;
  int ir, ic;   // 1: highpass first along rows / columns
};

struct Subband {
  int x, y, lx, ly;
};

struct WaveletTree {
  WaveletNode node[kWaveletNodes];
};

struct SubbandTree {
  Subband band[kMaxSubbands];
};

struct QuantizationValues {
  float r;                 // bits per pixel
  float var[kMaxSubbands];
  float q[kMaxSubbands];
  float z[kMaxSubbands];
};

// The analysis filters the encoder uses and stores.
extern const float kAnalysisLowpass[9];
extern const float kAnalysisHighpass[7];

void build_wavelet_tree(WaveletTree& tree, int width, int height);
void build_subband_tree(SubbandTree& bands, const WaveletTree& tree);
void build_trees(WaveletTree& tree, SubbandTree& bands, int width, int height);

// fdata: width × height floats.
void image_to_float(float* fdata, float* m_shift, float* r_scale, const uint8_t* pixels, int width,
                    int height);

// One line of n samples (stride apart) into ceil(n/2) lowpass and floor(n/2) highpass outputs,
// highpass first when hiFirst.  Filters are odd-length and centred.
void filter_split(float* out, int outStride, const float* in, int inStride, int n, const float* lo,
                  int lolen, const float* hi, int hilen, bool hiFirst);
// The inverse: upsamples the halves and filters with the synthesis pair (lo applies to the
// lowpass half).
void filter_join(float* out, int outStride, const float* in, int inStride, int n, const float* lo,
                 int lolen, const float* hi, int hilen, bool hiFirst);

int wsq_decompose(float* fdata, int width, int height, const WaveletTree& tree, const float* hifilt,
                  int hilen, const float* lofilt, int lolen);                       // -94
int wsq_reconstruct(float* fdata, int width, int height, const WaveletTree& tree,
                    const TransformTable& dtt);                                     // -95, -96, -97

void subband_variance(QuantizationValues& qv, const SubbandTree& bands, const float* fdata,
                      int width, int height);
// Bin widths for qv.r, then the quantised coefficients of the coded subbands into a new array of
// width × height values (*sip, free with fpalgo::Release; those past the number are not set) and
// their number.  Where the bit-rate
// rule gives a coded subband a width too small for its largest coefficient to stay within 32,767
// bins (0 in single precision included), the width is raised to the smallest that holds it.
// largest: each coded subband's largest coefficient magnitude when known (subband_largest), else
// nullptr and they are found here.
int quantize_wsq(int16_t** sip, int* count, QuantizationValues& qv, const SubbandTree& bands,
                 const float* fdata, int width, int height,
                 const float* largest = nullptr);                                   // -90
// The largest coefficient magnitude of each coded subband (kCodedSubbands values), which does not
// depend on the bit rate.
void subband_largest(float* largest, const SubbandTree& bands, const float* fdata, int width);
void quantized_block_sizes(int* sizes, const float* q, const WaveletTree& tree,
                           const SubbandTree& bands);   // sizes[3]

// Coefficients of the coded subbands (count of them) back into a new zeroed width × height float
// image; values past count stay 0.
int unquantize(float** fip, const QuantizationTable& dqt, const SubbandTree& bands,
               const int32_t* sip, int64_t count, int width, int height);           // -91, -92

void float_to_image(uint8_t* pixels, const float* fdata, int width, int height, float m_shift,
                    float r_scale);

}  // namespace wsq
}  // namespace fpalgo
