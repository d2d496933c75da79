// The video BIOS's fonts: the 8x16 one loaded by the mode set, and all three (8x16, 8x14,
// 8x8) drawing the PC's code page 437 glyphs.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "firmware/bios_font.h"
#include "firmware/video_bios.h"
#include "vga/vga.h"
#include "vga_test_rig.h"

namespace pcsim {
namespace {

struct Font {
  const char* Name;
  const uint8_t* Glyphs;
  int Height;
  uint8_t Row(int code, int row) const { return Glyphs[code * Height + row]; }
  std::vector<uint8_t> Glyph(int code) const {
    return {Glyphs + code * Height, Glyphs + (code + 1) * Height};
  }
};

void PrintTo(const Font& f, std::ostream* os) { *os << f.Name; }

const Font kFonts[] = {
    {"Font8x16", BiosFont8x16, 16}, {"Font8x14", BiosFont8x14, 14}, {"Font8x8", BiosFont8x8, 8}};

class VgaBiosFonts : public ::testing::TestWithParam<Font> {};

TEST_P(VgaBiosFonts, LowercaseIsNotSmallCapitals) {
  // Ascenders reach the capitals' height, descenders go below their baseline.
  const Font& f = GetParam();
  auto topRow = [&](int code) {
    for (int r = 0; r < f.Height; ++r)
      if (f.Row(code, r)) return r;
    return f.Height;
  };
  auto bottomRow = [&](int code) {
    for (int r = f.Height - 1; r >= 0; --r)
      if (f.Row(code, r)) return r;
    return -1;
  };
  for (char c : std::string("bdhkl")) EXPECT_LE(topRow(c), topRow('H')) << c;
  for (char c : std::string("gjpqy")) EXPECT_GT(bottomRow(c), bottomRow('H')) << c;
  for (char c : std::string("acemnorsuvwxz")) EXPECT_GT(topRow(c), topRow('H')) << c;
}

TEST_P(VgaBiosFonts, EveryCodeButTheBlanksShowsSomething) {
  const Font& f = GetParam();
  for (int code = 0; code < 256; ++code) {
    int pixels = 0;
    for (int r = 0; r < f.Height; ++r) pixels += __builtin_popcount(f.Row(code, r));
    const bool blank = code == 0x00 || code == 0x20 || code == 0xFF;
    EXPECT_EQ(pixels == 0, blank) << "code " << code;
  }
  // Double lines are double: the horizontal one lights two rows.
  int rows = 0;
  for (int r = 0; r < f.Height; ++r) rows += f.Row(0xCD, r) == 0xFF;
  EXPECT_EQ(rows, 2);
}

// A console font that lists a character under the wrong glyph shows up as two codes
// drawn alike (alpha as the sharp s, pi as three bars).
TEST_P(VgaBiosFonts, NoTwoCodesButTheBlanksLookAlike) {
  const Font& f = GetParam();
  std::map<std::vector<uint8_t>, int> first;
  for (int code = 0; code < 256; ++code) {
    if (code == 0x00 || code == 0x20 || code == 0xFF) continue;
    auto [it, fresh] = first.emplace(f.Glyph(code), code);
    EXPECT_TRUE(fresh) << std::hex << "code " << code << " looks like code " << it->second;
  }
}

// Codes a console font may list under the right character but draw as another: the
// superscripts stay in the cell's top half, the middle dot in its middle, and one quarter
// and one half start with the same one.
TEST_P(VgaBiosFonts, SymbolsSitWhereCodePage437HasThem) {
  const Font& f = GetParam();
  auto litRows = [&](int code) {
    std::vector<int> lit;
    for (int r = 0; r < f.Height; ++r)
      if (f.Row(code, r)) lit.push_back(r);
    return lit;
  };
  for (int code : {0xF8, 0xFC, 0xFD})
    EXPECT_LE(litRows(code).back(), f.Height / 2) << std::hex << "code " << code;
  for (int row : litRows(0xFA)) {
    EXPECT_GE(row, f.Height / 4) << "middle dot";
    EXPECT_LT(row, f.Height * 3 / 4) << "middle dot";
  }
  const int oneRows = f.Height / 4;
  for (int r = 0; r < oneRows; ++r) EXPECT_EQ(f.Row(0xAB, r), f.Row(0xAC, r)) << "row " << r;
}

INSTANTIATE_TEST_SUITE_P(Fonts, VgaBiosFonts, ::testing::ValuesIn(kFonts),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(VgaBiosFont, ModeSetLoadsThe8x16IntoBlockZero) {
  Vga vga;
  test::VgaBus bus(vga);
  VideoBios bios(bus, MachineType::Vga);
  ASSERT_TRUE(bios.SetVideoMode(0x03));
  LoadVgaFont(bus, 0, 0, 1, 1, reinterpret_cast<const uint8_t*>("\xAA"));
  ASSERT_EQ(vga.FontPlane()[0], 0xAA);
  ASSERT_TRUE(bios.SetVideoMode(0x03));
  for (int code = 0; code < 256; ++code) {
    for (int row = 0; row < 16; ++row) {
      ASSERT_EQ(vga.FontPlane()[code * 32 + row], BiosFont8x16[code * 16 + row])
          << code << " row " << row;
    }
  }
}

// Glyphs as the PC's VGA draws them, row by row; in the 8x8 font also the peseta sign
// and a Greek letter, which are drawn by hand.
TEST(VgaBiosFont, DrawsThePcsOwnGlyphs) {
  struct Case {
    const Font& In;
    int Code;
    std::vector<uint8_t> Rows;
  };
  const Font &f16 = kFonts[0], &f8 = kFonts[2];
  const Case cases[] = {
      {f16, 'A', {0, 0, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0, 0, 0, 0}},
      {f16, 'a', {0, 0, 0, 0, 0, 0x78, 0x0C, 0x7C, 0xCC, 0xCC, 0xCC, 0x76, 0, 0, 0, 0}},
      {f16, 'g', {0, 0, 0, 0, 0, 0x76, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x7C, 0x0C, 0xCC, 0x78, 0}},
      {f16, 0xB3, std::vector<uint8_t>(16, 0x18)},
      {f16, 0xDB, std::vector<uint8_t>(16, 0xFF)},
      {f8, 'A', {0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00}},
      {f8, 'g', {0x00, 0x00, 0x76, 0xCC, 0xCC, 0x7C, 0x0C, 0xF8}},
      {f8, 0xB3, std::vector<uint8_t>(8, 0x18)},
      {f8, 0x9E, {0xFC, 0x66, 0x7C, 0x62, 0x6F, 0x66, 0xF3, 0x00}},
      {f8, 0xE3, {0x00, 0x00, 0xFE, 0x6C, 0x6C, 0x6C, 0x66, 0x00}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.In.Glyph(c.Code), c.Rows) << c.In.Name << " code " << std::hex << c.Code;
}

}  // namespace
}  // namespace pcsim
