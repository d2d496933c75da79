// Register files as a program reaches them through the ports.
#include <gtest/gtest.h>

#include <array>

#include "vga_test_rig.h"

namespace pcsim::test {
namespace {

TEST(VgaDac, WriteWrapsFrom255To0AndKeepsSixBits) {
  VgaRig rig;
  rig.Out(pc::kDacWriteIndex, 254);
  const uint8_t written[9] = {0x40, 0x7F, 0xFF, 1, 2, 3, 0xC5, 0x3F, 100};
  for (uint8_t v : written) rig.Out(pc::kDacData, v);
  const int entries[3] = {254, 255, 0};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(rig.vga.DacComponent(entries[i / 3], i % 3), written[i] & 0x3F) << i;
  }
  EXPECT_EQ(rig.In(pc::kDacWriteIndex), 1);  // the write index moved past entry 0

  // Reading back from 254 returns the same 6-bit values across the wrap.
  rig.Out(pc::kDacReadIndex, 254);
  EXPECT_EQ(rig.In(pc::kDacReadIndex), 0x03);  // DAC state: reading
  for (int i = 0; i < 9; ++i) EXPECT_EQ(rig.In(pc::kDacData), written[i] & 0x3F) << i;
  rig.Out(pc::kDacWriteIndex, 0);
  EXPECT_EQ(rig.In(pc::kDacReadIndex), 0x00);  // DAC state: writing
}

TEST(VgaDac, EntryChangesOnlyOnTheThirdByte) {
  VgaRig rig;
  const uint8_t before[3] = {rig.vga.DacComponent(5, 0), rig.vga.DacComponent(5, 1),
                             rig.vga.DacComponent(5, 2)};
  rig.Out(pc::kDacWriteIndex, 5);
  rig.Out(pc::kDacData, 11);
  rig.Out(pc::kDacData, 22);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(rig.vga.DacComponent(5, c), before[c]);
  rig.Out(pc::kDacData, 33);
  EXPECT_EQ(rig.vga.DacComponent(5, 0), 11);
  EXPECT_EQ(rig.vga.DacComponent(5, 1), 22);
  EXPECT_EQ(rig.vga.DacComponent(5, 2), 33);
  // A new write index drops a half-written colour.
  rig.Out(pc::kDacData, 44);
  rig.Out(pc::kDacWriteIndex, 6);
  rig.Out(pc::kDacData, 1);
  rig.Out(pc::kDacData, 2);
  rig.Out(pc::kDacData, 3);
  EXPECT_EQ(rig.vga.DacComponent(6, 0), 1);
  EXPECT_EQ(rig.vga.DacComponent(6, 2), 3);
}

TEST(VgaAttribute, StatusReadPutsTheFlipFlopBackToIndex) {
  VgaRig rig;
  rig.In(pc::kInputStatus1);
  rig.Out(pc::kAttributeController, 0x31);  // index: overscan, screen kept on
  // Without a status read, the next byte is the overscan value.
  rig.Out(pc::kAttributeController, 0x05);
  EXPECT_EQ(rig.vga.Attribute(0x11), 0x05);
  // A dangling index write, then a status read: 0x33 is an index again, not data.
  rig.Out(pc::kAttributeController, 0x31);
  rig.In(pc::kInputStatus1);
  rig.Out(pc::kAttributeController, 0x33);
  rig.Out(pc::kAttributeController, 0x00);
  EXPECT_EQ(rig.vga.Attribute(0x11), 0x05);
  EXPECT_EQ(rig.vga.Attribute(0x13), 0x00);
  EXPECT_EQ(rig.In(pc::kAttributeController), 0x33);
  EXPECT_EQ(rig.In(pc::kAttributeData), 0x00);
}

TEST(VgaAttribute, DefaultPaletteMapsTextColoursToTheirDacEntries) {
  // Colours 0-5 and 7 show entries 0-5 and 7, colour 6 entry 20, colours 8-15 entries 56-63.
  VgaRig rig;
  const int expected[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  for (int colour = 0; colour < 16; ++colour) {
    rig.Out(pc::kDacWriteIndex, static_cast<uint8_t>(expected[colour]));
    rig.Out(pc::kDacData, static_cast<uint8_t>(colour + 1));
    rig.Out(pc::kDacData, 0);
    rig.Out(pc::kDacData, static_cast<uint8_t>(63 - colour));
  }
  for (int colour = 0; colour < 16; ++colour)
    rig.PutCell(colour, 0x20, static_cast<uint8_t>(colour << 4));
  rig.RunUntilFrame(2);
  const Image& image = rig.frames.at(2);
  for (int colour = 0; colour < 16; ++colour) {
    // Attribute bit 7 blinks by default, so background 8-15 shows as 0-7.
    const int shown = colour & 7;
    EXPECT_EQ(PixelAt(image, colour * 9 + 4, 5), (Rgb{Widen6To8(static_cast<uint8_t>(shown + 1)), 0,
                                                      Widen6To8(static_cast<uint8_t>(63 - shown))}))
        << "colour " << colour;
  }
}

TEST(VgaCrtc, ProtectBitGuardsTimingRegistersButNotLineCompareBit8) {
  VgaRig rig;
  ASSERT_TRUE(rig.vga.Crtc(0x11) & 0x80);  // set by the mode 3 tables
  rig.SetCrtcPort(0x00, 0x10);
  rig.SetCrtcPort(0x06, 0x10);
  rig.SetCrtcPort(0x07, 0x00);
  EXPECT_EQ(rig.vga.Crtc(0x00), 0x5F);
  EXPECT_EQ(rig.vga.Crtc(0x06), 0xBF);
  EXPECT_EQ(rig.vga.Crtc(0x07), 0x0F);  // only bit 4 went through
  EXPECT_EQ(rig.vga.TotalLines(), 449);
  rig.SetCrtcPort(0x11, 0x0E);
  rig.SetCrtcPort(0x06, 0x0D);
  EXPECT_EQ(rig.vga.Crtc(0x06), 0x0D);
  // 0x0D plus overflow bits 0 and 5 (1, 0) plus 2.
  EXPECT_EQ(rig.vga.TotalLines(), 0x10D + 2);
}

TEST(VgaCrtc, MonoAddressingMovesCrtcAndStatusTo3Bx) {
  VgaRig rig;
  rig.Out(pc::kMiscOutputWrite, rig.In(pc::kMiscOutputRead) & 0xFE);
  rig.Out(pc::kCrtcIndex, 0x0C);
  rig.Out(pc::kCrtcData, 0x12);
  EXPECT_EQ(rig.vga.Crtc(0x0C), 0x00);
  EXPECT_EQ(rig.In(pc::kInputStatus1), 0xFF);
  rig.Out(0x3B4, 0x0C);
  rig.Out(0x3B5, 0x12);
  EXPECT_EQ(rig.vga.Crtc(0x0C), 0x12);
  EXPECT_EQ(rig.In(0x3B5), 0x12);
  // 0x3BA is now input status 1, retrace bit included.
  rig.now = rig.vga.NextStatusChange(rig.now);
  bool sawRetrace = false;
  for (int i = 0; i < 2000 && !sawRetrace; ++i) {
    sawRetrace = rig.vga.In(pc::kInputStatus1Mono, rig.now) & 0x08;
    rig.now = rig.vga.NextStatusChange(rig.now);
  }
  EXPECT_TRUE(sawRetrace);
}

// The A0000 window reaches plane 2 only as the graphics controller and sequencer map it:
// memory map 1 (A0000, 64 KiB), odd/even off, plane 2 in the map mask (and read map 2
// for reads). With odd/even on, the odd address reaches planes 1 and 3 only; with the
// memory at B8000, A0000 is empty and reads 0xFF.
struct WindowCase {
  const char* Name;
  uint8_t Graphics6, Sequencer4, MapMask, ReadMap;
  uint8_t Graphics5;  // bit 4: odd/even reads
  bool Reaches;       // the write lands in plane 2
  uint8_t ReadBack;   // what a read of the same address returns
};

class VgaWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(VgaWindow, ReachesPlaneTwoOnlyAsMapped) {
  const WindowCase& c = GetParam();
  VgaRig rig;
  // Font block 1, empty after the mode set.
  ASSERT_EQ(rig.vga.FontPlane()[0x4000 + 65], 0);
  const auto set = [&rig](uint16_t index, uint16_t data, uint8_t at, uint8_t value) {
    rig.Out(index, at);
    rig.Out(data, value);
  };
  set(pc::kSequencerIndex, pc::kSequencerData, 0x02, c.MapMask);
  set(pc::kSequencerIndex, pc::kSequencerData, 0x04, c.Sequencer4);
  set(pc::kGraphicsIndex, pc::kGraphicsData, 0x04, c.ReadMap);
  set(pc::kGraphicsIndex, pc::kGraphicsData, 0x05, c.Graphics5);
  set(pc::kGraphicsIndex, pc::kGraphicsData, 0x06, c.Graphics6);
  rig.vga.WriteWindow(0x4000 + 65, 0x5A, rig.now);
  EXPECT_EQ(rig.vga.FontPlane()[0x4000 + 65], c.Reaches ? 0x5A : 0);
  EXPECT_EQ(rig.vga.ReadWindow(0x4000 + 65, rig.now), c.ReadBack);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VgaWindow,
    ::testing::Values(WindowCase{"FontLoadSetting", 0x04, 0x07, 0x04, 0x02, 0x00, true, 0x5A},
                      WindowCase{"TextModeMapping", 0x0E, 0x02, 0x03, 0x00, 0x10, false, 0xFF},
                      WindowCase{"OddEvenStillOn", 0x04, 0x03, 0x04, 0x02, 0x10, false, 0x00},
                      WindowCase{"PlaneTwoMasked", 0x04, 0x07, 0x03, 0x02, 0x00, false, 0x00},
                      WindowCase{"WindowAtB8000", 0x0C, 0x07, 0x04, 0x02, 0x00, false, 0xFF}),
    [](const auto& info) { return std::string(info.param.Name); });

// The write modes on planes that hold 0F/F0/33/CC at 0x8100: a read there loads the
// latches, then one CPU byte is written at 0x8200 and each plane is read back. Both lie
// past the text cells, in memory that is the window's alone.
struct WriteModeCase {
  const char* Name;
  uint8_t MapMask, SetReset, EnableSetReset, Rotate, Mode, BitMask, Cpu;
  std::array<uint8_t, 4> Planes;  // what planes 0-3 hold at 0x8200 afterwards
};

class VgaWriteMode : public ::testing::TestWithParam<WriteModeCase> {
 protected:
  void Set(uint16_t index, uint16_t data, uint8_t at, uint8_t value) {
    rig.Out(index, at);
    rig.Out(data, value);
  }
  void Sequencer(uint8_t at, uint8_t value) {
    Set(pc::kSequencerIndex, pc::kSequencerData, at, value);
  }
  void Graphics(uint8_t at, uint8_t value) {
    Set(pc::kGraphicsIndex, pc::kGraphicsData, at, value);
  }
  // Planar at A0000, write mode 0 with nothing in the way.
  void Planar() {
    Sequencer(0x04, 0x06);
    Graphics(0x06, 0x05);
    Graphics(0x05, 0x00);
    for (uint8_t i : {0, 1, 3}) Graphics(i, 0x00);
    Graphics(0x08, 0xFF);
  }
  uint8_t PlaneAt(int plane, uint32_t offset) {
    Graphics(0x04, uint8_t(plane));
    return rig.vga.ReadWindow(offset, rig.now);
  }
  void FillPlanes() {
    const uint8_t fill[4] = {0x0F, 0xF0, 0x33, 0xCC};
    for (int p = 0; p < 4; ++p) {
      Sequencer(0x02, uint8_t(1 << p));
      rig.vga.WriteWindow(0x8100, fill[p], rig.now);
    }
  }

  VgaRig rig;
};

TEST_P(VgaWriteMode, CombinesTheCpuByteTheLatchesAndTheMasks) {
  const WriteModeCase& c = GetParam();
  Planar();
  FillPlanes();
  Graphics(0x04, 0x00);
  rig.vga.ReadWindow(0x8100, rig.now);
  Sequencer(0x02, c.MapMask);
  Graphics(0x00, c.SetReset);
  Graphics(0x01, c.EnableSetReset);
  Graphics(0x03, c.Rotate);
  Graphics(0x05, c.Mode);
  Graphics(0x08, c.BitMask);
  rig.vga.WriteWindow(0x8200, c.Cpu, rig.now);
  Graphics(0x05, 0x00);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(PlaneAt(p, 0x8200), c.Planes[p]) << "plane " << p;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VgaWriteMode,
    ::testing::Values(
        WriteModeCase{"Mode0Plain", 0x0F, 0, 0, 0x00, 0, 0xFF, 0xA5, {0xA5, 0xA5, 0xA5, 0xA5}},
        WriteModeCase{"Mode0MapMask", 0x05, 0, 0, 0x00, 0, 0xFF, 0xA5, {0xA5, 0x00, 0xA5, 0x00}},
        WriteModeCase{"Mode0Rotate", 0x0F, 0, 0, 0x04, 0, 0xFF, 0xA5, {0x5A, 0x5A, 0x5A, 0x5A}},
        WriteModeCase{
            "Mode0SetReset", 0x0F, 0x09, 0x03, 0x00, 0, 0xFF, 0xA5, {0xFF, 0x00, 0xA5, 0xA5}},
        WriteModeCase{"Mode0BitMask", 0x0F, 0, 0, 0x00, 0, 0xF0, 0xA5, {0xAF, 0xA0, 0xA3, 0xAC}},
        WriteModeCase{"Mode0And", 0x0F, 0, 0, 0x08, 0, 0xFF, 0xA5, {0x05, 0xA0, 0x21, 0x84}},
        WriteModeCase{"Mode0Or", 0x0F, 0, 0, 0x10, 0, 0xFF, 0xA5, {0xAF, 0xF5, 0xB7, 0xED}},
        WriteModeCase{"Mode0Xor", 0x0F, 0, 0, 0x18, 0, 0xFF, 0xA5, {0xAA, 0x55, 0x96, 0x69}},
        WriteModeCase{"Mode1Latches", 0x0F, 0, 0, 0x00, 1, 0x00, 0xA5, {0x0F, 0xF0, 0x33, 0xCC}},
        WriteModeCase{
            "Mode2ColourThroughBitMask", 0x0F, 0, 0, 0x00, 2, 0x3C, 0x06, {0x03, 0xFC, 0x3F, 0xC0}},
        WriteModeCase{"Mode3RotatedByteIsTheMask",
                      0x0F,
                      0x05,
                      0,
                      0x04,
                      3,
                      0xFF,
                      0x0F,
                      {0xFF, 0x00, 0xF3, 0x0C}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(VgaWriteMode, ReadModeOneComparesTheColourAndOddEvenPicksThePlanePair) {
  Planar();
  FillPlanes();
  struct {
    uint8_t Compare, DontCare, Expected;
  } const compares[] = {
      {0x05, 0x0F, 0x03}, {0x01, 0x01, 0x0F}, {0x0A, 0x0A, 0xC0}, {0x00, 0x00, 0xFF}};
  for (const auto& c : compares) {
    Graphics(0x02, c.Compare);
    Graphics(0x07, c.DontCare);
    Graphics(0x05, 0x08);
    EXPECT_EQ(rig.vga.ReadWindow(0x8100, rig.now), c.Expected)
        << "compare " << int(c.Compare) << " don't care " << int(c.DontCare);
  }
  // Odd/even reads under chain odd/even: read map 2 and an odd address give plane 3 at the
  // even offset.
  Graphics(0x06, 0x07);
  Graphics(0x05, 0x10);
  Graphics(0x04, 0x02);
  EXPECT_EQ(rig.vga.ReadWindow(0x8101, rig.now), 0xCC);
  EXPECT_EQ(rig.vga.ReadWindow(0x8100, rig.now), 0x33);
  // Odd/even writes: an odd address reaches planes 1 and 3 only, at the even offset under
  // chain odd/even and at its own without it.
  Sequencer(0x04, 0x02);
  Sequencer(0x02, 0x0F);
  rig.vga.WriteWindow(0x8201, 0x77, rig.now);
  Graphics(0x06, 0x05);
  rig.vga.WriteWindow(0x8203, 0x66, rig.now);
  Graphics(0x05, 0x00);
  const uint8_t even[4] = {0x00, 0x77, 0x00, 0x77}, odd[4] = {0x00, 0x66, 0x00, 0x66};
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(PlaneAt(p, 0x8200), even[p]) << "plane " << p;
    EXPECT_EQ(PlaneAt(p, 0x8202), 0x00) << "plane " << p;
    EXPECT_EQ(PlaneAt(p, 0x8203), odd[p]) << "plane " << p;
  }
  // Odd/even reads without chain odd/even: plane 1 at the odd offset itself.
  Graphics(0x05, 0x10);
  Graphics(0x04, 0x00);
  EXPECT_EQ(rig.vga.ReadWindow(0x8203, rig.now), 0x66);
  EXPECT_EQ(rig.vga.ReadWindow(0x8201, rig.now), 0x00);
}

// Text mode's memory is planes 0 and 1: through the window a cell's glyph is plane 0 and its
// attribute plane 1 at the cell's even offset, both ways; the odd bytes are not the cells.
TEST_F(VgaWriteMode, PlanesZeroAndOneAtEvenOffsetsAreTheTextCells) {
  uint8_t* cells = rig.vga.TextMemory();
  cells[0x4000] = 'P';
  cells[0x4001] = 0x1E;
  const uint8_t nextGlyph = cells[0x4004], nextAttribute = cells[0x4005], first = cells[0];
  Planar();
  EXPECT_EQ(PlaneAt(0, 0x4000), 'P');
  EXPECT_EQ(PlaneAt(1, 0x4000), 0x1E);
  EXPECT_EQ(PlaneAt(2, 0x4000), 0x00);
  Sequencer(0x02, 0x01);
  rig.vga.WriteWindow(0x4002, 'R', rig.now);
  rig.vga.WriteWindow(0x4005, 0xAA, rig.now);
  Sequencer(0x02, 0x02);
  rig.vga.WriteWindow(0x4002, 0x3C, rig.now);
  EXPECT_EQ(cells[0x4002], 'R');
  EXPECT_EQ(cells[0x4003], 0x3C);
  EXPECT_EQ(cells[0x4004], nextGlyph);
  EXPECT_EQ(cells[0x4005], nextAttribute);
  EXPECT_EQ(PlaneAt(0, 0x4005), 0xAA);
  // Past the 32 KiB of cells the planes are the window's own.
  Sequencer(0x02, 0x01);
  rig.vga.WriteWindow(0x8000, 0x55, rig.now);
  EXPECT_EQ(PlaneAt(0, 0x8000), 0x55);
  EXPECT_EQ(cells[0x0000], first);
}

}  // namespace
}  // namespace pcsim::test
