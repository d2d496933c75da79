// Raster bars: three sine-driven colour bars drawn by changing DAC entry 0 on
// every scan line while the beam sweeps the screen.
#pragma once

#include <stdint.h>

#include "display/colour.h"

constexpr uint16_t SinePhases = 256;  // entries of the path table
constexpr uint16_t RasterRows = 350;  // one colour per displayed scan line
constexpr uint16_t BarCount = 3;      // red, green, blue

extern "C" {
// Top row of a bar for each phase: one whole sine period over 255 steps.
extern uint16_t SineTable[SinePhases];
// Colour of DAC entry 0 per scan line, row 0 first.
extern DacColour RasterTable[RasterRows];
// Current index into SineTable of the red, green and blue bar.
extern uint16_t BarPhase[BarCount];

void BuildSineTable();
void DrawBars();
void PlayRasterFrame();
}
