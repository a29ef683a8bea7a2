#include "wsq/wavelet.h"

#include <emmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "fpalgo/alloc.h"
#include "wsq/diagnostics.h"

namespace fpalgo {
namespace wsq {

const float kAnalysisLowpass[9] = {0.037828457f, -0.023849465f, -0.1106244f, 0.37740284f, 0.8526987f,
                                   0.37740284f,  -0.1106244f,   -0.023849465f, 0.037828457f};
const float kAnalysisHighpass[7] = {0.06453888f,  -0.040689416f, -0.41809228f, 0.7884856f,
                                    -0.41809228f, -0.040689416f, 0.06453888f};

namespace {

// Halves of an odd length: the larger first unless smallFirst.
void Halve(int n, bool smallFirst, int* first, int* second) {
  const int big = n - n / 2;
  const int small = n / 2;
  *first = smallFirst ? small : big;
  *second = smallFirst ? big : small;
}

void QuadSplit(WaveletTree& t, int parent, int c, int count) {
  const WaveletNode& p = t.node[parent];
  int a, b, e, f;
  Halve(p.dx, p.ir != 0, &a, &b);
  Halve(p.dy, p.ic != 0, &e, &f);
  const int xs[4] = {p.x, p.x + a, p.x, p.x + a};
  const int ys[4] = {p.y, p.y, p.y + e, p.y + e};
  const int ws[4] = {a, b, a, b};
  const int hs[4] = {e, e, f, f};
  for (int i = 0; i < count; ++i) {
    WaveletNode& n = t.node[c + i];
    n.x = xs[i];
    n.y = ys[i];
    n.dx = ws[i];
    n.dy = hs[i];
  }
}

void Split16(SubbandTree& s, const WaveletNode& n, int p, bool rw, bool cl) {
  int w1, w2, h1, h2;
  Halve(n.dx, cl, &w1, &w2);
  Halve(n.dy, rw, &h1, &h2);
  const int cw[4] = {w1 - w1 / 2, w1 / 2, w2 / 2, w2 - w2 / 2};
  const int rh[4] = {h1 - h1 / 2, h1 / 2, h2 / 2, h2 - h2 / 2};
  const int cx[4] = {n.x, n.x + cw[0], n.x + w1, n.x + w1 + cw[2]};
  const int ry[4] = {n.y, n.y + rh[0], n.y + h1, n.y + h1 + rh[2]};
  // Quarters in the order top-left, top-right, bottom-left, bottom-right, each as 2 × 2 cells.
  for (int quarter = 0; quarter < 4; ++quarter) {
    const int c0 = (quarter % 2) * 2;
    const int r0 = (quarter / 2) * 2;
    for (int cell = 0; cell < 4; ++cell) {
      const int c = c0 + cell % 2;
      const int r = r0 + cell / 2;
      s.band[p + quarter * 4 + cell] = Subband{cx[c], ry[r], cw[c], rh[r]};
    }
  }
}

void Split4(SubbandTree& s, const WaveletNode& n, int p) {
  const int a = n.dx - n.dx / 2, b = n.dx / 2, e = n.dy - n.dy / 2, f = n.dy / 2;
  s.band[p + 0] = Subband{n.x, n.y, a, e};
  s.band[p + 1] = Subband{n.x + a, n.y, b, e};
  s.band[p + 2] = Subband{n.x, n.y + e, a, f};
  s.band[p + 3] = Subband{n.x + a, n.y + e, b, f};
}

// Whole-sample symmetric reflection of any index into 0..n-1 (n >= 1).
inline int Reflect(int i, int n) {
  if (n == 1) return 0;
  const int period = 2 * (n - 1);
  i %= period;
  if (i < 0) i += period;
  return i < n ? i : period - i;
}

// One output of an odd- or even-length filter centred on position `centre` of a line.
inline float Tap(const float* in, int stride, int n, int centre, const float* f, int len) {
  const int first = centre - (len - 1) / 2;
  float sum = 0.0f;
  if (first >= 0 && first + len <= n) {
    const float* p = in + static_cast<ptrdiff_t>(first) * stride;
    for (int k = 0; k < len; ++k) sum += f[k] * p[static_cast<ptrdiff_t>(k) * stride];
  } else {
    for (int k = 0; k < len; ++k) sum += f[k] * in[static_cast<ptrdiff_t>(Reflect(first + k, n)) * stride];
  }
  return sum;
}

// Index into a split line of position m of the upsampled half (even positions lowpass, odd ones
// highpass), or -1 where the upsampled line holds 0.
inline int UpsampledIndex(int n, int m, bool hi, bool hiFirst) {
  // Reflection keeps the parity of a position; a line of one sample has no highpass sample.
  if (((m % 2) != 0) != hi || (hi && n == 1)) return -1;
  m = Reflect(m, n);
  const int nl = n - n / 2;
  const int nh = n / 2;
  int index = m / 2;
  if (hi) index += hiFirst ? 0 : nl;
  else index += hiFirst ? nh : 0;
  return index;
}

// Where the synthesis of a line of n samples reads: the filters' centres, the samples needed
// before and after an output for all its taps to fall inside, and where each half starts.
struct JoinGeometry {
  JoinGeometry(int n, int lolen, int hilen, bool hiFirst)
      : cl((lolen - 1) / 2),
        ch((hilen - 1) / 2),
        before(cl > ch ? cl : ch),
        after(lolen - 1 - cl > hilen - 1 - ch ? lolen - 1 - cl : hilen - 1 - ch),
        lowAt(hiFirst ? n / 2 : 0),
        highAt(hiFirst ? 0 : n - n / 2) {}
  int cl, ch, before, after, lowAt, highAt;
};

inline float Upsampled(const float* in, int inStride, int n, int m, bool hi, bool hiFirst) {
  const int index = UpsampledIndex(n, m, hi, hiFirst);
  return index < 0 ? 0.0f : in[static_cast<ptrdiff_t>(index) * inStride];
}

// The two-dimensional transform filters many lines at once: each column of a block is one lane,
// summed from 0 in the order of the taps exactly as the line filters above sum one sample, so
// every float comes out as theirs.  Rows are filtered as columns of a transposed copy.
constexpr int kMaxLineTaps = 2 * kMaxFilterTaps;

// out[c] = the sum over t of f[t] * rows[t][c], for every c below cols.
void FilterAcross(float* out, const float* const* rows, const float* f, int taps, int cols) {
  int c = 0;
  for (; c + 8 <= cols; c += 8) {
    __m128 a = _mm_setzero_ps(), b = _mm_setzero_ps();
    for (int t = 0; t < taps; ++t) {
      const __m128 ft = _mm_set1_ps(f[t]);
      a = _mm_add_ps(a, _mm_mul_ps(ft, _mm_loadu_ps(rows[t] + c)));
      b = _mm_add_ps(b, _mm_mul_ps(ft, _mm_loadu_ps(rows[t] + c + 4)));
    }
    _mm_storeu_ps(out + c, a);
    _mm_storeu_ps(out + c + 4, b);
  }
  for (; c + 4 <= cols; c += 4) {
    __m128 a = _mm_setzero_ps();
    for (int t = 0; t < taps; ++t) a = _mm_add_ps(a, _mm_mul_ps(_mm_set1_ps(f[t]), _mm_loadu_ps(rows[t] + c)));
    _mm_storeu_ps(out + c, a);
  }
  for (; c < cols; ++c) {
    float sum = 0.0f;
    for (int t = 0; t < taps; ++t) sum += f[t] * rows[t][c];
    out[c] = sum;
  }
}

// filter_split of `cols` lines side by side: line c holds the samples in[i * stride + c].
void SplitAcross(float* out, ptrdiff_t outStride, const float* in, ptrdiff_t inStride, int n, int cols,
                 const float* lo, int lolen, const float* hi, int hilen, bool hiFirst) {
  const int nl = n - n / 2;
  const int nh = n / 2;
  float* lowOut = out + (hiFirst ? nh : 0) * outStride;
  float* highOut = out + (hiFirst ? 0 : nl) * outStride;
  const float* rows[kMaxFilterTaps];
  for (int i = 0; i < nl; ++i) {
    const int first = 2 * i - (lolen - 1) / 2;
    for (int k = 0; k < lolen; ++k) rows[k] = in + Reflect(first + k, n) * inStride;
    FilterAcross(lowOut + i * outStride, rows, lo, lolen, cols);
  }
  for (int i = 0; i < nh; ++i) {
    const int first = 2 * i + 1 - (hilen - 1) / 2;
    for (int k = 0; k < hilen; ++k) rows[k] = in + Reflect(first + k, n) * inStride;
    FilterAcross(highOut + i * outStride, rows, hi, hilen, cols);
  }
}

// The line of the upsampled half at position m, as Upsampled reads it; zeros where it gives 0.
const float* UpsampledLine(const float* in, ptrdiff_t inStride, int n, int m, bool hi, bool hiFirst,
                           const float* zeros) {
  const int index = UpsampledIndex(n, m, hi, hiFirst);
  return index < 0 ? zeros : in + index * inStride;
}

// filter_join of `cols` lines side by side; zeros holds cols zeros for the taps that meet none.
void JoinAcross(float* out, ptrdiff_t outStride, const float* in, ptrdiff_t inStride, int n, int cols,
                const float* lo, int lolen, const float* hi, int hilen, bool hiFirst, const float* zeros) {
  const JoinGeometry g(n, lolen, hilen, hiFirst);
  const int cl = g.cl, ch = g.ch, before = g.before, after = g.after;
  const float* low = in + g.lowAt * inStride;
  const float* high = in + g.highAt * inStride;
  const float* rows[kMaxLineTaps];
  float f[kMaxLineTaps];
  for (int m = 0; m < n; ++m) {
    int taps = 0;
    if (m >= before && m + after < n) {
      for (int k = (m - cl) % 2; k < lolen; k += 2) {
        rows[taps] = low + ((m + k - cl) / 2) * inStride;
        f[taps++] = lo[k];
      }
      for (int k = 1 - (m - ch) % 2; k < hilen; k += 2) {
        rows[taps] = high + ((m + k - ch) / 2) * inStride;
        f[taps++] = hi[k];
      }
    } else {
      for (int k = 0; k < lolen; ++k) {
        rows[taps] = UpsampledLine(in, inStride, n, m + k - cl, false, hiFirst, zeros);
        f[taps++] = lo[k];
      }
      for (int k = 0; k < hilen; ++k) {
        rows[taps] = UpsampledLine(in, inStride, n, m + k - ch, true, hiFirst, zeros);
        f[taps++] = hi[k];
      }
    }
    FilterAcross(out + m * outStride, rows, f, taps, cols);
  }
}

// dst[c][r] = src[r][c] for a block of `rows` × `cols`, four by four where it can.
void Transpose(float* dst, ptrdiff_t dstStride, const float* src, ptrdiff_t srcStride, int rows, int cols) {
  const int rows4 = rows & ~3, cols4 = cols & ~3;
  for (int r = 0; r < rows4; r += 4) {
    const float* s = src + r * srcStride;
    for (int c = 0; c < cols4; c += 4) {
      __m128 a = _mm_loadu_ps(s + c), b = _mm_loadu_ps(s + srcStride + c);
      __m128 e = _mm_loadu_ps(s + 2 * srcStride + c), f = _mm_loadu_ps(s + 3 * srcStride + c);
      _MM_TRANSPOSE4_PS(a, b, e, f);
      float* d = dst + c * dstStride + r;
      _mm_storeu_ps(d, a);
      _mm_storeu_ps(d + dstStride, b);
      _mm_storeu_ps(d + 2 * dstStride, e);
      _mm_storeu_ps(d + 3 * dstStride, f);
    }
    for (int c = cols4; c < cols; ++c)
      for (int i = 0; i < 4; ++i) dst[c * dstStride + r + i] = s[i * srcStride + c];
  }
  for (int r = rows4; r < rows; ++r)
    for (int c = 0; c < cols; ++c) dst[c * dstStride + r] = src[r * srcStride + c];
}

// The buffers of one transform: the scratch image, two transposed blocks and a line of zeros.
struct TransformBuffers {
  float* block = nullptr;
  float* scratch = nullptr;
  float* lines = nullptr;
  float* transposed = nullptr;
  float* zeros = nullptr;
  bool Allocate(int width, int height) {
    const uint64_t n = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    const uint64_t side = static_cast<uint64_t>(width > height ? width : height);
    const uint64_t count = 3 * n + side;
    if (count > SIZE_MAX / sizeof(float)) return false;
    block = static_cast<float*>(AllocateUninitialized(static_cast<size_t>(count) * sizeof(float)));
    if (!block) return false;
    scratch = block;
    lines = block + n;
    transposed = block + 2 * n;
    zeros = block + 3 * n;
    for (uint64_t i = 0; i < side; ++i) zeros[i] = 0.0f;
    return true;
  }
  ~TransformBuffers() { Release(block); }
};

bool Defined(const TransformTable& dtt, bool low) {
  return low ? dtt.loDefined && dtt.lolen > 0 : dtt.hiDefined && dtt.hilen > 0;
}

}  // namespace

void build_wavelet_tree(WaveletTree& t, int width, int height) {
  std::memset(&t, 0, sizeof t);
  static const int kIr[] = {2, 4, 7, 9, 11, 13, 16, 18};
  static const int kIc[] = {3, 5, 8, 9, 12, 13, 17, 18};
  for (int i : kIr) t.node[i].ir = 1;
  for (int i : kIc) t.node[i].ic = 1;
  t.node[0].dx = width;
  t.node[0].dy = height;
  QuadSplit(t, 0, 1, 3);
  const WaveletNode& n1 = t.node[1];
  const int a1 = n1.dx - n1.dx / 2, a2 = n1.dx / 2, b1 = n1.dy - n1.dy / 2, b2 = n1.dy / 2;
  t.node[4].x = a1; t.node[4].y = 0; t.node[4].dx = a2; t.node[4].dy = b1;
  QuadSplit(t, 4, 6, 4);
  t.node[5].x = 0; t.node[5].y = b1; t.node[5].dx = a1; t.node[5].dy = b2;
  QuadSplit(t, 5, 10, 4);
  t.node[14].x = 0; t.node[14].y = 0; t.node[14].dx = a1; t.node[14].dy = b1;
  QuadSplit(t, 14, 15, 4);
  t.node[19].dx = t.node[15].dx - t.node[15].dx / 2;
  t.node[19].dy = t.node[15].dy - t.node[15].dy / 2;
}

void build_subband_tree(SubbandTree& s, const WaveletTree& t) {
  std::memset(&s, 0, sizeof s);
  Split16(s, t.node[14], 3, false, false);
  Split16(s, t.node[4], 19, false, true);
  Split16(s, t.node[0], 48, false, false);
  Split16(s, t.node[5], 35, true, false);
  Split4(s, t.node[19], 0);
}

void build_trees(WaveletTree& tree, SubbandTree& bands, int width, int height) {
  build_wavelet_tree(tree, width, height);
  build_subband_tree(bands, tree);
}

void image_to_float(float* fdata, float* m_shift, float* r_scale, const uint8_t* pixels, int width,
                    int height) {
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  long double sum = 0;
  int lo = 255, hi = 0;
  for (size_t i = 0; i < n; ++i) {
    sum += pixels[i];
    if (pixels[i] < lo) lo = pixels[i];
    if (pixels[i] > hi) hi = pixels[i];
  }
  const float shift = n ? static_cast<float>(sum / static_cast<long double>(n)) : 0.0f;
  float scale = std::fmax(shift - static_cast<float>(lo), static_cast<float>(hi) - shift) / 128.0f;
  if (scale == 0.0f) scale = 1.0f;
  for (size_t i = 0; i < n; ++i) fdata[i] = (static_cast<float>(pixels[i]) - shift) / scale;
  *m_shift = shift;
  *r_scale = scale;
}

void filter_split(float* out, int outStride, const float* in, int inStride, int n, const float* lo,
                  int lolen, const float* hi, int hilen, bool hiFirst) {
  const int nl = n - n / 2;
  const int nh = n / 2;
  float* lowOut = out + static_cast<ptrdiff_t>(hiFirst ? nh : 0) * outStride;
  float* highOut = out + static_cast<ptrdiff_t>(hiFirst ? 0 : nl) * outStride;
  for (int i = 0; i < nl; ++i) lowOut[static_cast<ptrdiff_t>(i) * outStride] = Tap(in, inStride, n, 2 * i, lo, lolen);
  for (int i = 0; i < nh; ++i)
    highOut[static_cast<ptrdiff_t>(i) * outStride] = Tap(in, inStride, n, 2 * i + 1, hi, hilen);
}

void filter_join(float* out, int outStride, const float* in, int inStride, int n, const float* lo,
                 int lolen, const float* hi, int hilen, bool hiFirst) {
  const JoinGeometry g(n, lolen, hilen, hiFirst);
  const int cl = g.cl, ch = g.ch, before = g.before, after = g.after;
  const float* low = in + static_cast<ptrdiff_t>(g.lowAt) * inStride;
  const float* high = in + static_cast<ptrdiff_t>(g.highAt) * inStride;
  for (int m = 0; m < n; ++m) {
    float sum = 0.0f;
    if (m >= before && m + after < n) {
      // Inside the line: only the taps on samples of the right parity contribute.
      for (int k = (m - cl) % 2; k < lolen; k += 2)
        sum += lo[k] * low[static_cast<ptrdiff_t>((m + k - cl) / 2) * inStride];
      for (int k = 1 - (m - ch) % 2; k < hilen; k += 2)
        sum += hi[k] * high[static_cast<ptrdiff_t>((m + k - ch) / 2) * inStride];
      out[static_cast<ptrdiff_t>(m) * outStride] = sum;
      continue;
    }
    for (int k = 0; k < lolen; ++k) sum += lo[k] * Upsampled(in, inStride, n, m + k - cl, false, hiFirst);
    for (int k = 0; k < hilen; ++k) sum += hi[k] * Upsampled(in, inStride, n, m + k - ch, true, hiFirst);
    out[static_cast<ptrdiff_t>(m) * outStride] = sum;
  }
}

int wsq_decompose(float* fdata, int width, int height, const WaveletTree& tree, const float* hifilt,
                  int hilen, const float* lofilt, int lolen) {
  TransformBuffers buf;
  if (!buf.Allocate(width, height)) {
    Report("ERROR : wsq_decompose : malloc : fdata1\n");
    return -94;
  }
  for (const WaveletNode& node : tree.node) {
    if (node.dx <= 0 || node.dy <= 0) continue;
    const size_t base = static_cast<size_t>(node.y) * width + node.x;
    // Rows: the node's rows become the columns of a transposed block, are split there and go back.
    Transpose(buf.lines, node.dy, fdata + base, width, node.dy, node.dx);
    SplitAcross(buf.transposed, node.dy, buf.lines, node.dy, node.dx, node.dy, lofilt, lolen, hifilt, hilen,
                node.ir != 0);
    Transpose(buf.scratch + base, width, buf.transposed, node.dy, node.dx, node.dy);
    SplitAcross(fdata + base, width, buf.scratch + base, width, node.dy, node.dx, lofilt, lolen, hifilt, hilen,
                node.ic != 0);
  }
  return 0;
}

int wsq_reconstruct(float* fdata, int width, int height, const WaveletTree& tree,
                    const TransformTable& dtt) {
  if (!Defined(dtt, true)) {
    Report("ERROR: wsq_reconstruct : Lopass filter coefficients not defined\n");
    return -95;
  }
  if (!Defined(dtt, false)) {
    Report("ERROR: wsq_reconstruct : Hipass filter coefficients not defined\n");
    return -96;
  }
  TransformBuffers buf;
  if (!buf.Allocate(width, height)) {
    Report("ERROR : wsq_reconstruct : malloc : fdata1\n");
    return -97;
  }
  for (int i = kWaveletNodes - 1; i >= 0; --i) {
    const WaveletNode& node = tree.node[i];
    if (node.dx <= 0 || node.dy <= 0) continue;
    const size_t base = static_cast<size_t>(node.y) * width + node.x;
    JoinAcross(buf.scratch + base, width, fdata + base, width, node.dy, node.dx, dtt.lofilt, dtt.lolen, dtt.hifilt,
               dtt.hilen, node.ic != 0, buf.zeros);
    Transpose(buf.lines, node.dy, buf.scratch + base, width, node.dy, node.dx);
    JoinAcross(buf.transposed, node.dy, buf.lines, node.dy, node.dx, node.dy, dtt.lofilt, dtt.lolen, dtt.hifilt,
               dtt.hilen, node.ir != 0, buf.zeros);
    Transpose(fdata + base, width, buf.transposed, node.dy, node.dx, node.dy);
  }
  return 0;
}

namespace {

float Variance(const float* fdata, int width, int x, int y, int lx, int ly) {
  const long n = static_cast<long>(lx) * ly;
  if (n < 2) return 0.0f;   // a window of one coefficient has no spread
  long double sum = 0, sq = 0;
  for (int r = 0; r < ly; ++r) {
    const float* row = fdata + static_cast<size_t>(y + r) * width + x;
    for (int c = 0; c < lx; ++c) {
      sum += row[c];
      sq += static_cast<long double>(row[c]) * row[c];
    }
  }
  return static_cast<float>((sq - sum * sum / n) / (n - 1));
}

float WindowVariance(const float* fdata, int width, const Subband& b) {
  return Variance(fdata, width, b.x + b.lx / 8, b.y + 9 * b.ly / 32, 3 * b.lx / 4, 7 * b.ly / 16);
}

}  // namespace

void subband_variance(QuantizationValues& qv, const SubbandTree& bands, const float* fdata,
                      int width, int /*height*/) {
  for (float& v : qv.var) v = 0.0f;
  float sum = 0.0f;
  for (int k = 0; k < 4; ++k) {
    qv.var[k] = WindowVariance(fdata, width, bands.band[k]);
    sum += qv.var[k];
  }
  if (sum >= 20000.0f) {
    for (int k = 4; k < kCodedSubbands; ++k) qv.var[k] = WindowVariance(fdata, width, bands.band[k]);
  } else {
    for (int k = 0; k < kCodedSubbands; ++k) {
      const Subband& b = bands.band[k];
      qv.var[k] = Variance(fdata, width, b.x, b.y, b.lx, b.ly);
    }
  }
}

namespace {

int16_t QuantizeOne(float c, float q, float z) {
  const float h = z / 2.0f;
  if (!(c > h) && !(c < -h)) return 0;   // the dead zone, and NaN
  double v = c > h ? std::trunc((c - h) / q + 1.0) : std::trunc((c + h) / q - 1.0);
  if (v > kMaxCoeffMagnitude) v = kMaxCoeffMagnitude;
  if (v < -kMaxCoeffMagnitude) v = -kMaxCoeffMagnitude;
  return static_cast<int16_t>(v);
}

// QuantizeOne of four coefficients at a time, for the first n & ~3 of a row: each lane does the
// same single-precision quotient and double-precision step, and the clamp before truncation gives
// what truncation before the clamp gives.  Returns the number done.
int QuantizeFours(int16_t* out, const float* in, int n, float q, float z) {
  const float h = z / 2.0f;
  const __m128 vh = _mm_set1_ps(h), vmh = _mm_set1_ps(-h), vq = _mm_set1_ps(q);
  const __m128d one = _mm_set1_pd(1.0), minusOne = _mm_set1_pd(-1.0);
  const __m128d top = _mm_set1_pd(kMaxCoeffMagnitude), bottom = _mm_set1_pd(-kMaxCoeffMagnitude);
  const int fours = n & ~3;
  for (int c = 0; c < fours; c += 4) {
    const __m128 v = _mm_loadu_ps(in + c);
    const __m128 above = _mm_cmpgt_ps(v, vh);
    const __m128 coded = _mm_or_ps(above, _mm_cmplt_ps(v, vmh));
    const __m128 t = _mm_or_ps(_mm_and_ps(above, _mm_div_ps(_mm_sub_ps(v, vh), vq)),
                               _mm_andnot_ps(above, _mm_div_ps(_mm_add_ps(v, vh), vq)));
    const __m128 aboveLow = _mm_unpacklo_ps(above, above), aboveHigh = _mm_unpackhi_ps(above, above);
    const __m128d stepLow = _mm_or_pd(_mm_and_pd(_mm_castps_pd(aboveLow), one),
                                      _mm_andnot_pd(_mm_castps_pd(aboveLow), minusOne));
    const __m128d stepHigh = _mm_or_pd(_mm_and_pd(_mm_castps_pd(aboveHigh), one),
                                       _mm_andnot_pd(_mm_castps_pd(aboveHigh), minusOne));
    __m128d low = _mm_add_pd(_mm_cvtps_pd(t), stepLow);
    __m128d high = _mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(t, t)), stepHigh);
    low = _mm_max_pd(_mm_min_pd(low, top), bottom);
    high = _mm_max_pd(_mm_min_pd(high, top), bottom);
    const __m128i ints = _mm_unpacklo_epi64(_mm_cvttpd_epi32(low), _mm_cvttpd_epi32(high));
    const __m128i kept = _mm_and_si128(ints, _mm_castps_si128(coded));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + c), _mm_packs_epi32(kept, kept));
  }
  return fours;
}

// Whether a bin width q keeps every coefficient of magnitude up to maxAbs inside the 16-bit range
// that the quantiser below gives out, with the quantiser's own arithmetic: the largest value it
// produces is (maxAbs − Z / 2) / q + 1 truncated, and that stays at most 32,767 exactly when the
// single-precision quotient is below 32,767.  A width of 0 holds nothing.
bool HoldsSubband(float q, float maxAbs) {
  if (!(q > 0.0f)) return false;
  const float h = static_cast<float>(1.2 * static_cast<double>(q)) / 2.0f;
  if (!(maxAbs > h)) return true;
  return (maxAbs - h) / q < static_cast<float>(kMaxCoeffMagnitude);
}

// The bin width a coded subband gets: q itself when it holds the subband's largest coefficient,
// else the smallest single-precision width that does (the closed form maxAbs / 32,767.6 of
// (maxAbs − 0.6 Q) / Q + 1 = 32,768, then the neighbouring floats).  A subband of zeros keeps q,
// and so does one without a finite largest value (which no image gives).
float HoldingWidth(float q, float maxAbs) {
  if (HoldsSubband(q, maxAbs) || !(maxAbs > 0.0f) || !std::isfinite(maxAbs)) return q;
  float w = static_cast<float>(static_cast<double>(maxAbs) / (kMaxCoeffMagnitude + 0.6));
  if (!(w > q)) w = std::nextafter(q, HUGE_VALF);
  while (!HoldsSubband(w, maxAbs)) w = std::nextafter(w, HUGE_VALF);
  for (float down = std::nextafter(w, 0.0f); down > q && HoldsSubband(down, maxAbs); down = std::nextafter(w, 0.0f))
    w = down;
  return w;
}

float LargestMagnitude(const float* fdata, int width, const Subband& b) {
  float largest = 0.0f;
  for (int r = 0; r < b.ly; ++r) {
    const float* row = fdata + static_cast<size_t>(b.y + r) * width + b.x;
    for (int c = 0; c < b.lx; ++c) {
      const float m = std::fabs(row[c]);
      if (m > largest) largest = m;   // a NaN never wins, as with fmax
    }
  }
  return largest;
}

}  // namespace

void subband_largest(float* largest, const SubbandTree& bands, const float* fdata, int width) {
  for (int k = 0; k < kCodedSubbands; ++k) largest[k] = LargestMagnitude(fdata, width, bands.band[k]);
}

int quantize_wsq(int16_t** sip, int* count, QuantizationValues& qv, const SubbandTree& bands,
                 const float* fdata, int width, int height, const float* largest) {
  static const double kWeights[8] = {1.32, 1.08, 1.42, 1.08, 1.32, 1.42, 1.08, 1.08};
  for (int k = 0; k < kMaxSubbands; ++k) qv.q[k] = qv.z[k] = 0.0f;
  double width0[kCodedSubbands], sigma[kCodedSubbands], m[kCodedSubbands];
  bool inK0[kCodedSubbands], inK[kCodedSubbands];
  for (int k = 0; k < kCodedSubbands; ++k) {
    const double v = qv.var[k];
    const double a = k < 52 ? 1.0 : kWeights[k - 52];
    inK0[k] = inK[k] = v >= 1.01;
    width0[k] = !inK0[k] ? 0.0 : k < 4 ? 1.0 : 10.0 / (a * std::log(v));
    sigma[k] = inK0[k] ? std::sqrt(v) : 0.0;
    m[k] = k < 4 ? 1.0 / 1024 : k < 51 ? 1.0 / 256 : 1.0 / 16;
  }
  double q = 1.0;
  for (;;) {
    double s = 0.0, logP = 0.0;
    for (int k = 0; k < kCodedSubbands; ++k) {
      if (!inK[k]) continue;
      s += m[k];
      logP += m[k] * std::log(sigma[k] / width0[k]);
    }
    q = s < 0.004 ? 1.0 : 0.4 * std::pow(2.0, qv.r / s - 1.0) / std::exp(logP / s);
    bool removed = false;
    for (int k = 0; k < kCodedSubbands; ++k) {
      if (inK[k] && width0[k] / q >= 5.0 * sigma[k]) {
        inK[k] = false;
        removed = true;
      }
    }
    if (!removed) break;
  }
  for (int k = 0; k < kCodedSubbands; ++k) {
    qv.q[k] = inK0[k] ? static_cast<float>(width0[k] / q) : 0.0f;
    // A subband that carries signal is never clipped or dropped (Q of 0 in single precision):
    // its width is raised to the smallest one that holds its coefficients.
    if (inK0[k])
      qv.q[k] = HoldingWidth(qv.q[k], largest ? largest[k] : LargestMagnitude(fdata, width, bands.band[k]));
    qv.z[k] = static_cast<float>(1.2 * static_cast<double>(qv.q[k]));
  }
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  // Written up to the count from its start; the rest is never read, so it is not cleared.
  int16_t* out = static_cast<int16_t*>(AllocateUninitialized((n ? n : 1) * sizeof(int16_t)));
  if (!out) {
    Report("ERROR : quantize_wsq : calloc : sip\n");
    return -90;
  }
  int used = 0;
  for (int k = 0; k < kCodedSubbands; ++k) {
    if (qv.q[k] == 0.0f) continue;
    const Subband& b = bands.band[k];
    for (int r = 0; r < b.ly; ++r) {
      const float* row = fdata + static_cast<size_t>(b.y + r) * width + b.x;
      const int fours = QuantizeFours(out + used, row, b.lx, qv.q[k], qv.z[k]);
      for (int c = fours; c < b.lx; ++c) out[used + c] = QuantizeOne(row[c], qv.q[k], qv.z[k]);
      used += b.lx;
    }
  }
  *sip = out;
  *count = used;
  return 0;
}

void quantized_block_sizes(int* sizes, const float* q, const WaveletTree& t, const SubbandTree& s) {
  const WaveletNode* n = t.node;
  sizes[0] = n[14].dx * n[14].dy;
  sizes[1] = n[5].dy * n[1].dx + n[4].dx * n[4].dy;
  sizes[2] = n[2].dx * n[2].dy + n[3].dx * n[3].dy;
  for (int k = 0; k < kCodedSubbands; ++k) {
    if (q[k] != 0.0f) continue;
    const int block = k < 19 ? 0 : k < 52 ? 1 : 2;
    sizes[block] -= s.band[k].lx * s.band[k].ly;
  }
}

int unquantize(float** fip, const QuantizationTable& dqt, const SubbandTree& bands,
               const int32_t* sip, int64_t count, int width, int height) {
  if (!dqt.defined) {
    Report("ERROR: unquantize : quantization table parameters not defined!\n");
    return -92;
  }
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  float* out = static_cast<float*>(AllocateZeroed((n ? n : 1) * sizeof(float)));
  if (!out) {
    Report("ERROR : unquantize : calloc : fip\n");
    return -91;
  }
  const float c = dqt.binCenter;
  int64_t next = 0;
  for (int k = 0; k < kCodedSubbands && next < count; ++k) {
    const float q = dqt.q[k];
    if (q == 0.0f) continue;
    const float half = dqt.z[k] / 2.0f;
    const Subband& b = bands.band[k];
    for (int r = 0; r < b.ly && next < count; ++r) {
      float* row = out + static_cast<size_t>(b.y + r) * width + b.x;
      for (int x = 0; x < b.lx && next < count; ++x) {
        const int32_t p = sip[next++];
        const float pf = static_cast<float>(p);
        row[x] = p == 0 ? 0.0f : p > 0 ? q * (pf - c) + half : q * (pf + c) - half;
      }
    }
  }
  *fip = out;
  return 0;
}

void float_to_image(uint8_t* pixels, const float* fdata, int width, int height, float m_shift,
                    float r_scale) {
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (size_t i = 0; i < n; ++i) {
    const float v = r_scale * fdata[i] + m_shift + 0.5f;
    pixels[i] = !(v > 0.0f) ? 0 : v > 255.0f ? 255 : static_cast<uint8_t>(v);
  }
}

}  // namespace wsq
}  // namespace fpalgo
