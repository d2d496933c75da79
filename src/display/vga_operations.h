// The operations through which the viewer drives the display: DAC colours,
// display start, line compare, the cursor, retrace waits, 8-dot characters and
// the BIOS video services. None returns a value and none can fail.
#pragma once

#include <stdint.h>

#include "display/colour.h"
#include "display/vga_registers.h"
#include "runtime/pc_io.h"

extern "C" {
void SetDacColour(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void ReadDacPalette(Palette* palette);
void WriteDacRange(const DacColour* colours, uint16_t first, uint16_t count);
void SetDisplayStart(uint16_t start);
void SetLineCompare(uint16_t line);
// Puts the text cursor on cell (row * columns + column) of the screen.
void SetCursorLocation(uint16_t cell);
void WaitRetraces(uint16_t count);
void SelectEightDotMode();
void LoadViewerFont();
void HideCursor();
void RestoreTextMode();
}

namespace vga {

// The pause after each red, green, blue triple of a block write to the DAC:
// three short forward jumps of the processor.
inline void SettlingPause() {
  pc::ShortJump();
  pc::ShortJump();
  pc::ShortJump();
}

// Returns at the start of a vertical retrace; a retrace already under way does
// not count, so it ends first. Inline: the raster pass starts with it too.
inline void WaitForRetraceStart() {
  while (pc::InByte(InputStatus1Port) & StatusVerticalRetrace) {
  }
  while (!(pc::InByte(InputStatus1Port) & StatusVerticalRetrace)) {
  }
}

}  // namespace vga
