// The four built-in data blocks of the viewer, as the content compiler builds them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "content/content.h"

constexpr int kScreenColumns = content::ScreenColumns;
constexpr int kCellBytes = content::CellBytes;  // glyph code, then attribute
constexpr int kRowBytes = kScreenColumns * kCellBytes;
constexpr int kPanelRows = content::PanelRows;
constexpr int kBodyRows = content::BodyRows;
constexpr int kGlyphCount = content::GlyphCount;
constexpr int kGlyphRows = content::GlyphRows;
constexpr int kCreditLineCount = content::CreditLineCount;

using FontGlyphs = std::array<std::array<uint8_t, kGlyphRows>, kGlyphCount>;
using PanelCells = std::array<uint8_t, kPanelRows * kRowBytes>;
using BodyCells = std::array<uint8_t, kBodyRows * kRowBytes>;
using CreditTexts = std::array<std::vector<uint8_t>, kCreditLineCount>;

struct ContentImages {
  PanelCells Panel{};
  BodyCells Body{};
  FontGlyphs Font{};
  CreditTexts Credits;
};
