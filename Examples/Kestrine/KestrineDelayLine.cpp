#include "KestrineDelayLine.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>

DelayLine::DelayLine()
{
  SetLength(10);
}

void DelayLine::ProcessBlock(const float* inL, const float* inR, float* outL, float* outR, int n)
{
  if (mLength == 0)
  {
    for (int s = 0; s < n; ++s)
    {
      outL[s] = inL[s];
      outR[s] = inR[s];
    }
    return;
  }
  float* left = mLeft.data();
  float* right = mRight.data();
  int read = mRead;
  int write = mPosition;
  // Runs that end at the end of the storage for both indices and are at most
  // the delay long: within a run no slot is read after this call wrote it
  // (sample s reads what sample s - delay stored, which an earlier run
  // wrote), so each run is a copy out then a copy in of contiguous samples,
  // exactly the per-sample order. The buffers never overlap the caller's.
  for (int s = 0; s < n;)
  {
    int run = n - s;
    if (run > mSize - read) run = mSize - read;
    if (run > mSize - write) run = mSize - write;
    if (run > mLength) run = mLength;
    const size_t bytes = static_cast<size_t>(run) * sizeof(float);
    std::memcpy(outL + s, left + read, bytes);
    std::memcpy(outR + s, right + read, bytes);
    std::memcpy(left + write, inL + s, bytes);
    std::memcpy(right + write, inR + s, bytes);
    s += run;
    read += run;
    write += run;
    if (read == mSize) read = 0;
    if (write == mSize) write = 0;
  }
  mRead = read;
  mPosition = write;
}

bool DelayLine::SetLength(int n)
{
  if (n < 0 || n > kMaxLength) return false;
  mLength = n;
  mSize = n;
  mPosition = 0;
  mRead = 0;
  mLeft.assign(static_cast<size_t>(n), 0.0f);
  mRight.assign(static_cast<size_t>(n), 0.0f);
  return true;
}

bool DelayLine::SetDelay(int n)
{
  if (n < 1 || n > mSize) return false;
  mLength = n;
  mRead = mPosition - n;
  if (mRead < 0) mRead += mSize;
  return true;
}

bool DelayLine::Reserve(int n)
{
  if (n < 0 || n > kMaxLength) return false;
  mLeft.reserve(static_cast<size_t>(n));
  mRight.reserve(static_cast<size_t>(n));
  return true;
}

void DelayLine::Clear()
{
  for (float& v : mLeft) v = 0.0f;
  for (float& v : mRight) v = 0.0f;
}

namespace
{
// The exponent bits of every float in x[0..n) plus one exponent step, or-ed
// together: bit 31 is set exactly when some exponent is all ones (infinity
// or NaN). Four samples at a time and no branch per sample (the block path
// looks at the whole line once per block).
uint32_t ExponentOverflow(const float* x, size_t n)
{
  constexpr uint32_t kExponent = 0x7f800000u, kExponentStep = 0x00800000u;
  const __m128i exponent = _mm_set1_epi32(static_cast<int>(kExponent));
  const __m128i step = _mm_set1_epi32(static_cast<int>(kExponentStep));
  __m128i lanes = _mm_setzero_si128();
  size_t i = 0;
  for (; i + 4 <= n; i += 4)
  {
    const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i));
    lanes = _mm_or_si128(lanes, _mm_add_epi32(_mm_and_si128(bits, exponent), step));
  }
  uint32_t any = static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(lanes))) != 0 ? 0x80000000u : 0u;
  for (; i < n; ++i)
  {
    uint32_t bits;
    std::memcpy(&bits, x + i, sizeof bits);
    any |= (bits & kExponent) + kExponentStep;
  }
  return any & 0x80000000u;
}
} // namespace

bool DelayLine::IsFinite() const
{
  return (ExponentOverflow(mLeft.data(), mLeft.size()) | ExponentOverflow(mRight.data(), mRight.size())) == 0;
}
