// Raster bars: the path table, the per-frame colour table and the pass that
// feeds it into DAC entry 0 in step with the beam. DrawBars, which fills the
// colour table, is in draw_bars.S.
#include "effects/raster_bars.h"

#include "display/vga_operations.h"
#include "runtime/pc_io.h"
#include "runtime/run_time.h"

extern "C" {
uint16_t SineTable[SinePhases];
alignas(4) DacColour RasterTable[RasterRows];  // aligned for a clear in 4-byte words
uint16_t BarPhase[BarCount];
}

// raster_rows.S: one row per scan line into DAC entry 0, each taking effect at the
// start of a non-display interval; interrupts must be masked.
extern "C" void SendRasterRows(const DacColour* rows, uint16_t count);

namespace {

constexpr uint16_t SineCentre = 112;     // top row of a bar at phase 0
constexpr uint32_t SineAmplitude = 105;  // rows either side of the centre

// Sine in 2.30 fixed point, so the table needs no floating point.
constexpr int FractionBits = 30;
constexpr uint32_t One = uint32_t{1} << FractionBits;
constexpr uint32_t PiOver255 = 13228468;  // pi / 255 in 2.30

uint32_t MulFixed(uint32_t a, uint32_t b) {
  return static_cast<uint32_t>((static_cast<uint64_t>(a) * b) >> FractionBits);
}

// sin(x) for 0 <= x < pi/2 in 2.30, by the Taylor series to x^13 in Horner form. The
// series' remainder and the truncations stay below 1e-7; times 105 that is far inside
// the 0.0066 by which every scaled sine of the table misses a half, so rounding gives
// exactly the rows a floating-point sine would.
uint32_t SineOfFirstQuadrant(uint32_t x) {
  const uint32_t x2 = MulFixed(x, x);
  uint32_t term = One;
  for (uint32_t k = 12; k >= 2; k -= 2) {
    term = One - MulFixed(x2, term) / (k * (k + 1));
  }
  return MulFixed(x, term);
}

// 105 * sin(2 * pi * i / 255), taken to the nearest integer.
int16_t ScaledSine(uint16_t i) {
  // Count the angle in units of pi / 255.
  uint16_t units = static_cast<uint16_t>(2 * i);
  bool negative = false;
  if (units >= PhaseSteps) {  // sin(a + pi) = -sin(a)
    units -= PhaseSteps;
    negative = true;
  }
  if (2 * units > PhaseSteps) units = PhaseSteps - units;  // sin(pi - a) = sin(a)
  const uint32_t sine = SineOfFirstQuadrant(units * PiOver255);
  const uint64_t scaled = static_cast<uint64_t>(sine) * SineAmplitude;
  const auto rounded = static_cast<int16_t>((scaled + (One >> 1)) >> FractionBits);
  return negative ? static_cast<int16_t>(-rounded) : rounded;
}

}  // namespace

extern "C" void BuildSineTable() {
  STACK_CHECK(64);
  for (uint16_t i = 0; i < SinePhases; ++i) {
    SineTable[i] = static_cast<uint16_t>(SineCentre + ScaledSine(i));
  }
}

extern "C" void PlayRasterFrame() {
  STACK_CHECK(32);
  // Masked from here to the end: a late row would tear the bars.
  pc::DisableInterrupts();
  // Start at the beginning of a vertical retrace, never inside one.
  vga::WaitForRetraceStart();
  SendRasterRows(RasterTable, RasterRows);
  pc::EnableInterrupts();
}
