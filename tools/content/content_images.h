// The four built-in data blocks of the viewer, as the content compiler builds them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

constexpr int kScreenColumns = 80;
constexpr int kCellBytes = 2;  // glyph code, then attribute
constexpr int kRowBytes = kScreenColumns * kCellBytes;
constexpr int kPanelRows = 4;
constexpr int kBodyRows = 166;
constexpr int kGlyphCount = 256;
constexpr int kGlyphRows = 14;
constexpr int kCreditLineCount = 3;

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
