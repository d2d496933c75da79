// Programs that load glyphs, through the A0000 window as text programs do or through the
// video BIOS, and show them: the picture must draw the new glyphs, dot for dot.
#include <filesystem>

#include "firmware/bios_font.h"
#include "front/image_png.h"
#include "machine_rig.h"

namespace pcsim::test {
namespace {

const Pixel kWhite{255, 255, 255}, kBlack{0, 0, 0};

// The 8 x height dots of the cell at row, column (9 dots wide), as the frame shows them.
void ExpectCellShows(const Image& frame, int row, int column, const uint8_t* glyph, int height,
                     const std::string& what) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool on = (glyph[y] >> (7 - x)) & 1;
      ASSERT_EQ(PixelAt(frame, column * 9 + x, row * height + y), on ? kWhite : kBlack)
          << what << ": line " << y << " dot " << x;
    }
}

// Runs the program for `frames` frames, which must end for `stop`; the last picture,
// also written to the test output as name.png to look at.
Image RunToLastFrame(ProgramRig& rig, int frames, StopReason stop, const std::string& name) {
  Image last;
  rig.m->AddFrameObserver([&last](uint64_t, const Image& picture) { last = picture; });
  EXPECT_EQ(rig.m->RunFrames(frames), stop) << rig.m->StopDescription();
  std::filesystem::create_directories(PCSIM_TEST_OUTPUT_DIR);
  if (last.Width > 0) WritePng(last, std::string(PCSIM_TEST_OUTPUT_DIR) + "/" + name + ".png");
  return last;
}

TEST(MachineVgaWindow, AFontLoadedThroughPlaneTwoShowsOnTheScreen) {
  ProgramRig rig("planar_font");
  std::vector<uint8_t> cellsBefore(Vga::TextMemorySize);
  for (uint32_t i = 0; i < cellsBefore.size(); ++i) cellsBefore[i] = rig.m->ReadByte(0xB8000 + i);
  const Image last = RunToLastFrame(rig, 10, StopReason::Exited, "planar_font");
  ASSERT_GT(last.Width, 0);

  const uint8_t pattern[16] = {0xFF, 0x81, 0x81, 0xC3, 0xA5, 0x99, 0x99, 0xA5,
                               0xC3, 0x81, 0x81, 0xFF, 0x00, 0xAA, 0x55, 0x00};
  ExpectCellShows(last, 0, 0, pattern, 16, "glyph 80h written in write mode 0");
  ExpectCellShows(last, 0, 1, &BiosFont8x16[0x41 * 16], 16,
                  "glyph 81h copied from 'A' by the latches");
  EXPECT_EQ(rig.Byte(kDataBlock), pattern[5]) << "read map 2 reads plane 2 back";
  // The planar writes left the characters and attributes alone: only the two cells the
  // program wrote at B8000 changed.
  EXPECT_EQ(rig.m->ReadWord(0xB8000), 0x0F80);
  EXPECT_EQ(rig.m->ReadWord(0xB8002), 0x0F81);
  for (uint32_t i = 4; i < cellsBefore.size(); ++i)
    ASSERT_EQ(rig.m->ReadByte(0xB8000 + i), cellsBefore[i]) << "text memory byte " << i;
  EXPECT_TRUE(rig.m->Record().UnknownServices().empty());
}

// AX=1112h: the ROM's 8x8 font in 50 rows. Every code shows its glyph dot for dot in
// the cell it was written to, and the 50th row is on the screen.
TEST(MachineVgaWindow, TheRom8x8FontLoadedWith1112hShowsInFiftyRows) {
  ProgramRig rig("font_8x8_rows");
  const Image last = RunToLastFrame(rig, 5, StopReason::FrameLimit, "font_8x8_rows");
  ASSERT_EQ(last.Height, 400);
  for (int code = 0; code < 256; ++code)
    ExpectCellShows(last, code / 80, code % 80, &BiosFont8x8[code * 8], 8,
                    "code " + std::to_string(code));
  ExpectCellShows(last, 49, 79, &BiosFont8x8['Z' * 8], 8, "'Z' in row 49");
  EXPECT_TRUE(rig.m->Record().UnknownServices().empty());
}

// B8000 answers only while the memory map puts the VGA's memory there.
TEST(MachineVgaWindow, TheTextCellsAreNotThereWhileTheMemoryIsMappedAtA0000) {
  ProgramRig rig("text_window_unmapped");
  const uint16_t firstCell = rig.m->ReadWord(0xB8000);
  ASSERT_EQ(rig.m->RunFrames(5), StopReason::Exited) << rig.m->StopDescription();
  EXPECT_EQ(rig.Word(kDataBlock), 0xFFFF) << "a read while mapped at A0000 floats high";
  EXPECT_EQ(rig.Word(kDataBlock + 2), firstCell) << "the write while mapped at A0000 is lost";
  EXPECT_EQ(rig.m->ReadWord(0xB8000), firstCell);
  EXPECT_EQ(rig.m->ReadWord(0xB8002), 0x2F56);
}

}  // namespace
}  // namespace pcsim::test
