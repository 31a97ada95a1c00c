#include "KestrineVector.h"

#include <cpuid.h>

namespace
{
bool DetectAVX2()
{
  // The compiler's CPU model checks the CPUID feature bit and that the
  // operating system saves the AVX registers (XGETBV).
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}

// Bits of the extended control register XCR0 the operating system sets when
// it saves a register set on a thread switch: SSE (1), AVX upper halves (2),
// the opmask registers (5), the upper halves of ZMM0-15 (6) and ZMM16-31 (7).
constexpr unsigned kXcr0AVX512State = (1u << 1) | (1u << 2) | (1u << 5) | (1u << 6) | (1u << 7);
// CPUID leaf 1, ECX: the operating system has enabled XGETBV.
constexpr unsigned kCpuidOSXSave = 1u << 27;

bool DetectAVX512()
{
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512bw") ||
      !__builtin_cpu_supports("avx512dq") || !__builtin_cpu_supports("avx512vl"))
    return false;
  // The feature bits say what the CPU has; only XCR0 says the operating
  // system keeps the 512-bit state across thread switches.
  unsigned eax, ebx, ecx, edx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || (ecx & kCpuidOSXSave) == 0) return false;
  unsigned low, high;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return (low & kXcr0AVX512State) == kXcr0AVX512State;
}
} // namespace

bool CpuHasAVX2()
{
  static const bool has = DetectAVX2();
  return has;
}

bool CpuHasAVX512()
{
  static const bool has = DetectAVX512();
  return has;
}

const VectorKernels& VectorKernelsForCpu()
{
  if (CpuHasAVX512()) return kVectorKernelsAVX512;
  return CpuHasAVX2() ? kVectorKernelsAVX2 : kVectorKernelsSSE2;
}
