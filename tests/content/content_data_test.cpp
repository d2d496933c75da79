// The generated constant data, exactly as the DOS program links it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "content/content.h"

namespace {

constexpr int kColumns = 80;
constexpr int kBodyRows = 166;

uint8_t PanelGlyph(int row, int column) { return PanelImage[(row * kColumns + column) * 2]; }
uint8_t PanelAttribute(int row, int column) {
  return PanelImage[(row * kColumns + column) * 2 + 1];
}
uint8_t BodyGlyph(int row, int column) { return BodyImage[(row * kColumns + column) * 2]; }
uint8_t BodyAttribute(int row, int column) { return BodyImage[(row * kColumns + column) * 2 + 1]; }

std::array<uint8_t, 14> Glyph(int code) {
  std::array<uint8_t, 14> rows;
  for (int r = 0; r < 14; ++r) rows[r] = ViewerFont[code * 14 + r];
  return rows;
}

std::string Hex(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

// First and last non-blank column of a body row, or -1 for a blank row.
int FirstColumn(int row) {
  for (int c = 0; c < kColumns; ++c) {
    if (BodyGlyph(row, c) != ' ') return c;
  }
  return -1;
}
int LastColumn(int row) {
  for (int c = kColumns - 1; c >= 0; --c) {
    if (BodyGlyph(row, c) != ' ') return c;
  }
  return -1;
}

std::string PanelText(int row, int first, int count) {
  std::string text;
  for (int c = first; c < first + count; ++c) text += static_cast<char>(PanelGlyph(row, c));
  return text;
}

bool IsBlockPiece(uint8_t g) { return g >= 0xDB && g <= 0xDF; }

const std::set<int> kBannerRows = [] {
  std::set<int> rows;
  for (int r = 2; r <= 9; ++r) rows.insert(r);
  rows.insert(13);
  for (int first : {24, 40, 58, 78, 98, 112, 128, 152}) {
    for (int r = first; r < first + 4; ++r) rows.insert(r);
  }
  return rows;
}();

// ---------------------------------------------------------------- panel

TEST(PanelImage, CornersAndRowAttributes) {
  const struct {
    int Row, Column;
    uint8_t Glyph;
  } corners[] = {{0, 0, 0x96}, {0, 79, 0x97}, {3, 0, 0x98}, {3, 79, 0x99}};
  for (const auto& corner : corners) {
    EXPECT_EQ(PanelGlyph(corner.Row, corner.Column), corner.Glyph)
        << corner.Row << "," << corner.Column;
    EXPECT_EQ(PanelAttribute(corner.Row, corner.Column), 0x01)
        << corner.Row << "," << corner.Column;
  }
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const bool corner = (row == 0 || row == 3) && (column == 0 || column == 79);
      if (corner) continue;
      EXPECT_EQ(PanelAttribute(row, column), row == 2 ? 0x1B : 0x1F) << row << "," << column;
    }
  }
}

TEST(PanelImage, LogoCellsGiveEachLetterItsPairInOrderOfFirstAppearance) {
  const std::string name = "PRISMATICBANDS";
  const std::string distinct = "PRISMATCBND";
  for (size_t i = 0; i < name.size(); ++i) {
    const int pair = 0x80 + 2 * static_cast<int>(distinct.find(name[i]));
    const int column = 7 + 2 * static_cast<int>(i);
    EXPECT_EQ(PanelGlyph(1, column), pair) << name[i] << " at column " << column;
    EXPECT_EQ(PanelGlyph(1, column + 1), pair + 1) << name[i] << " at column " << column + 1;
  }
  // The cells the layout names outright.
  EXPECT_EQ(PanelGlyph(1, 7), 0x80);
  EXPECT_EQ(PanelGlyph(1, 34), 0x87);
  EXPECT_EQ(PanelGlyph(1, 15), 0x88);
  EXPECT_EQ(PanelGlyph(1, 16), 0x89);
  for (int column : {11, 21}) EXPECT_EQ(PanelGlyph(1, column), 0x84) << column;
  for (int column : {13, 33}) EXPECT_EQ(PanelGlyph(1, column), 0x86) << column;
  for (int column : {17, 27}) EXPECT_EQ(PanelGlyph(1, column), 0x8A) << column;
}

TEST(PanelImage, TextsAndBlanks) {
  EXPECT_EQ(PanelText(1, 35, 38), " is an obsidianflux production of 1994");
  EXPECT_EQ(PanelText(2, 8, 64),
            "use arrow keys to move up&down the info file. ESC exits program.");
  const struct {
    int Row, First, Last;
  } blanks[] = {{0, 1, 78}, {1, 0, 6}, {1, 73, 79}, {2, 0, 7}, {2, 72, 79}, {3, 1, 78}};
  for (const auto& blank : blanks) {
    for (int column = blank.First; column <= blank.Last; ++column) {
      EXPECT_EQ(PanelGlyph(blank.Row, column), ' ') << blank.Row << "," << column;
    }
  }
}

// ----------------------------------------------------------------- body

TEST(BodyImage, SizeAndAttributeOfEveryRow) {
  static_assert(sizeof(BodyImage) == kBodyRows * kColumns * 2);
  static_assert(sizeof(PanelImage) == 4 * kColumns * 2);
  static_assert(sizeof(ViewerFont) == 256 * 14);
  for (int row = 0; row < kBodyRows; ++row) {
    const uint8_t wanted = kBannerRows.count(row) ? 0x03 : 0x02;
    for (int column = 0; column < kColumns; ++column) {
      ASSERT_EQ(BodyAttribute(row, column), wanted) << "row " << row << " column " << column;
    }
  }
}

TEST(BodyImage, UsesOnlyTheAllowedCharacters) {
  const std::set<uint8_t> extra = {0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xC4,
                                   0xCD, 0xF9, 0xFA, 0xF7, 0xFE, 0xA8};
  for (int row = 0; row < kBodyRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const uint8_t g = BodyGlyph(row, column);
      EXPECT_TRUE((g >= 0x20 && g <= 0x7E) || extra.count(g))
          << Hex(g) << " at row " << row << " column " << column;
      // Block pieces draw banners only.
      if (IsBlockPiece(g)) EXPECT_TRUE(kBannerRows.count(row)) << "row " << row;
    }
  }
}

TEST(BodyImage, TitleBannerSpansColumns4To74InBlockPieces) {
  int first = kColumns, last = -1;
  for (int row = 2; row <= 9; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const uint8_t g = BodyGlyph(row, column);
      EXPECT_TRUE(g == ' ' || IsBlockPiece(g)) << Hex(g) << " at row " << row;
      if (g != ' ') first = std::min(first, column), last = std::max(last, column);
    }
  }
  EXPECT_EQ(first, 4);
  EXPECT_EQ(last, 74);
}

TEST(BodyImage, SectionBannersAreCentredWithSquaresOnTheirThirdRow) {
  for (int top : {24, 40, 58, 78, 98, 112, 128, 152}) {
    SCOPED_TRACE("banner at row " + std::to_string(top));
    int first = kColumns, last = -1;
    for (int row : {top, top + 1, top + 3}) {
      first = std::min(first, FirstColumn(row));
      last = std::max(last, LastColumn(row));
    }
    // Centred in 80 columns: equal margins, give or take one column.
    EXPECT_LE(std::abs(first - (kColumns - 1 - last)), 1) << first << ".." << last;

    const int ornament = top + 2;
    EXPECT_EQ(BodyGlyph(ornament, 0), ' ');
    EXPECT_EQ(BodyGlyph(ornament, 1), 0xFE);
    EXPECT_EQ(BodyGlyph(ornament, 78), 0xFE);
    EXPECT_EQ(BodyGlyph(ornament, 79), ' ');
    EXPECT_TRUE(IsBlockPiece(BodyGlyph(ornament, 2)));
    EXPECT_TRUE(IsBlockPiece(BodyGlyph(ornament, 77)));
    for (int row = top; row < top + 4; ++row) {
      for (int column = 2; column < 78; ++column) {
        const uint8_t g = BodyGlyph(row, column);
        EXPECT_TRUE(g == ' ' || IsBlockPiece(g)) << Hex(g) << " at row " << row;
      }
    }
  }
}

TEST(BodyImage, ContentsLinesLetteredAToHWithDotLeaders) {
  for (int i = 0; i < 8; ++i) {
    const int row = 15 + i;
    EXPECT_EQ(FirstColumn(row), 2) << row;
    EXPECT_EQ(BodyGlyph(row, 2), 'A' + i) << row;
    EXPECT_EQ(BodyGlyph(row, 3), '.') << row;
    int dots = 0;
    for (int column = 4; column < kColumns; ++column) dots += BodyGlyph(row, column) == 0xFA;
    EXPECT_GE(dots, 5) << row;
  }
}

// A table row or a leader line: a gap of four blanks or a middle dot inside.
bool IsTabular(int row) {
  int blanks = 0;
  for (int column = FirstColumn(row); column <= LastColumn(row); ++column) {
    const uint8_t g = BodyGlyph(row, column);
    if (g == 0xFA) return true;
    blanks = g == ' ' ? blanks + 1 : 0;
    if (blanks == 4) return true;
  }
  return false;
}

TEST(BodyImage, ProseStartsInColumn2AndMostLinesEndInColumn77) {
  int full = 0, long_rows = 0;
  for (int row = 0; row < kBodyRows; ++row) {
    if (kBannerRows.count(row)) continue;
    // Nothing but banner ornaments reaches past column 77.
    EXPECT_LE(LastColumn(row), 77) << "row " << row;
    if (FirstColumn(row) == 2 && LastColumn(row) >= 60 && !IsTabular(row)) {
      ++long_rows;
      full += LastColumn(row) == 77;
    }
  }
  EXPECT_GE(long_rows, 40);
  EXPECT_GE(full * 10, long_rows * 8) << full << " of " << long_rows;
}

// ----------------------------------------------------------------- font

TEST(ViewerFont, TellingGlyphsByteForByte) {
  const auto fill = [](uint8_t top, uint8_t bottom, int split) {
    std::array<uint8_t, 14> rows;
    for (int r = 0; r < 14; ++r) rows[r] = r < split ? top : bottom;
    return rows;
  };
  const auto rowsOnly = [](uint8_t value, int first, int last) {
    std::array<uint8_t, 14> rows{};
    for (int r = first; r <= last; ++r) rows[r] = value;
    return rows;
  };
  const struct {
    int Code;
    std::array<uint8_t, 14> Rows;
  } cases[] = {
      {0x41, {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00}},
      {0x61, {0x00, 0x00, 0x00, 0x00, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0x00, 0x00, 0x00}},
      {0x67, {0x00, 0x00, 0x00, 0x00, 0x3E, 0x60, 0xC0, 0xCE, 0xC6, 0x66, 0x3E, 0x00, 0x00, 0x00}},
      {0xC4, rowsOnly(0xFF, 7, 7)},
      {0xCD, {0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {0xDB, fill(0xFF, 0xFF, 7)},
      {0xDC, fill(0x00, 0xFF, 7)},
      {0xDD, fill(0xF0, 0xF0, 7)},
      {0xDE, fill(0x0F, 0x0F, 7)},
      {0xDF, fill(0xFF, 0x00, 7)},
      {0xF9, rowsOnly(0x18, 6, 7)},
      {0xFA, rowsOnly(0x18, 7, 7)},
      {0xFE, rowsOnly(0x7C, 4, 9)},
      {0x96, {0x0F, 0x3F, 0x7F, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {0x97, {0xF0, 0xFC, 0xFE, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {0x98, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x7F, 0x3F, 0x0F}},
      {0x99, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFE, 0xFC, 0xF0}},
  };
  for (const auto& c : cases) EXPECT_EQ(Glyph(c.Code), c.Rows) << "glyph " << Hex(c.Code);
}

// Rows holding at least one lit pixel, as a first..last range.
std::pair<int, int> InkRows(const std::array<uint8_t, 14>& rows) {
  int first = -1, last = -1;
  for (int r = 0; r < 14; ++r) {
    if (rows[r]) {
      if (first < 0) first = r;
      last = r;
    }
  }
  return {first, last};
}

TEST(ViewerFont, LettersAndDigitsStandOnTheirRows) {
  for (int code = 0x61; code <= 0x7A; ++code) {
    EXPECT_EQ(InkRows(Glyph(code)), std::make_pair(4, 10)) << "small capital " << char(code);
  }
  for (int code = 0x41; code <= 0x5A; ++code) {
    const int last = code == 'Q' ? 11 : 10;
    EXPECT_EQ(InkRows(Glyph(code)), std::make_pair(2, last)) << "capital " << char(code);
  }
  for (int code = '0'; code <= '9'; ++code) {
    EXPECT_EQ(InkRows(Glyph(code)), std::make_pair(2, 10)) << "digit " << char(code);
  }
}

TEST(ViewerFont, EveryPrintableTextGlyphIsDrawn) {
  for (int code = 0x21; code < 0x100; ++code) {
    if (code >= 0x80 && code <= 0x99) continue;  // logo and corners, tested apart
    if (code == 0xFF) continue;                  // no-break space
    EXPECT_NE(InkRows(Glyph(code)).first, -1) << "glyph " << Hex(code) << " is empty";
  }
  EXPECT_EQ(InkRows(Glyph(0x20)).first, -1);
  EXPECT_EQ(InkRows(Glyph(0xFF)).first, -1);
}

// Box drawing: which lines leave each piece upward, downward, to the left and
// to the right (0 none, 1 single, 2 double). Single lines run along row 7,
// double ones along rows 5 and 7; vertical ones are those of 0xB3 and 0xBA.
TEST(ViewerFont, BoxPiecesMeetTheirNeighboursAtTheCellEdges) {
  const struct {
    int Code;
    const char* UpDownLeftRight;
  } pieces[] = {
      {0xB3, "1100"}, {0xB4, "1110"}, {0xB5, "1120"}, {0xB6, "2210"}, {0xB7, "0210"},
      {0xB8, "0120"}, {0xB9, "2220"}, {0xBA, "2200"}, {0xBB, "0220"}, {0xBC, "2020"},
      {0xBD, "2010"}, {0xBE, "1020"}, {0xBF, "0110"}, {0xC0, "1001"}, {0xC1, "1011"},
      {0xC2, "0111"}, {0xC3, "1101"}, {0xC4, "0011"}, {0xC5, "1111"}, {0xC6, "1102"},
      {0xC7, "2201"}, {0xC8, "2002"}, {0xC9, "0202"}, {0xCA, "2022"}, {0xCB, "0222"},
      {0xCC, "2202"}, {0xCD, "0022"}, {0xCE, "2222"}, {0xCF, "1022"}, {0xD0, "2011"},
      {0xD1, "0122"}, {0xD2, "0211"}, {0xD3, "2001"}, {0xD4, "1002"}, {0xD5, "0102"},
      {0xD6, "0201"}, {0xD7, "2211"}, {0xD8, "1122"}, {0xD9, "1010"}, {0xDA, "0101"},
  };
  const uint8_t vertical[3] = {0x00, Glyph(0xB3)[0], Glyph(0xBA)[0]};
  ASSERT_NE(vertical[1], 0);
  ASSERT_NE(vertical[2], 0);
  ASSERT_NE(vertical[1], vertical[2]);
  // The edge column's pixels, as a bit per row.
  const auto edge = [](const std::array<uint8_t, 14>& rows, uint8_t bit) {
    unsigned mask = 0;
    for (int r = 0; r < 14; ++r) mask |= (rows[r] & bit) ? 1u << r : 0;
    return mask;
  };
  const unsigned horizontal[3] = {0, 1u << 7, (1u << 5) | (1u << 7)};
  for (const auto& piece : pieces) {
    const auto rows = Glyph(piece.Code);
    const char* link = piece.UpDownLeftRight;
    EXPECT_EQ(rows[0], vertical[link[0] - '0']) << "top edge of " << Hex(piece.Code);
    EXPECT_EQ(rows[13], vertical[link[1] - '0']) << "bottom edge of " << Hex(piece.Code);
    EXPECT_EQ(edge(rows, 0x80), horizontal[link[2] - '0']) << "left edge of " << Hex(piece.Code);
    EXPECT_EQ(edge(rows, 0x01), horizontal[link[3] - '0']) << "right edge of " << Hex(piece.Code);
  }
}

TEST(ViewerFont, ShadesFillTheWholeCellHeight) {
  for (int code : {0xB0, 0xB1, 0xB2}) {
    EXPECT_EQ(InkRows(Glyph(code)), std::make_pair(0, 13)) << Hex(code);
  }
}

TEST(ViewerFont, LogoLettersFillRows1To13AndColumns1To14OfTheirPair) {
  std::set<std::vector<uint8_t>> shapes;
  for (int left = 0x80; left <= 0x94; left += 2) {
    SCOPED_TRACE("logo pair " + Hex(left));
    const auto l = Glyph(left), r = Glyph(left + 1);
    unsigned columns = 0;
    std::vector<uint8_t> shape;
    for (int row = 0; row < 14; ++row) {
      const unsigned wide = (unsigned(l[row]) << 8) | r[row];
      columns |= wide;
      shape.push_back(l[row]);
      shape.push_back(r[row]);
    }
    EXPECT_EQ(InkRows(l).first | InkRows(r).first, 1);  // row 0 empty, row 1 used
    EXPECT_EQ(std::max(InkRows(l).second, InkRows(r).second), 13);
    EXPECT_EQ(columns, 0x7FFEu) << std::hex << columns;  // columns 1..14 used, 0 and 15 empty
    EXPECT_TRUE(shapes.insert(shape).second) << "two logo letters share a shape";
  }
}

// --------------------------------------------------------------- credits

TEST(CreditLines, ThreeLinesByteForByte) {
  const std::vector<uint8_t> wanted[3] = {
      {0xFE, ' ', 'T', 'h', 'E', ' ', 0xC4, 0xCD, 'P', 'R', 'i',  'S',
       'M',  'a', 'T', 'i', 'C', 'B', 'a',  'N',  'D', 'S', 0xCD, '-'},
      {0xFE, ' ', 'C', 'o', 'd',  'e',  ':', ' ',  'Z', 'q', '.',  'M', 'o',
       'R',  'P', 'H', ' ', 0xC4, 0xCD, '(', ' ',  'O', 'B', 'S',  'i', 'D',
       'i',  'A', 'N', 'F', 'L',  'U',  'X', 0xB4, ' ', ')', 0xCD, '-'},
      {0xFE, ' ', 'I', 'd', 'e', 'a',  ':',  ' ',  'R', 'o', 'L',  'L', 'o', ' ',
       'D',  'u', 'S', 'K', ' ', 0xC4, 0xCD, '(',  ' ', 'O', 'B',  'S', 'i', 'D',
       'i',  'A', 'N', 'F', 'L', 'U',  'X',  0xB4, ' ', ')', 0xCD, '-'},
  };
  const size_t lengths[3] = {24, 38, 40};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(wanted[i].size(), lengths[i]);
    ASSERT_EQ(CreditLines[i].Length, lengths[i]) << "line " << i + 1;
    const std::vector<uint8_t> got(CreditLines[i].Text,
                                   CreditLines[i].Text + CreditLines[i].Length);
    EXPECT_EQ(got, wanted[i]) << "line " << i + 1;
  }
}

}  // namespace
