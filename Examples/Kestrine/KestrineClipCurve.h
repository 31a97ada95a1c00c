// The soft clipper's curve constants, in one place for the per-sample clipper
// (KestrineSaturator.h), the vector routines (KestrineVectorKernels.h) and the
// exciter's residue on both paths. Plain constants only: this header has no
// functions, so the vector units, each built for its own instruction set, can
// include it without compiling any shared inline code for that set.
//
// The curve is x / (kSoftClipScale sqrt(1 + kSoftClipCurve x^2)), evaluated
// in 32-bit float operation by operation in that order.
#pragma once

// Level of the curve: 0.860663 * sqrt(1.35) is about 1, so SoftClip(1) is
// about 1 and the small-signal gain is 1 / 0.860663.
constexpr float kSoftClipScale = 0.860663f;

// Weight of x^2 under the square root.
constexpr float kSoftClipCurve = 0.35f;

// The curve's value beyond sqrt(FLT_MAX), where x^2 overflows and the formula
// would give x / inf = 0: the value the formula gives at sqrt(FLT_MAX), the
// largest argument whose square is finite, so the curve stays continuous.
constexpr float kSoftClipLimit = 1.96396101f;

// Level of the exciter's distortion residue: what the clipper removed from the
// clean signal, scaled back to the clean level, times this.
constexpr float kExciterResidueLevel = 0.2f;
