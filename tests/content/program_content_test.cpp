// The shipped BANDS.EXE carries exactly the content compiled from the sources,
// and its credit lines reach the screen at exit byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "content/content.h"
#include "pcsim_fixture.h"

namespace {

class ProgramContent : public ProgramTest {};

std::vector<uint8_t> Host(const uint8_t* bytes, size_t count) {
  return std::vector<uint8_t>(bytes, bytes + count);
}

TEST_F(ProgramContent, ConstantBlocksAreTheCompiledSources) {
  Boot();
  EXPECT_EQ(Bytes("PanelImage", 640), Host(PanelImage, 640));
  EXPECT_EQ(Bytes("BodyImage", 26560), Host(BodyImage, 26560));
  EXPECT_EQ(Bytes("ViewerFont", 3584), Host(ViewerFont, 3584));
  // CreditLine in the program: a 32-bit pointer (16-bit offset, zero high half),
  // then the 16-bit length and two bytes of padding.
  constexpr uint16_t kCreditLineWords = 4;
  for (uint16_t i = 0; i < 3; ++i) {
    SCOPED_TRACE("credit line " + std::to_string(i + 1));
    const uint16_t offset = Word("CreditLines", i * kCreditLineWords);
    EXPECT_EQ(Word("CreditLines", i * kCreditLineWords + 1), 0);
    const uint16_t length = Word("CreditLines", i * kCreditLineWords + 2);
    ASSERT_EQ(length, CreditLines[i].Length);
    std::vector<uint8_t> text;
    for (uint16_t k = 0; k < length; ++k) {
      text.push_back(M().ReadByte(M().ProgramLinear(static_cast<uint16_t>(offset + k))));
    }
    EXPECT_EQ(text, Host(CreditLines[i].Text, CreditLines[i].Length));
  }
}

TEST_F(ProgramContent, CreditLinesStandOnTheFirstThreeRowsAfterEsc) {
  Boot();
  // The viewer ends when it finds Esc held at the end of a frame.
  Keys("wait 120; press esc");
  ASSERT_EQ(RunFrames(2000), pcsim::StopReason::Exited);
  EXPECT_EQ(M().ExitCode(), 0);
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    std::vector<uint8_t> shown;
    for (int column = 0; column < 80; ++column) {
      shown.push_back(M().ReadByte(0xB8000 + (row * 80 + column) * 2));
    }
    std::vector<uint8_t> wanted = Host(CreditLines[row].Text, CreditLines[row].Length);
    wanted.resize(80, ' ');
    EXPECT_EQ(shown, wanted);
  }
}

}  // namespace
