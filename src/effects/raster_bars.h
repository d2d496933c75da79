// Raster bars: three sine-driven colour bars drawn by changing DAC entry 0 on
// every scan line while the beam sweeps the screen. The constants are read by
// the assembly of draw_bars.S too.
#pragma once

#include "runtime/shared_constant.h"

SHARED_CONSTANT(uint16_t, SinePhases, 256)  // entries of the path table
SHARED_CONSTANT(uint16_t, RasterRows, 350)  // one colour per displayed scan line
SHARED_CONSTANT(uint16_t, RowBytes, 3)      // red, green, blue of one row
SHARED_CONSTANT(uint16_t, BarCount, 3)      // bar c lights channel c: red, green, blue
SHARED_CONSTANT(uint16_t, PhaseSteps, 255)  // phases per period; 255 wraps to 1
SHARED_CONSTANT(uint16_t, RampRows, 64)     // rows of the rising half, then of the falling half
SHARED_CONSTANT(uint16_t, FirstLitRow, 8)   // rows a bar can light: the lowest top row (7) + 1
SHARED_CONSTANT(uint16_t, LastLitRow, 343)  // to the highest top row (217) + 126

#ifndef __ASSEMBLER__

#include <stdint.h>

#include "display/colour.h"

static_assert(sizeof(DacColour) == RowBytes, "a row of the raster table is one DAC colour");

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

#endif  // __ASSEMBLER__
