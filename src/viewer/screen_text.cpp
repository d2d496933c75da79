// The text-screen layer. The BIOS answers the questions about the screen at
// start; the characters themselves go straight into text video memory.
#include "viewer/screen_text.h"

#include "display/vga_operations.h"
#include "display/vga_registers.h"
#include "runtime/pc_io.h"
#include "runtime/run_time.h"

extern "C" {
uint8_t TextAttribute;
ScreenExtent ScreenSize;
}

namespace {

// BIOS data area: cursor of page 0 (column, then row) and the column count.
constexpr uint16_t BiosDataSegment = 0x0040;
constexpr uint16_t BiosCursorColumn = 0x0050;
constexpr uint16_t BiosCursorRow = 0x0051;
constexpr uint16_t BiosScreenColumns = 0x004A;

constexpr uint8_t BlinkBit = 0x80;
constexpr uint8_t CtrlBreakVector = 0x1B;
constexpr uint8_t DefaultLastRow = 24;

constexpr uint8_t CarriageReturn = 0x0D;
constexpr uint8_t LineFeed = 0x0A;

}  // namespace

extern "C" void InitScreenText() {
  STACK_CHECK(64);
  pc::IntRegs regs{};
  regs.Ax = 0x0F00;  // get video mode: AH = column count
  pc::CallVideoBios(&regs);
  ScreenSize.LastColumn = static_cast<uint8_t>((regs.Ax >> 8) - 1);

  regs = pc::IntRegs{};
  regs.Ax = 0x1130;  // font information: DL = last row
  regs.Bx = 0;
  regs.Dx = 0;
  pc::CallVideoBios(&regs);
  uint8_t lastRow = static_cast<uint8_t>(regs.Dx);
  ScreenSize.LastRow =
      lastRow != 0 ? lastRow : DefaultLastRow;  // a BIOS without the service leaves 0

  regs = pc::IntRegs{};
  regs.Ax = 0x0800;  // character and attribute at the cursor, page 0
  regs.Bx = 0;
  pc::CallVideoBios(&regs);
  TextAttribute = static_cast<uint8_t>(regs.Ax >> 8) & static_cast<uint8_t>(~BlinkBit);

  pc::SetInterruptVector(CtrlBreakVector,
                         pc::FarPointer{pc::OffsetOf(&ScreenBreakHandler), pc::ProgramSegment()});

  ReopenStandardStreams(&ScreenConsole);
}

extern "C" void ClearTextScreen() {
  STACK_CHECK(80);
  pc::IntRegs regs{};
  regs.Ax = 0x0600;                                     // scroll up, AL = 0: blank the whole window
  regs.Bx = static_cast<uint16_t>(TextAttribute << 8);  // BH: attribute of the blanks
  regs.Cx = 0;                                          // top left: row 0, column 0
  regs.Dx = static_cast<uint16_t>((ScreenSize.LastRow << 8) | ScreenSize.LastColumn);
  pc::CallVideoBios(&regs);

  regs = pc::IntRegs{};
  regs.Ax = 0x0200;  // set cursor position, page 0, row 0, column 0
  pc::CallVideoBios(&regs);
}

extern "C" void ScreenConsole(const uint8_t* chars, uint16_t count) {
  STACK_CHECK(64);
  uint16_t columns = pc::PeekFarWord(BiosDataSegment, BiosScreenColumns);
  uint8_t column = pc::PeekFarByte(BiosDataSegment, BiosCursorColumn);
  uint8_t row = pc::PeekFarByte(BiosDataSegment, BiosCursorRow);

  for (uint16_t i = 0; i < count; ++i) {
    uint8_t c = chars[i];
    if (c == CarriageReturn) {
      column = 0;
    } else if (c == LineFeed) {
      ++row;
    } else {
      uint16_t cell = static_cast<uint16_t>(row * columns + column);
      pc::PokeFarWord(vga::TextMemorySegment, static_cast<uint16_t>(cell * 2),
                      static_cast<uint16_t>(c | (TextAttribute << 8)));  // glyph, then attribute
      if (++column >= columns) {  // past the right edge: on at the next row
        column = 0;
        ++row;
      }
    }
  }

  pc::PokeFarByte(BiosDataSegment, BiosCursorColumn, column);
  pc::PokeFarByte(BiosDataSegment, BiosCursorRow, row);
  SetCursorLocation(static_cast<uint16_t>(row * columns + column));
}
