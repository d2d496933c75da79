// The video BIOS's own 8x16 text font, generated at build time from the project's font art.
#pragma once

#include <cstdint>

namespace pcsim {

// 256 glyphs of 16 rows, top row first, most significant bit leftmost.
extern const uint8_t BiosFont8x16[256 * 16];

// False while the build has no font art parser and the table is a placeholder of boxes.
extern const bool BiosFontFromArt;

}  // namespace pcsim
