// The operations through which the viewer drives the display: DAC colours,
// display start, line compare, retrace waits, 8-dot characters and the BIOS
// video services. None returns a value and none can fail.
#pragma once

#include <stdint.h>

#include "display/colour.h"

extern "C" {
void SetDacColour(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void ReadDacPalette(Palette* palette);
void WriteDacRange(const DacColour* colours, uint16_t first, uint16_t count);
void SetDisplayStart(uint16_t start);
void SetLineCompare(uint16_t line);
void WaitRetraces(uint16_t count);
void SelectEightDotMode();
void LoadViewerFont();
void HideCursor();
void RestoreTextMode();
}

namespace vga {

// The pause after each red, green, blue triple of a block write to the DAC:
// three short forward jumps of the processor.
inline void SettlingPause() { asm volatile("jmp 1f\n1:\tjmp 2f\n2:\tjmp 3f\n3:" : : : "memory"); }

}  // namespace vga
