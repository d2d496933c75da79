// The viewer's built-in data: the panel and info text as text-mode cell images
// (glyph code, then attribute, 80 cells a row), the 8 x 14 font and the lines
// written at exit. Generated from the sources beside this header.
#pragma once

#include <stdint.h>

// 4 rows: logo, caption and help line on a blue bar with rounded corners.
extern "C" const uint8_t PanelImage[640];
// 166 rows of info text.
extern "C" const uint8_t BodyImage[26560];
// 256 glyphs of 14 bytes, top row first, leftmost pixel in the top bit.
extern "C" const uint8_t ViewerFont[3584];

// One line of code page 437 bytes, without a line end.
struct CreditLine {
  const uint8_t* Text;
  uint16_t Length;
};
extern "C" const CreditLine CreditLines[3];
