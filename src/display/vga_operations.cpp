// The display operations: fixed sequences of VGA port accesses and BIOS video
// calls. Port widths matter: where the CRT controller gets one 16-bit write,
// the index travels in the low byte and the value in the high byte.
#include "display/vga_operations.h"

#include "content/content.h"
#include "display/vga_registers.h"
#include "runtime/pc_io.h"
#include "runtime/run_time.h"

namespace {

// One 16-bit write to the CRT controller: index to 0x3D4, value to 0x3D5.
inline void WriteCrtc(uint8_t index, uint8_t value) {
  pc::OutWord(vga::CrtcIndexPort, static_cast<uint16_t>(index | (value << 8)));
}

// Selects a CRT controller register and reads its current value.
inline uint8_t ReadCrtc(uint8_t index) {
  pc::OutByte(vga::CrtcIndexPort, index);  // CRTC index
  return pc::InByte(vga::CrtcDataPort);    // CRTC data
}

// Selects a CRT controller register and writes it: two byte writes, index then value.
inline void WriteCrtcBytes(uint8_t index, uint8_t value) {
  pc::OutByte(vga::CrtcIndexPort, index);  // CRTC index
  pc::OutByte(vga::CrtcDataPort, value);   // CRTC data
}

inline void WriteSequencer(uint8_t index, uint8_t value) {
  pc::OutByte(vga::SequencerIndexPort, index);  // sequencer index
  pc::OutByte(vga::SequencerDataPort, value);   // sequencer data
}

}  // namespace

extern "C" void SetDacColour(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  STACK_CHECK(64);
  pc::OutByte(vga::DacWriteIndexPort, index);  // DAC write index: entry to change
  pc::OutByte(vga::DacDataPort, red);          // red
  pc::OutByte(vga::DacDataPort, green);        // green
  pc::OutByte(vga::DacDataPort, blue);         // blue: the DAC latches the entry now
}

extern "C" void ReadDacPalette(Palette* palette) {
  STACK_CHECK(32);
  pc::OutByte(vga::DacReadIndexPort, 0);  // DAC read index: start at entry 0
  uint8_t* bytes = &palette->Entries[0].Red;
  // The read index moves on by itself after every blue byte.
  for (uint16_t i = 0; i < sizeof(Palette); ++i) bytes[i] = pc::InByte(vga::DacDataPort);
}

extern "C" void WriteDacRange(const DacColour* colours, uint16_t first, uint16_t count) {
  STACK_CHECK(32);
  pc::OutByte(vga::DacWriteIndexPort,
              static_cast<uint8_t>(first));  // DAC write index; wraps 255 -> 0
  for (uint16_t i = 0; i < count; ++i) {
    pc::OutByte(vga::DacDataPort, colours[i].Red);    // red
    pc::OutByte(vga::DacDataPort, colours[i].Green);  // green
    pc::OutByte(vga::DacDataPort, colours[i].Blue);   // blue: entry latched, index advances
    vga::SettlingPause();
  }
}

extern "C" void SetDisplayStart(uint16_t start) {
  STACK_CHECK(32);
  WriteCrtc(vga::CrtcStartAddressHigh,
            static_cast<uint8_t>(start >> 8));                       // start address, high byte
  WriteCrtc(vga::CrtcStartAddressLow, static_cast<uint8_t>(start));  // start address, low byte
}

extern "C" void SetLineCompare(uint16_t line) {
  STACK_CHECK(32);
  WriteCrtc(vga::CrtcLineCompare, static_cast<uint8_t>(line));  // line compare bits 0-7
  uint8_t overflow = ReadCrtc(vga::CrtcOverflow);
  // Overflow bit 4 carries line compare bit 8.
  WriteCrtc(vga::CrtcOverflow, static_cast<uint8_t>((overflow & 0xEF) | (((line >> 8) & 1) << 4)));
  uint8_t maximumScanLine = ReadCrtc(vga::CrtcMaximumScanLine);
  // Maximum scan line bit 6 carries line compare bit 9; the character height stays.
  WriteCrtc(vga::CrtcMaximumScanLine,
            static_cast<uint8_t>((maximumScanLine & 0xBF) | (((line >> 9) & 1) << 6)));
}

extern "C" void SetCursorLocation(uint16_t cell) {
  STACK_CHECK(32);
  WriteCrtcBytes(vga::CrtcCursorLocationHigh, static_cast<uint8_t>(cell >> 8));  // high byte
  WriteCrtcBytes(vga::CrtcCursorLocationLow, static_cast<uint8_t>(cell));        // low byte
}

extern "C" void WaitRetraces(uint16_t count) {
  STACK_CHECK(32);
  for (; count != 0; --count) vga::WaitForRetraceStart();
}

extern "C" void SelectEightDotMode() {
  uint8_t misc = pc::InByte(vga::MiscOutputReadPort);
  pc::OutByte(
      vga::MiscOutputWritePort,
      static_cast<uint8_t>(misc & ~vga::MiscClockSelect));       // dot clock select 0: 25.175 MHz
  WriteSequencer(vga::SequencerReset, vga::SequencerResetHold);  // reset while the clock settles
  WriteSequencer(vga::SequencerReset, vga::SequencerResetRun);   // sequencer runs again
  pc::OutByte(vga::SequencerIndexPort, vga::SequencerClockingMode);  // select clocking mode
  uint8_t clocking = pc::InByte(vga::SequencerDataPort);
  pc::OutByte(vga::SequencerDataPort, clocking | vga::ClockingEightDot);  // 8-dot characters
  WriteSequencer(vga::SequencerReset, vga::SequencerResetHold);  // reset after the width change
  WriteSequencer(vga::SequencerReset, vga::SequencerResetRun);   // sequencer runs again
  pc::InByte(vga::InputStatus1Port);  // attribute controller flip-flop to its index state
  pc::OutByte(
      vga::AttributePort,
      vga::AttributeKeepScreenOn | vga::AttributeHorizontalPanning);  // select panning, screen on
  pc::OutByte(vga::AttributePort, 0);  // no sideways shift in 8-dot mode
}

extern "C" void LoadViewerFont() {
  STACK_CHECK(80);
  pc::IntRegs regs{};
  regs.Ax = 0x1110;  // load user text font, character height from its glyphs
  regs.Es = pc::ProgramSegment();
  regs.Bp = pc::OffsetOf(ViewerFont);
  regs.Cx = content::GlyphCount;            // glyphs
  regs.Dx = 0;                              // first character code
  regs.Bx = (content::GlyphRows << 8) | 0;  // BH: bytes per glyph, BL: character generator block 0
  pc::CallVideoBios(&regs);

  regs = pc::IntRegs{};
  regs.Ax = 0x1121;  // user font for text in graphics modes
  regs.Es = pc::ProgramSegment();
  regs.Bp = pc::OffsetOf(ViewerFont);
  regs.Cx = content::GlyphRows;  // bytes per glyph
  regs.Bx = 2;                   // BL: 25 character rows
  pc::CallVideoBios(&regs);
}

extern "C" void HideCursor() {
  STACK_CHECK(64);
  pc::IntRegs regs{};
  regs.Ax = 0x0100;  // set cursor shape
  regs.Cx = 0x0F00;  // start line 15 past end line 0: nothing shows
  pc::CallVideoBios(&regs);
}

extern "C" void RestoreTextMode() {
  STACK_CHECK(64);
  pc::IntRegs regs{};
  regs.Ax = 0x0003;  // video mode 3, screen cleared (AL bit 7 clear)
  pc::CallVideoBios(&regs);
}
