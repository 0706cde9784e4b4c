// The floating unit's start-up state, the other platform-specific part of
// the numbers (float_unit.h has the inline steps).
#include <cfenv>

#include "numbers.h"

#if defined(__x86_64__)
#include <fpu_control.h>
#endif

namespace runtime {

void setFloatingPointEnvironment() {
  std::fesetround(FE_TONEAREST);
  std::feclearexcept(FE_ALL_EXCEPT);
#if defined(__x86_64__)
  // x87: 64-bit significand, round to nearest, every fault masked (faults
  // are found by explicit checks instead).
  fpu_control_t word = _FPU_EXTENDED | _FPU_RC_NEAREST | _FPU_MASK_IM | _FPU_MASK_DM | _FPU_MASK_ZM | _FPU_MASK_OM |
                       _FPU_MASK_UM | _FPU_MASK_PM;
  _FPU_SETCW(word);
#endif
}

}  // namespace runtime
