// Which code the oriented kernels of the smoothing stages run: the widest the processor has
// (AVX2, chosen once at run time), or the SSE2 baseline that every x86 target has.  Both give the
// same images; tests run each.
#pragma once

namespace fpalgo {

// True when the processor and the system run AVX2 code.
bool WideKernelsAvailable();

// While set, the stages run the SSE2 baseline even where AVX2 is available.
void ForceBaselineKernels(bool force);

}  // namespace fpalgo
