// The video BIOS's own text fonts, 8x16, 8x14 and 8x8: code page 437, generated at build
// time from the standard VGA console fonts and a few glyphs drawn by hand.
#pragma once

#include <cstdint>

namespace pcsim {

// 256 glyphs of 16 rows, top row first, most significant bit leftmost.
extern const uint8_t BiosFont8x16[256 * 16];
extern const uint8_t BiosFont8x14[256 * 14];
extern const uint8_t BiosFont8x8[256 * 8];

}  // namespace pcsim
