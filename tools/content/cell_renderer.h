// Draws cell images as the VGA would show them, for people to look at.
#pragma once

#include <cstdint>
#include <string>

#include "content_images.h"

// Renders `rows` rows of 80 cells (glyph, attribute) with `font` in 8 x 14
// pixel cells, each pixel `scale` x `scale`, as the bytes of a PNG file; `path`
// names the file in a message.
bool RenderCellsToPng(const uint8_t* cells, int rows, const FontGlyphs& font, int scale,
                      const std::string& path, std::string& png, std::string& error);
