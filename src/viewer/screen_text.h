// The text-screen layer: clears the screen and carries the standard output
// stream's lines into text video memory at the BIOS cursor.
#pragma once

#include <stdint.h>

// Last column and last row of the screen as the BIOS reports them at start.
struct ScreenExtent {
  uint8_t LastColumn;
  uint8_t LastRow;
};
static_assert(sizeof(ScreenExtent) == 2, "the screen size is two bytes");

extern "C" {
extern uint8_t TextAttribute;  // attribute of the cell under the cursor at start, blink bit cleared
extern ScreenExtent ScreenSize;

void InitScreenText();
void ClearTextScreen();
// The console device of the standard streams: writes a run of characters at
// the cursor of page 0 and moves the cursor after them.
void ScreenConsole(const uint8_t* chars, uint16_t count);
// Interrupt 1Bh while the program runs (interrupt entry: never call it).
void ScreenBreakHandler();
}
