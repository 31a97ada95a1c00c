// The block-staged FIR routines for SSE2, four lanes: the baseline every
// 64-bit x86 runs.
#include "KestrineLanesSSE2.h"
#include "KestrineVectorKernels.h"

extern const VectorKernels kVectorKernelsSSE2 = {"SSE2", Saturate4x<SSE2>, LowPassFir<SSE2>,
                                                 ScratchFloats<SSE2>};
