// The BIOS: the video services that change the screen geometry, and the keyboard
// handler on int 9 with its flags, buffer and special keys.
#include <algorithm>

#include <cstdio>

#include "machine_rig.h"
#include "pc_facts.h"

namespace pcsim::test {
namespace {

using namespace pc;
constexpr uint16_t kFontData = 0x100;

// int 10h AX=1110h with a font of `height` lines at kFontData (byte i = i & 0xFF), then
// optionally AX=0003h, then int 20h.
std::vector<uint8_t> FontLoadProgram(uint8_t height, bool thenMode3) {
  std::vector<uint8_t> code = {0xB8,           0x10,
                               0x11,  // mov ax,1110h
                               0xBB,           0x00,
                               height,  // mov bx,height:0 (BH height, BL block 0)
                               0xB9,           0x00,
                               0x01,                  // mov cx,256
                               0x31,           0xD2,  // xor dx,dx
                               0xBD,           kFontData & 0xFF,
                               kFontData >> 8,         // mov bp,kFontData
                               0xCD,           0x10};  // int 10h
  if (thenMode3) code.insert(code.end(), {0xB8, 0x03, 0x00, 0xCD, 0x10});
  code.insert(code.end(), {0xCD, 0x20});
  code.resize(kFontData, 0x90);
  for (int i = 0; i < 256 * height; ++i) code.push_back(uint8_t(i));
  return code;
}

struct FontRowsCase {
  uint8_t Height;
  int Rows;
  int DisplayedLines;
  uint16_t PageSize;     // rows x 160 bytes + 256
  uint16_t CursorLines;  // CRTC 0Ah, 0Bh: the underline the BIOS sets for the height
};

// Test listings show the case, not its bytes.
inline void PrintTo(const FontRowsCase& c, std::ostream* os) {
  *os << int(c.Height) << "-line font";
}

class MachineFontLoad : public ::testing::TestWithParam<FontRowsCase> {};

TEST_P(MachineFontLoad, SetsCharacterHeightRowsAndDisplayEnd) {
  const FontRowsCase& c = GetParam();
  ProgramRig rig(FontLoadProgram(c.Height, false));
  ASSERT_EQ(rig.m->RunFrames(3), StopReason::Exited) << rig.m->StopDescription();
  Vga& vga = rig.m->Video();
  EXPECT_EQ(vga.Crtc(0x09) & 0x1F, c.Height - 1);
  EXPECT_EQ(vga.DisplayedLines(), c.DisplayedLines);
  EXPECT_EQ(rig.m->ReadByte(kBdaLastRow), c.Rows - 1);
  EXPECT_EQ(rig.m->ReadWord(kBdaCharHeight), c.Height);
  EXPECT_EQ(rig.m->ReadWord(0x44C), c.PageSize);
  EXPECT_EQ(vga.Crtc(0x0A) << 8 | vga.Crtc(0x0B), c.CursorLines);
  // The glyphs landed in font memory, 32 bytes a character.
  for (int ch : {0, 0x41, 0xFF})
    for (int line = 0; line < c.Height; ++line)
      ASSERT_EQ(vga.FontPlane()[ch * 32 + line], uint8_t(ch * c.Height + line))
          << ch << " " << line;
}

INSTANTIATE_TEST_SUITE_P(Heights, MachineFontLoad,
                         ::testing::Values(FontRowsCase{14, 28, 392, 0x1280, 0x0B0C},
                                           FontRowsCase{16, 25, 400, 0x10A0, 0x0D0E},
                                           FontRowsCase{8, 50, 400, 0x2040, 0x0607}),
                         [](const auto& info) {
                           return "Height" + std::to_string(info.param.Height);
                         });

struct CursorCase {
  uint16_t Given;  // CX of AH=01h
  uint16_t Lines;  // CRTC 0Ah, 0Bh after it in 16-line mode 3
};

inline void PrintTo(const CursorCase& c, std::ostream* os) { *os << std::hex << c.Given; }

class MachineCursorShape : public ::testing::TestWithParam<CursorCase> {};

TEST_P(MachineCursorShape, EightLineShapesAreScaledToTheCell) {
  // mov ah,1; mov cx,Given; int 10h; int 20h
  const uint16_t cx = GetParam().Given;
  ProgramRig rig(std::vector<uint8_t>{0xB4, 0x01, 0xB9, uint8_t(cx), uint8_t(cx >> 8), 0xCD, 0x10,
                                      0xCD, 0x20});
  ASSERT_EQ(rig.m->RunFrames(3), StopReason::Exited) << rig.m->StopDescription();
  Vga& vga = rig.m->Video();
  EXPECT_EQ(vga.Crtc(0x0A) << 8 | vga.Crtc(0x0B), GetParam().Lines);
  EXPECT_EQ(rig.m->ReadWord(0x460), cx) << "the BIOS keeps the shape as given";
}

INSTANTIATE_TEST_SUITE_P(Shapes, MachineCursorShape,
                         ::testing::Values(CursorCase{0x0607, 0x0D0E},   // underline
                                           CursorCase{0x0007, 0x000F},   // full block
                                           CursorCase{0x0407, 0x080F},   // lower half
                                           CursorCase{0x0F00, 0x0F00},   // past 8 lines: as given
                                           CursorCase{0x2000, 0x2000}),  // hidden: as given
                         [](const auto& info) {
                           char name[16];
                           std::snprintf(name, sizeof name, "Cx%04X", info.param.Given);
                           return std::string(name);
                         });

TEST(MachineVideoBios, ModeBitSevenKeepsMemoryAndAH0FReportsIt) {
  // mov ax,0083h; int 10h; mov ah,0Fh; int 10h; mov [40h],ax; mov ax,0002h; int 10h;
  // mov ah,0Fh; int 10h; mov [42h],ax; int 20h
  ProgramRig rig(std::vector<uint8_t>{0xB8, 0x83, 0x00, 0xCD, 0x10, 0xB4, 0x0F, 0xCD, 0x10,
                                      0xA3, 0x40, 0x00, 0xB8, 0x02, 0x00, 0xCD, 0x10, 0xB4,
                                      0x0F, 0xCD, 0x10, 0xA3, 0x42, 0x00, 0xCD, 0x20});
  ASSERT_EQ(rig.m->RunFrames(3), StopReason::Exited) << rig.m->StopDescription();
  EXPECT_EQ(rig.Word(0x40), 0x5083);
  EXPECT_EQ(rig.Word(0x42), 0x5002) << "mode 2 is recorded as mode 2";
  EXPECT_EQ(rig.m->ReadByte(0x487) & 0x80, 0);
}

TEST(MachineVideoBios, TeletypeScrollFillsTheNewRowWithTheAttributeAtTheCursor) {
  // mov ah,2; xor bh,bh; mov dx,180Ah; int 10h     cursor to row 24, column 10
  // mov ax,0978h; mov bx,001Fh; mov cx,1; int 10h  'x' in white on blue there
  // mov ax,0E0Ah; int 10h; int 20h                 line feed at the bottom: a scroll
  ProgramRig rig(std::vector<uint8_t>{0xB4, 0x02, 0x30, 0xFF, 0xBA, 0x0A, 0x18, 0xCD, 0x10,
                                      0xB8, 0x78, 0x09, 0xBB, 0x1F, 0x00, 0xB9, 0x01, 0x00,
                                      0xCD, 0x10, 0xB8, 0x0A, 0x0E, 0xCD, 0x10, 0xCD, 0x20});
  ASSERT_EQ(rig.m->RunFrames(3), StopReason::Exited) << rig.m->StopDescription();
  const uint32_t text = 0xB8000;
  EXPECT_EQ(rig.m->ReadByte(text + (23 * 80 + 10) * 2), 'x') << "the row moved up";
  for (int c : {0, 10, 79}) {
    EXPECT_EQ(rig.m->ReadByte(text + (24 * 80 + c) * 2), ' ');
    EXPECT_EQ(rig.m->ReadByte(text + (24 * 80 + c) * 2 + 1), 0x1F) << "column " << c;
  }
}

TEST(MachineVideoBios, PaletteAndPageServicesSetWhatTheyReadBack) {
  ProgramRig rig("video_palette");
  ASSERT_EQ(rig.m->RunFrames(3), StopReason::Exited) << rig.m->StopDescription();
  Vga& vga = rig.m->Video();
  EXPECT_EQ(rig.Byte(0x400), 10);
  EXPECT_EQ(rig.Word(0x402), 20 << 8 | 30);
  EXPECT_EQ(vga.DacComponent(5, 0), 10);
  EXPECT_EQ(vga.DacComponent(5, 2), 30);
  const uint8_t block[6] = {1, 2, 3, 61, 62, 63};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(rig.Byte(uint16_t(0x406 + i)), block[i]) << i;
  EXPECT_EQ(vga.DacComponent(9, 1), 62);
  EXPECT_EQ(rig.Byte(0x404), 0x3F);
  EXPECT_EQ(vga.Attribute(0x01), 0x3F);
  EXPECT_EQ(rig.Byte(0x405), 0x04);
  EXPECT_EQ(vga.Attribute(0x11), 0x04);
  // The table: the 16 palette registers of mode 3 (register 1 changed), then the overscan.
  const uint8_t expected[17] = {0x00, 0x3F, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38,
                                0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x04};
  for (int i = 0; i < 17; ++i) EXPECT_EQ(rig.Byte(uint16_t(0x40C + i)), expected[i]) << i;
  EXPECT_EQ(vga.Attribute(0x10) & 0x08, 0) << "blinking is off";
  // Page 1 of 4 KiB: the display starts 2048 cells in, and the BIOS knows the page.
  EXPECT_EQ(vga.Crtc(0x0C) << 8 | vga.Crtc(0x0D), 0x0800);
  EXPECT_EQ(rig.m->ReadByte(0x462), 1);
  EXPECT_EQ(rig.m->ReadWord(0x44E), 0x1000);
  EXPECT_TRUE(rig.m->Record().UnknownServices().empty());
}

TEST(MachineVideoBios, ModeSetAfterAFontLoadGivesTheStandardModeBack) {
  ProgramRig rig(FontLoadProgram(14, true));
  ASSERT_EQ(rig.m->RunFrames(3), StopReason::Exited) << rig.m->StopDescription();
  EXPECT_EQ(rig.m->Video().Crtc(0x09), 0x4F);
  EXPECT_EQ(rig.m->Video().DisplayedLines(), 400);
  EXPECT_EQ(rig.m->ReadByte(kBdaLastRow), 24);
  EXPECT_EQ(rig.m->ReadWord(kBdaCharHeight), 16);
  // The BIOS's own font is back: the 14-line pattern is gone from 'A'.
  EXPECT_NE(rig.m->Video().FontPlane()[0x41 * 32 + 1], uint8_t(0x41 * 14 + 1));
}

TEST(MachineVideoBios, DisplayCombinationAnswersVgaAndEgaHasNoService) {
  // mov ax,1A00h; int 10h; mov [40h],ax; mov [42h],bx; int 20h
  const std::vector<uint8_t> code = {0xB8, 0x00, 0x1A, 0xCD, 0x10, 0xA3, 0x40,
                                     0x00, 0x89, 0x1E, 0x42, 0x00, 0xCD, 0x20};
  ProgramRig vga(code);
  ASSERT_EQ(vga.m->RunFrames(3), StopReason::Exited);
  EXPECT_EQ(vga.Word(0x40) & 0xFF, 0x1A);
  EXPECT_EQ(vga.Word(0x42) & 0xFF, 0x08);
  ProgramRig ega(code, MachineConfig{CpuClass::I486, MachineType::Ega});
  ASSERT_EQ(ega.m->RunFrames(3), StopReason::Exited);
  EXPECT_NE(ega.Word(0x40) & 0xFF, 0x1A);
  EXPECT_EQ(ega.m->Record().UnknownServices().size(), 1u);
}

// keyboard_bios.asm: waits with interrupts enabled and counts int 1Bh calls.
constexpr uint16_t kCount1B = 0x401, kTicks = 0x402;

std::vector<uint16_t> KeyBuffer(const Machine& m) {
  std::vector<uint16_t> words;
  uint16_t head = m.ReadWord(kBdaKeyHead), tail = m.ReadWord(kBdaKeyTail);
  while (head != tail) {
    words.push_back(m.ReadWord(kBda + head));
    head = uint16_t(head + 2);
    if (head >= m.ReadWord(kBdaKeyBufferEnd)) head = m.ReadWord(kBdaKeyBufferStart);
  }
  return words;
}

struct KeyCase {
  const char* Name;
  std::vector<uint8_t> Bytes;
  uint8_t Flags;                 // 0040:0017 afterwards
  std::vector<uint16_t> Buffer;  // the key buffer afterwards
};

// Test listings show the case, not its bytes.
inline void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.Name; }

class MachineKeyboardBios : public ::testing::TestWithParam<KeyCase> {};

TEST_P(MachineKeyboardBios, KeepsShiftFlagsAndTheKeyBuffer) {
  const KeyCase& c = GetParam();
  ProgramRig rig("keyboard_bios");
  ASSERT_EQ(rig.m->RunFrames(1), StopReason::FrameLimit);
  rig.m->SendKeyBytes(c.Bytes);
  ASSERT_EQ(rig.m->RunFrames(2), StopReason::FrameLimit) << rig.m->StopDescription();
  EXPECT_EQ(rig.m->BiosKeyBytes(), c.Bytes);  // every byte, one interrupt each
  EXPECT_EQ(rig.m->ReadByte(kBdaShiftFlags), c.Flags);
  EXPECT_EQ(KeyBuffer(*rig.m), c.Buffer);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MachineKeyboardBios,
    ::testing::Values(KeyCase{"LeftShiftHeld", {0x2A}, 0x02, {}},
                      KeyCase{"LeftShiftReleased", {0x2A, 0xAA}, 0x00, {}},
                      KeyCase{"CtrlAndAltHeld", {0x1D, 0x38}, 0x0C, {}},
                      KeyCase{"RightCtrlReleasedLeavesNoCtrl", {0xE0, 0x1D, 0xE0, 0x9D}, 0x00, {}},
                      KeyCase{"NumLockToggles", {0x45, 0xC5}, 0x20, {}},
                      KeyCase{"NumLockTwiceIsOff", {0x45, 0xC5, 0x45, 0xC5}, 0x00, {}},
                      KeyCase{"CapsLockToggles", {0x3A, 0xBA}, 0x40, {}},
                      KeyCase{"LetterA", {0x1E, 0x9E}, 0x00, {0x1E61}},
                      KeyCase{"ShiftA", {0x2A, 0x1E, 0x9E, 0xAA}, 0x00, {0x1E41}},
                      KeyCase{"CtrlC", {0x1D, 0x2E, 0xAE, 0x9D}, 0x00, {0x2E03}},
                      KeyCase{"Escape", {0x01, 0x81}, 0x00, {0x011B}},
                      KeyCase{"KeypadUpWithoutNumLock", {0x48, 0xC8}, 0x00, {0x4800}},
                      KeyCase{
                          "KeypadUpWithNumLockIsEight", {0x45, 0xC5, 0x48, 0xC8}, 0x20, {0x4838}},
                      KeyCase{"GreyUpInNumLockFakeShifts",
                              {0xE0, 0x2A, 0xE0, 0x48, 0xE0, 0xC8, 0xE0, 0xAA},
                              0x00,
                              {0x48E0}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(MachineKeyboardBios, CtrlBreakCallsInt1BAndLeavesAZeroWord) {
  ProgramRig rig("keyboard_bios");
  ASSERT_EQ(rig.m->RunFrames(1), StopReason::FrameLimit);
  rig.m->SendKeyBytes({0x1E, 0x9E, 0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D});
  ASSERT_EQ(rig.m->RunFrames(2), StopReason::FrameLimit) << rig.m->StopDescription();
  EXPECT_EQ(rig.Byte(kCount1B), 1);
  EXPECT_EQ(KeyBuffer(*rig.m), std::vector<uint16_t>{0x0000});  // the 'a' was flushed
  EXPECT_EQ(rig.m->ReadByte(kBdaBreakFlag) & 0x80, 0x80);
  const auto& ev = rig.m->Record().Events();
  EXPECT_NE(std::find(ev.begin(), ev.end(), "ctrl-break"), ev.end());
}

// Typed keys on the enhanced keyboard: Ctrl+Pause is Break; Ctrl+Scroll Lock, which
// sends no E0, is Scroll Lock.
struct TypedBreakCase {
  const char* Name;
  const char* Script;
  bool Breaks;
};

inline void PrintTo(const TypedBreakCase& c, std::ostream* os) { *os << c.Name; }

class MachineKeyboardBreak : public ::testing::TestWithParam<TypedBreakCase> {};

TEST_P(MachineKeyboardBreak, OnlyCtrlPauseBreaks) {
  const TypedBreakCase& c = GetParam();
  ProgramRig rig("keyboard_bios");
  std::vector<ScriptStep> steps;
  std::string error;
  ASSERT_TRUE(ParseKeyScript(std::string("wait 2; tap a; ") + c.Script, steps, error)) << error;
  KeyScriptPlayer keys(*rig.m, steps);
  ASSERT_EQ(rig.m->RunFrames(30), StopReason::FrameLimit) << rig.m->StopDescription();
  EXPECT_EQ(rig.Byte(kCount1B), c.Breaks ? 1 : 0) << "int 1Bh calls";
  EXPECT_EQ(rig.m->ReadByte(kBdaBreakFlag) & 0x80, c.Breaks ? 0x80 : 0);
  EXPECT_EQ(KeyBuffer(*rig.m), c.Breaks ? std::vector<uint16_t>{0x0000}  // the 'a' flushed
                                        : std::vector<uint16_t>{0x1E61});
  EXPECT_EQ(rig.m->ReadByte(kBdaShiftFlags) & 0x10, c.Breaks ? 0 : 0x10) << "Scroll Lock state";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MachineKeyboardBreak,
    ::testing::Values(
        TypedBreakCase{"LeftCtrlPause", "press lctrl; tap pause; release lctrl", true},
        TypedBreakCase{"RightCtrlPause", "press rctrl; tap pause; release rctrl", true},
        TypedBreakCase{"CtrlAltPause",
                       "press lctrl; press lalt; tap pause; release lalt; "
                       "release lctrl",
                       true},
        TypedBreakCase{"LeftCtrlScrollLock", "press lctrl; tap scrolllock; release lctrl", false},
        TypedBreakCase{"RightCtrlScrollLock", "press rctrl; tap scrolllock; release rctrl", false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(MachineKeyboardBios, CtrlAltDelReboots) {
  ProgramRig rig("keyboard_bios");
  ASSERT_EQ(rig.m->RunFrames(1), StopReason::FrameLimit);
  rig.m->SendKeyBytes({0x1D, 0x38, 0xE0, 0x53});
  EXPECT_EQ(rig.m->RunFrames(2), StopReason::Reboot);
  EXPECT_TRUE(rig.m->Finished());
}

TEST(MachineKeyboardBios, AltDelAndCtrlDelDoNotReboot) {
  for (std::vector<uint8_t> bytes : {std::vector<uint8_t>{0x38, 0xE0, 0x53, 0xE0, 0xD3, 0xB8},
                                     std::vector<uint8_t>{0x1D, 0xE0, 0x53, 0xE0, 0xD3, 0x9D}}) {
    ProgramRig rig("keyboard_bios");
    ASSERT_EQ(rig.m->RunFrames(1), StopReason::FrameLimit);
    rig.m->SendKeyBytes(bytes);
    EXPECT_EQ(rig.m->RunFrames(2), StopReason::FrameLimit);
  }
}

TEST(MachineKeyboardBios, PauseKeyPausesUntilTheNextKey) {
  ProgramRig rig("keyboard_bios");
  ASSERT_EQ(rig.m->RunFrames(1), StopReason::FrameLimit);
  rig.m->PressKey(*FindKey("pause"));
  ASSERT_EQ(rig.m->RunFrames(2), StopReason::FrameLimit);
  EXPECT_EQ(rig.m->BiosKeyBytes(), (std::vector<uint8_t>{0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}));
  EXPECT_EQ(rig.m->ReadByte(kBdaShiftFlags2) & 0x08, 0x08);
  EXPECT_EQ(rig.m->ReadByte(kBdaShiftFlags), 0x00);  // neither Ctrl nor Num Lock stuck
  const auto& ev = rig.m->Record().Events();
  EXPECT_NE(std::find(ev.begin(), ev.end(), "pause"), ev.end());
  // The BIOS keeps the CPU in its own loop: the program does not run.
  uint16_t ticks = rig.Word(kTicks);
  ASSERT_EQ(rig.m->RunFrames(3), StopReason::FrameLimit);
  EXPECT_EQ(rig.Word(kTicks), ticks);
  rig.m->SendKeyBytes({0x1E, 0x9E});
  ASSERT_EQ(rig.m->RunFrames(2), StopReason::FrameLimit);
  EXPECT_EQ(rig.m->ReadByte(kBdaShiftFlags2) & 0x08, 0x00);
  EXPECT_GT(rig.Word(kTicks), ticks);
  EXPECT_TRUE(KeyBuffer(*rig.m).empty());  // the key that ended the pause is dropped
}

TEST(MachineKeyboardBios, PauseWaitsOnTheBdaBitAndGivesTheProgramItsDataSegmentBack) {
  // The BIOS's loop tests the paused bit of the BIOS data area itself, so whoever clears
  // it (here the test, as a resident program could) ends the pause without a key.
  ProgramRig rig("keyboard_bios");
  ASSERT_EQ(rig.m->RunFrames(1), StopReason::FrameLimit);
  rig.m->PressKey(*FindKey("pause"));
  ASSERT_EQ(rig.m->RunFrames(3), StopReason::FrameLimit);
  const uint16_t ticks = rig.Word(kTicks);
  ASSERT_EQ(rig.m->RunFrames(3), StopReason::FrameLimit);
  ASSERT_EQ(rig.Word(kTicks), ticks) << "not paused";
  rig.m->WriteByte(kBdaShiftFlags2, uint8_t(rig.m->ReadByte(kBdaShiftFlags2) & ~0x08));
  ASSERT_EQ(rig.m->RunFrames(3), StopReason::FrameLimit);
  // The program counts through its own DS: the count goes on where it was.
  EXPECT_GT(rig.Word(kTicks), ticks);
  EXPECT_TRUE(KeyBuffer(*rig.m).empty());
  EXPECT_TRUE(rig.m->BiosKeyBytes().size() == 6u) << "no key was needed";
}

TEST(MachineKeyboardBios, CtrlNumLockPausesAsOnTheOldKeyboards) {
  // The Pause key's sequence without its E1 bytes: Ctrl, Num Lock.
  ProgramRig rig("keyboard_bios");
  ASSERT_EQ(rig.m->RunFrames(1), StopReason::FrameLimit);
  rig.m->SendKeyBytes({0x1D, 0x45, 0x9D, 0xC5});
  ASSERT_EQ(rig.m->RunFrames(2), StopReason::FrameLimit);
  uint16_t ticks = rig.Word(kTicks);
  ASSERT_EQ(rig.m->RunFrames(3), StopReason::FrameLimit);
  EXPECT_EQ(rig.Word(kTicks), ticks);
  EXPECT_EQ(rig.m->ReadByte(kBdaShiftFlags) & 0x24, 0x00);  // Ctrl up, Num Lock unchanged
  rig.m->SendKeyBytes({0x39, 0xB9});
  ASSERT_EQ(rig.m->RunFrames(2), StopReason::FrameLimit);
  EXPECT_GT(rig.Word(kTicks), ticks);
}

TEST(MachineKeyboard, HeldKeyRepeatsAfterHalfASecondAtAboutElevenASecond) {
  ProgramRig rig("keyboard_bios");
  ASSERT_EQ(rig.m->RunFrames(1), StopReason::FrameLimit);
  SimTime pressed = rig.m->Now();
  rig.m->PressKey(*FindKey("a"));
  // A frame is 14.27 ms: frame 34 after the press is before 500 ms, frame 37 after it.
  ASSERT_EQ(rig.m->RunFrames(34), StopReason::FrameLimit);
  EXPECT_LT(rig.m->Now() - pressed, 500'000'000u);
  EXPECT_EQ(rig.m->BiosKeyBytes().size(), 1u);
  ASSERT_EQ(rig.m->RunFrames(3), StopReason::FrameLimit);
  EXPECT_EQ(rig.m->BiosKeyBytes().size(), 2u);
  // Over the next second about 10.9 more.
  SimTime t = rig.m->Now();
  size_t before = rig.m->BiosKeyBytes().size();
  while (rig.m->Now() - t < 1'000'000'000u) ASSERT_EQ(rig.m->RunFrames(1), StopReason::FrameLimit);
  size_t repeats = rig.m->BiosKeyBytes().size() - before;
  EXPECT_GE(repeats, 10u);
  EXPECT_LE(repeats, 12u);
  rig.m->ReleaseKey(*FindKey("a"));
  ASSERT_EQ(rig.m->RunFrames(20), StopReason::FrameLimit);
  EXPECT_EQ(rig.m->BiosKeyBytes().back(), 0x9E);
  for (uint8_t b : rig.m->BiosKeyBytes()) ASSERT_TRUE(b == 0x1E || b == 0x9E);
  EXPECT_EQ(std::count(rig.m->BiosKeyBytes().begin(), rig.m->BiosKeyBytes().end(), 0x9E), 1);
}

TEST(MachineKeyboard, NumLockWrapSurroundsGreyArrowsOnly) {
  ProgramRig rig("keyboard_bios");
  rig.m->SetNumLockWrap(true);
  ASSERT_EQ(rig.m->RunFrames(1), StopReason::FrameLimit);
  rig.m->PressKey(*FindKey("up"));
  rig.m->ReleaseKey(*FindKey("up"));
  rig.m->PressKey(*FindKey("kp8"));
  rig.m->ReleaseKey(*FindKey("kp8"));
  ASSERT_EQ(rig.m->RunFrames(2), StopReason::FrameLimit);
  EXPECT_EQ(rig.m->BiosKeyBytes(),
            (std::vector<uint8_t>{0xE0, 0x2A, 0xE0, 0x48, 0xE0, 0xC8, 0xE0, 0xAA, 0x48, 0xC8}));
}

}  // namespace
}  // namespace pcsim::test
