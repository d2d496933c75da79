// The video BIOS's own 8x16 text font: code page 437, generated at build time from the
// standard VGA console fonts.
#pragma once

#include <cstdint>

namespace pcsim {

// 256 glyphs of 16 rows, top row first, most significant bit leftmost.
extern const uint8_t BiosFont8x16[256 * 16];

}  // namespace pcsim
