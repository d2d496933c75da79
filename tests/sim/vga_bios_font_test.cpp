// The video BIOS's 8x16 font against the font art it is made from.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "bios_font.h"
#include "vga.h"

#ifdef PCSIM_HAVE_FONT_ART
#include "tools/content/font_art.h"
#endif

namespace pcsim {
namespace {

uint8_t Row(int code, int row) { return BiosFont8x16[code * 16 + row]; }

TEST(VgaBiosFont, ModeSetLoadsItIntoBlockZero) {
  Vga vga;
  vga.LoadFont(0, 0, 1, 1, reinterpret_cast<const uint8_t*>("\xAA"));
  vga.SetMode3(true);
  for (int code = 0; code < 256; ++code) {
    for (int row = 0; row < 16; ++row) {
      ASSERT_EQ(vga.FontPlane()[code * 32 + row], Row(code, row)) << code << " row " << row;
    }
  }
}

#ifdef PCSIM_HAVE_FONT_ART
TEST(VgaBiosFont, CentresTheArtAndExtendsBoxDrawingToTheEdges) {
  std::array<std::array<uint8_t, 14>, 256> art{};
  std::string error;
  ASSERT_TRUE(ReadFontArt(PCSIM_FONT_ART_PATH, art, error)) << error;
  ASSERT_TRUE(BiosFontFromArt);
  for (int code = 0; code < 256; ++code) {
    if (code >= 0x80 && code <= 0x99) continue;
    for (int r = 0; r < 14; ++r) ASSERT_EQ(Row(code, r + 1), art[code][r]) << code << " row " << r;
    const bool joins = code >= 0xB0 && code <= 0xDF;
    EXPECT_EQ(Row(code, 0), joins ? art[code][0] : 0) << code;
    EXPECT_EQ(Row(code, 15), joins ? art[code][13] : 0) << code;
  }
  // Full block and vertical line run through the whole cell.
  for (int r = 0; r < 16; ++r) EXPECT_EQ(Row(0xDB, r), art[0xDB][0]) << r;
}

TEST(VgaBiosFont, LogoCodesBecomeAccentedLetters) {
  std::array<std::array<uint8_t, 14>, 256> art{};
  std::string error;
  ASSERT_TRUE(ReadFontArt(PCSIM_FONT_ART_PATH, art, error)) << error;
  // Code page 437 0x80-0x99 and the plain letters under their accents.
  const char* base = "CueaaaaceeeiiiAAEaAooouuyO";
  for (int i = 0; i < 26; ++i) {
    const auto& letter = art[static_cast<uint8_t>(base[i])];
    int extra = 0;
    for (int r = 0; r < 14; ++r) {
      EXPECT_EQ(Row(0x80 + i, r + 1) & letter[r], letter[r]) << "code " << 0x80 + i << " row " << r;
      extra += __builtin_popcount(Row(0x80 + i, r + 1) & ~letter[r]);
    }
    extra += __builtin_popcount(Row(0x80 + i, 0)) + __builtin_popcount(Row(0x80 + i, 15));
    const bool plain = base[i] == 'a' && i == 0x11;  // æ and Æ stand in as plain letters
    if (!plain && i != 0x12) {
      EXPECT_GT(extra, 0) << "code " << 0x80 + i << " has no accent";
    }
  }
}
#endif

}  // namespace
}  // namespace pcsim
