// The graphics controller's A0000 window: the four planes as the CPU reaches them, with
// the latches, the write modes and the read modes.
//
// Graphics registers: 0 set/reset, 1 enable set/reset, 2 colour compare, 3 data rotate
// (bits 0-2 the count, bits 3-4 the function), 4 read map select, 5 mode (bits 0-1 write
// mode, bit 3 read mode, bit 4 odd/even reads), 6 miscellaneous (bit 1 chain odd/even,
// bits 2-3 memory map), 7 colour don't care, 8 bit mask. Sequencer 2 is the map mask, 4 bit 2 turns
// odd/even writes off.
#include "vga/vga.h"

namespace pcsim {

namespace {

uint8_t RotateRight(uint8_t value, int count) {
  count &= 7;
  return count ? uint8_t(value >> count | value << (8 - count)) : value;
}

// Bit n of colour as a whole byte of it.
uint8_t Spread(uint8_t colour, int n) { return (colour >> n) & 1 ? 0xFF : 0x00; }

}  // namespace

// Memory map 0 (A0000, 128 KiB) and 1 (A0000, 64 KiB) decode the window; 2 and 3 put the
// memory at B0000/B8000 and leave A0000 empty.
bool Vga::WindowDecodes(uint32_t offset) const {
  return offset < FontPlaneSize && ((gc_[6] >> 2) & 3) <= 1;
}

// Text mode's odd/even memory is planes 0 and 1: a cell's glyph is plane 0 and its
// attribute plane 1, both at the cell's even offset, so the window reaches the B8000 cells
// there. The odd bytes of planes 0 and 1, the rest of them and plane 3 are the window's.
// Memory map 0 (A0000-BFFFF) takes the cells at B8000 as well; 3 is text mode's own.
bool Vga::TextWindowDecodes() const {
  const int map = (gc_[6] >> 2) & 3;
  return map == 0 || map == 3;
}

uint8_t& Vga::PlaneByte(int plane, uint32_t offset) {
  if (plane == 2) return fontPlane_[offset];
  if (plane < 2 && !(offset & 1) && offset < TextMemorySize) return text_[offset + plane];
  return windowPlanes_[plane == 3 ? 2 : plane][offset];
}

// Where an odd/even access lands in its plane: chain odd/even puts a higher address bit,
// here 0, in the place of bit 0, so a cell's glyph and attribute share an offset; without
// it the address stays whole.
uint32_t Vga::OddEvenOffset(uint32_t offset) const { return gc_[6] & 0x02 ? offset & ~1u : offset; }

// The byte write mode 0-3 puts into one plane for a CPU byte, before the map mask.
uint8_t Vga::WriteModeResult(int plane, uint8_t value) const {
  const uint8_t setReset = gc_[0], enableSetReset = gc_[1], rotate = gc_[3];
  uint8_t mask = gc_[8];
  uint8_t data = 0;
  switch (gc_[5] & 3) {
    case 0:
      data = (enableSetReset >> plane) & 1 ? Spread(setReset, plane) : RotateRight(value, rotate);
      break;
    case 1:
      return latches_[plane];
    case 2:
      data = Spread(value, plane);
      break;
    case 3:
      data = Spread(setReset, plane);
      mask &= RotateRight(value, rotate);
      break;
  }
  const uint8_t latch = latches_[plane];
  switch ((rotate >> 3) & 3) {
    case 1:
      data &= latch;
      break;
    case 2:
      data |= latch;
      break;
    case 3:
      data ^= latch;
      break;
  }
  return uint8_t((data & mask) | (latch & ~mask));
}

void Vga::WriteWindow(uint32_t offset, uint8_t value, SimTime now) {
  AdvanceTo(now);
  if (!WindowDecodes(offset)) return;
  uint8_t planes = seq_[2] & 0x0F;
  if (!(seq_[4] & 0x04)) {
    // Odd/even: an even address reaches planes 0 and 2, an odd one 1 and 3.
    planes &= offset & 1 ? 0x0A : 0x05;
    offset = OddEvenOffset(offset);
  }
  for (int p = 0; p < 4; ++p)
    if ((planes >> p) & 1) PlaneByte(p, offset) = WriteModeResult(p, value);
}

uint8_t Vga::ReadWindow(uint32_t offset, SimTime now) {
  AdvanceTo(now);
  if (!WindowDecodes(offset)) return 0xFF;
  int readMap = gc_[4] & 3;
  if (gc_[5] & 0x10) {
    readMap = (readMap & 2) | (offset & 1);
    offset = OddEvenOffset(offset);
  }
  for (int p = 0; p < 4; ++p) latches_[p] = PlaneByte(p, offset);
  if (!(gc_[5] & 0x08)) return latches_[readMap];
  // Colour compare: a bit is 1 where every plane that counts matches the compare colour.
  uint8_t match = 0xFF;
  for (int p = 0; p < 4; ++p)
    if ((gc_[7] >> p) & 1) match &= uint8_t(~(latches_[p] ^ Spread(gc_[2], p)));
  return match;
}

}  // namespace pcsim
