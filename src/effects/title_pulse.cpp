// Title colour pulse: the red component of DAC entry 3 walks 63..0..63 with
// green full and blue off, so the banners swing from yellow to green and back.
#include "effects/title_pulse.h"

#include "display/vga_operations.h"
#include "runtime/run_time.h"

extern "C" {
uint8_t PulseLevel;
uint8_t PulseRising;
}

namespace {
constexpr uint8_t TitleColourIndex = 3;  // text colour 3 shows DAC entry 3
constexpr uint8_t FullIntensity = 63;
}  // namespace

extern "C" void PulseTitleColour() {
  STACK_CHECK(32);
  // The direction turns on the step that reaches an end, so each end shows once.
  if (PulseRising) {
    if (++PulseLevel == FullIntensity) PulseRising = 0;
  } else {
    if (--PulseLevel == 0) PulseRising = 1;
  }
  SetDacColour(TitleColourIndex, PulseLevel, FullIntensity, 0);
}
