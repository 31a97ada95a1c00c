// The block-staged FIR routines for AVX-512, sixteen lanes. This unit alone is
// compiled with -mavx512f -mavx512bw -mavx512dq -mavx512vl (and without FMA,
// so no multiply and add can fuse); its code runs only after CpuHasAVX512()
// said yes, which includes the operating system saving the 512-bit state.
#include <immintrin.h>

#if defined(__FMA__)
#error "the AVX-512 routines must be compiled without FMA: fused multiply-adds would change the sums"
#endif

namespace
{

struct AVX512
{
  using V = __m512;
  static constexpr int kLanes = 16;
  static V Load(const float* p) { return _mm512_loadu_ps(p); }
  static void Store(float* p, V v) { _mm512_storeu_ps(p, v); }
  static V Set(float x) { return _mm512_set1_ps(x); }
  static V Zero() { return _mm512_setzero_ps(); }
  static V Add(V a, V b) { return _mm512_add_ps(a, b); }
  static V Mul(V a, V b) { return _mm512_mul_ps(a, b); }
  static V Div(V a, V b) { return _mm512_div_ps(a, b); }
  // Every lane (the zero-masked form: the plain one's undefined pass-through
  // operand trips the compiler's uninitialised-value warning).
  static V Sqrt(V a) { return _mm512_maskz_sqrt_ps(static_cast<__mmask16>(0xffff), a); }
  static V SetBits(unsigned bits) { return _mm512_castsi512_ps(_mm512_set1_epi32(static_cast<int>(bits))); }
  static V And(V a, V b) { return _mm512_and_ps(a, b); }
  static V Or(V a, V b) { return _mm512_or_ps(a, b); }
  // ~a & b.
  static V AndNot(V a, V b) { return _mm512_andnot_ps(a, b); }
  // All ones where a == b or a < b (ordered, quiet: false where either is
  // NaN, as the scalar compares), as a vector like the narrower sets give.
  static V Equal(V a, V b)
  {
    return _mm512_castsi512_ps(_mm512_movm_epi32(_mm512_cmp_ps_mask(a, b, _CMP_EQ_OQ)));
  }
  static V Less(V a, V b)
  {
    return _mm512_castsi512_ps(_mm512_movm_epi32(_mm512_cmp_ps_mask(a, b, _CMP_LT_OQ)));
  }
  // value, or +0 in the lanes where test equals 0 (ordered, quiet compare,
  // as the scalar == is): value is kept where test == 0 is false.
  static V ZeroWhereZero(V test, V value)
  {
    return _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(test, _mm512_setzero_ps(), _CMP_NEQ_UQ), value);
  }
  // Stores a0 b0 a1 b1 ... (2 kLanes floats). Index i < 16 takes a[i], 16 + i
  // takes b[i].
  static void StoreInterleaved(float* p, V a, V b)
  {
    const __m512i low = _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const __m512i high = _mm512_setr_epi32(8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    _mm512_storeu_ps(p, _mm512_permutex2var_ps(a, low, b));
    _mm512_storeu_ps(p + 16, _mm512_permutex2var_ps(a, high, b));
  }
  // Loads 2 kLanes floats and splits them into the even and the odd entries.
  static void LoadDeinterleaved(const float* p, V& even, V& odd)
  {
    const __m512i evens = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512i odds = _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
    const V x = _mm512_loadu_ps(p);
    const V y = _mm512_loadu_ps(p + 16);
    even = _mm512_permutex2var_ps(x, evens, y);
    odd = _mm512_permutex2var_ps(x, odds, y);
  }
};

} // namespace

#include "KestrineVectorKernels.h"

extern const VectorKernels kVectorKernelsAVX512 = {"AVX-512", Saturate4x<AVX512>, LowPassFir<AVX512>,
                                                   ScratchFloats<AVX512>};
