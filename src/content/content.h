// The viewer's built-in data: the panel and info text as text-mode cell images
// (glyph code, then attribute, 80 cells a row), the 8 x 14 font and the lines
// written at exit. Generated from the sources beside this header by the content
// compiler, which takes its geometry from here too.
#pragma once

#include <stdint.h>

namespace content {

constexpr uint16_t ScreenColumns = 80;  // cells of a text row
constexpr uint16_t CellBytes = 2;       // glyph code, then attribute
constexpr uint16_t RowBytes = ScreenColumns * CellBytes;
constexpr uint16_t PanelRows = 4;   // logo, caption and help line
constexpr uint16_t BodyRows = 166;  // the info text
constexpr uint16_t GlyphCount = 256;
constexpr uint16_t GlyphRows = 14;  // scan lines of a glyph, one byte each
constexpr uint16_t CreditLineCount = 3;

constexpr uint16_t PanelImageBytes = PanelRows * RowBytes;
constexpr uint16_t BodyImageBytes = BodyRows * RowBytes;
constexpr uint16_t FontBytes = GlyphCount * GlyphRows;

}  // namespace content

// The panel's rows: logo, caption and help line on a blue bar with rounded corners.
extern "C" const uint8_t PanelImage[content::PanelImageBytes];
// The info text's rows.
extern "C" const uint8_t BodyImage[content::BodyImageBytes];
// The font: each glyph's rows top first, leftmost pixel in the top bit.
extern "C" const uint8_t ViewerFont[content::FontBytes];

// One line of code page 437 bytes, without a line end.
struct CreditLine {
  const uint8_t* Text;
  uint16_t Length;
};
extern "C" const CreditLine CreditLines[content::CreditLineCount];
