// Four float lanes in one SSE2 register: the vector type of the block-staged
// FIR routines for every 64-bit x86 (KestrineVectorKernels.h), and of the
// block-staged chain's frame loops (KestrineBlockPath.cpp), which keep left
// and right in lanes 0 and 1. Each operation is one instruction per lane, so
// a lane computes exactly what the scalar operation computes.
//
// Internal linkage (anonymous namespace), as the routines it serves: only
// units built for the baseline instruction set include it.
#pragma once

#include <emmintrin.h>

namespace
{

struct SSE2
{
  using V = __m128;
  static constexpr int kLanes = 4;
  static V Load(const float* p) { return _mm_loadu_ps(p); }
  static void Store(float* p, V v) { _mm_storeu_ps(p, v); }
  static V Set(float x) { return _mm_set1_ps(x); }
  static V Zero() { return _mm_setzero_ps(); }
  static V Add(V a, V b) { return _mm_add_ps(a, b); }
  static V Sub(V a, V b) { return _mm_sub_ps(a, b); }
  static V Mul(V a, V b) { return _mm_mul_ps(a, b); }
  static V Div(V a, V b) { return _mm_div_ps(a, b); }
  static V Sqrt(V a) { return _mm_sqrt_ps(a); }
  static V SetBits(unsigned bits) { return _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(bits))); }
  static V And(V a, V b) { return _mm_and_ps(a, b); }
  static V Or(V a, V b) { return _mm_or_ps(a, b); }
  // ~a & b.
  static V AndNot(V a, V b) { return _mm_andnot_ps(a, b); }
  // All ones where a == b, a < b or a > b (ordered: false where either is NaN).
  static V Equal(V a, V b) { return _mm_cmpeq_ps(a, b); }
  static V Less(V a, V b) { return _mm_cmplt_ps(a, b); }
  static V Greater(V a, V b) { return _mm_cmpgt_ps(a, b); }
  // floor where a < floor, else a (so a where either is NaN), as
  // a < floor ? floor : a.
  static V AtLeast(V a, V floor) { return _mm_max_ps(floor, a); }
  // yes where mask is all ones, no where it is all zeros.
  static V Select(V mask, V yes, V no) { return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no)); }
  // True when every lane of mask is all ones.
  static bool AllSet(V mask) { return _mm_movemask_ps(mask) == 0xf; }
  // value, or +0 in the lanes where test equals 0.
  static V ZeroWhereZero(V test, V value)
  {
    return _mm_andnot_ps(_mm_cmpeq_ps(test, _mm_setzero_ps()), value);
  }
  // Stores a0 b0 a1 b1 ... (2 kLanes floats).
  static void StoreInterleaved(float* p, V a, V b)
  {
    _mm_storeu_ps(p, _mm_unpacklo_ps(a, b));
    _mm_storeu_ps(p + 4, _mm_unpackhi_ps(a, b));
  }
  // Loads 2 kLanes floats and splits them into the even and the odd entries.
  static void LoadDeinterleaved(const float* p, V& even, V& odd)
  {
    const V x = _mm_loadu_ps(p);
    const V y = _mm_loadu_ps(p + 4);
    even = _mm_shuffle_ps(x, y, _MM_SHUFFLE(2, 0, 2, 0));
    odd = _mm_shuffle_ps(x, y, _MM_SHUFFLE(3, 1, 3, 1));
  }

  // --- Two channels of one frame (lanes 0 and 1; lanes 2 and 3 are 0).
  static V Pair(const float* left, const float* right)
  {
    return _mm_unpacklo_ps(_mm_load_ss(left), _mm_load_ss(right));
  }
  // Lanes 0 and 1 of a, then lanes 0 and 1 of b.
  static V LowHalves(V a, V b) { return _mm_movelh_ps(a, b); }
  // Lanes 2 and 3 of a in lanes 0 and 1 (and again in 2 and 3).
  static V HighHalf(V a) { return _mm_movehl_ps(a, a); }
  static void StoreFirst(float* p, V v) { _mm_store_ss(p, v); }
  static void StoreSecond(float* p, V v) { _mm_store_ss(p, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1))); }
  // Lane 0 or 1 of v.
  static float Lane(V v, int lane)
  {
    return _mm_cvtss_f32(lane == 0 ? v : _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)));
  }

  // --- Conversions with the host's 64-bit samples, kLanes at a time: each
  // rounds to nearest as static_cast does.
  static V LoadDoubles(const double* p)
  {
    return _mm_movelh_ps(_mm_cvtpd_ps(_mm_loadu_pd(p)), _mm_cvtpd_ps(_mm_loadu_pd(p + 2)));
  }
  static void StoreDoubles(double* p, V v)
  {
    _mm_storeu_pd(p, _mm_cvtps_pd(v));
    _mm_storeu_pd(p + 2, _mm_cvtps_pd(_mm_movehl_ps(v, v)));
  }

  // --- The floating-point control and status word (MXCSR) of this thread.
  static unsigned GetControl() { return _mm_getcsr(); }
  static void SetControl(unsigned bits) { _mm_setcsr(bits); }
  // Flush-to-zero (bit 15) and denormals-are-zero (bit 6).
  static constexpr unsigned kFlushDenormals = 0x8040;
};

} // namespace
