#include <gtest/gtest.h>

#include <set>

#include "cp437/cp437.h"

TEST(Cp437, EveryCodeRoundTripsThroughUnicode) {
  std::set<char32_t> seen;
  for (int code = 0; code < 256; ++code) {
    const char32_t c = cp437::ToUnicode(static_cast<uint8_t>(code));
    EXPECT_TRUE(seen.insert(c).second) << "code " << code << " shares its character";
    EXPECT_EQ(cp437::FromUnicode(c), code) << "code " << code;
  }
}

TEST(Cp437, KnownCharacters) {
  struct Case {
    uint8_t Code;
    char32_t Unicode;
    const char* Utf8;
  } const cases[] = {
      {0x01, U'\u263A', "\xE2\x98\xBA"},
      {0x1F, U'\u25BC', "\xE2\x96\xBC"},
      {0x41, U'A', "A"},
      {0x7F, U'\u2302', "\xE2\x8C\x82"},
      {0x80, U'\u00C7', "\xC3\x87"},
      {0xA8, U'\u00BF', "\xC2\xBF"},
      {0xB4, U'\u2524', "\xE2\x94\xA4"},
      {0xC4, U'\u2500', "\xE2\x94\x80"},
      {0xCD, U'\u2550', "\xE2\x95\x90"},
      {0xDB, U'\u2588', "\xE2\x96\x88"},
      {0xDC, U'\u2584', "\xE2\x96\x84"},
      {0xDD, U'\u258C', "\xE2\x96\x8C"},
      {0xDE, U'\u2590', "\xE2\x96\x90"},
      {0xDF, U'\u2580', "\xE2\x96\x80"},
      {0xE1, U'\u00DF', "\xC3\x9F"},
      {0xF7, U'\u2248', "\xE2\x89\x88"},
      {0xF9, U'\u2219', "\xE2\x88\x99"},
      {0xFA, U'\u00B7', "\xC2\xB7"},
      {0xFE, U'\u25A0', "\xE2\x96\xA0"},
      {0xFF, U'\u00A0', "\xC2\xA0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp437::ToUnicode(c.Code), c.Unicode) << int(c.Code);
    EXPECT_EQ(cp437::ToUtf8(c.Code), c.Utf8) << int(c.Code);
  }
}

TEST(Cp437, CharactersOutsideTheCodePageHaveNoCode) {
  for (char32_t c :
       {U'\u20AC', U'\u0009', U'\u000A', U'\u00C0', char32_t{U'\u2591' + 3}, U'\U0001F600'}) {
    EXPECT_EQ(cp437::FromUnicode(c), -1) << static_cast<unsigned>(c);
  }
}
