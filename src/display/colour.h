// Colour records as the DAC takes them.
#pragma once

#include <stdint.h>

// Red, green, blue: 6-bit intensities 0..63 (the DAC keeps the low six bits of any byte).
struct DacColour {
  uint8_t Red, Green, Blue;
};
static_assert(sizeof(DacColour) == 3, "a DAC colour is three bytes");

// All 256 DAC entries, entry 0 first.
struct Palette {
  DacColour Entries[256];
};
static_assert(sizeof(Palette) == 768, "a palette is 768 bytes");
