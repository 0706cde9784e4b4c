// Whole-degree sines: 91 evaluations mirrored into the other quadrants.
#include "figure/figure.h"
#include "runtime/program_end.h"

namespace figure {

void buildSineTable() {
  using runtime::Working;
  FigureState& st = figureState();
  runtime::markCallSite();
  st.degreesToRadians = runtime::toSingle(runtime::arctangent(Working{1.0f}) / Working{45.0f});
  auto& table = st.sineTable;
  for (std::int16_t d = 0; d <= 90; ++d) {
    // d times a single is exact in the working precision.
    Working radians = runtime::toFloating(d) * Working{st.degreesToRadians};
    runtime::markCallSite();
    runtime::Single s = runtime::toSingle(runtime::sine(radians));
    // In this order: at d = 0 and d = 90 the later store of an entry wins,
    // which leaves negative zeros at 180 and 360.
    table[d] = s;
    table[180 - d] = table[d];
    table[180 + d] = -table[d];
    table[360 - d] = -table[d];
  }
}

}  // namespace figure
