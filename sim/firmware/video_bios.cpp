// The video BIOS (int 10h) on top of the VGA model, for the 80-column colour text mode.
#include <algorithm>
#include <vector>

#include "firmware/video_bios.h"
#include "firmware/bios_data_area.h"
#include "firmware/bios_font.h"
#include "firmware/vga_setup.h"
#include "firmware/bios_rom.h"
#include "firmware/cpu_regs.h"

namespace pcsim {

// Where display page `page` starts in the text memory: the active page where the CRT
// controller shows it, the others a page size apart.
uint32_t VideoBios::PageStart(uint8_t page) const {
  page &= 7;
  if (page == bus_.ReadByte(bda::kActivePage)) return bus_.ReadWord(bda::kPageStart);
  return uint32_t(page) * bus_.ReadWord(bda::kPageSize);
}

uint32_t VideoBios::CellOffset(uint8_t page, int row, int column) const {
  return PageStart(page) + uint32_t(row * bus_.ReadWord(bda::kColumns) + column) * 2;
}

// The cursor of a page in the BIOS data area; the CRT controller's location registers
// follow it when the page is the one shown.
void VideoBios::SetCursorOf(uint8_t page, uint8_t row, uint8_t column) {
  bus_.WriteWord(bda::CursorOf(page), uint16_t(row << 8 | column));
  if ((page & 7) != bus_.ReadByte(bda::kActivePage)) return;
  const uint16_t location = uint16_t(CellOffset(page, row, column) / 2);
  WriteCrtc(bus_, 0x0E, uint8_t(location >> 8));
  WriteCrtc(bus_, 0x0F, uint8_t(location));
}

void VideoBios::SetCursor(uint8_t row, uint8_t column) { SetCursorOf(0, row, column); }

void VideoBios::ScrollUp(int lines, uint8_t attribute, int top, int left, int bottom, int right) {
  ScrollPageUp(bus_.ReadByte(bda::kActivePage), lines, attribute, top, left, bottom, right);
}

void VideoBios::ScrollPageUp(uint8_t page, int lines, uint8_t attribute, int top, int left,
                             int bottom, int right) {
  int columns = bus_.ReadWord(bda::kColumns);
  int rows = bus_.ReadByte(bda::kLastRow) + 1;
  if (right >= columns) right = columns - 1;
  if (bottom >= rows) bottom = rows - 1;
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  if (lines == 0 || lines > height) lines = height;
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      uint32_t to = CellOffset(page, r, c);
      if (r + lines <= bottom) {
        uint32_t from = CellOffset(page, r + lines, c);
        SetTextByte(to, TextByte(from));
        SetTextByte(to + 1, TextByte(from + 1));
      } else {
        SetTextByte(to, ' ');
        SetTextByte(to + 1, attribute);
      }
    }
  }
}

void VideoBios::Teletype(uint8_t ch) { TeletypeOn(bus_.ReadByte(bda::kActivePage), ch); }

// Teletype output at the cursor of a page: control characters move the cursor, others
// are written in the attribute already in the cell; the page scrolls at the bottom.
void VideoBios::TeletypeOn(uint8_t page, uint8_t ch) {
  const uint16_t cursor = bus_.ReadWord(bda::CursorOf(page));
  uint8_t column = uint8_t(cursor), row = uint8_t(cursor >> 8);
  int columns = bus_.ReadWord(bda::kColumns);
  int rows = bus_.ReadByte(bda::kLastRow) + 1;
  // A scroll fills the new bottom row with the attribute at the cursor before it moves:
  // the cell a character goes into, or the one a line feed leaves.
  const uint8_t fill = TextByte(CellOffset(page, std::min<int>(row, rows - 1), column) + 1);
  switch (ch) {
    case 0x07:
      return;  // bell: the speaker is not modelled
    case 0x08:
      if (column > 0) --column;
      break;
    case 0x0A:
      ++row;
      break;
    case 0x0D:
      column = 0;
      break;
    default: {
      SetTextByte(CellOffset(page, row, column), ch);
      if (++column >= columns) {
        column = 0;
        ++row;
      }
    }
  }
  if (row >= rows) {
    ScrollPageUp(page, 1, fill, 0, 0, rows - 1, columns - 1);
    row = uint8_t(rows - 1);
  }
  SetCursorOf(page, row, column);
}

// AH=00h: the 80x25 text modes (2 and 3; bit 7 of AL keeps video memory, and the BIOS
// notes that in bit 7 of its video control byte, where AH=0Fh finds it). int 43h goes to
// the ROM's 8x8 font, as a VGA BIOS sets it for the modes up to 3 and 7: the graphics
// characters' font of the 200-line modes, which a text mode does not draw with.
bool VideoBios::SetVideoMode(uint8_t al) {
  const uint8_t mode = al & 0x7F;
  if (mode != 0x03 && mode != 0x02) return false;
  SetVgaMode3(bus_, !(al & 0x80));
  bus_.WriteByte(bda::kVideoControl,
                 uint8_t((bus_.ReadByte(bda::kVideoControl) & 0x7F) | (al & 0x80)));
  bus_.WriteByte(bda::kVideoMode, mode);
  bus_.WriteWord(bda::kColumns, 80);
  bus_.WriteWord(bda::kPageSize, 0x1000);
  bus_.WriteWord(bda::kPageStart, 0);
  for (int p = 0; p < 8; ++p) bus_.WriteWord(bda::CursorOf(p), 0);
  bus_.WriteWord(bda::kCursorShape, 0x0607);
  bus_.WriteByte(bda::kActivePage, 0);
  bus_.WriteByte(bda::kLastRow, 24);
  bus_.WriteWord(bda::kCharHeight, 16);
  // The graphics characters' font is the ROM's again, so int 43h never points into the
  // memory of a program that set it with AX=1121h and has since ended.
  bus_.WriteWord(0x43 * 4, kBiosFont8x8Offset);
  bus_.WriteWord(0x43 * 4 + 2, kBiosSegment);
  SetCursor(0, 0);
  return true;
}

// AH=01h: cursor start line CH (bit 5 hides it), end line CL. The BIOS keeps the shape
// as given; with cursor emulation on (video control bit 0 clear) a shape given for
// 8-line cells is scaled to the cell height before it goes to the CRT controller.
void VideoBios::SetCursorShape(uint8_t start, uint8_t end) {
  bus_.WriteWord(bda::kCursorShape, uint16_t(start << 8 | end));
  const int height = bus_.ReadWord(bda::kCharHeight);
  const bool emulate = !(bus_.ReadByte(bda::kVideoControl) & 0x01);
  if (emulate && height > 8 && start <= 7 && end <= 7) {
    if (end == start + 1) {  // the underline: the lines above the cell's last
      start = uint8_t(height - 3);
      end = uint8_t(height - 2);
    } else {
      start = uint8_t(start * height / 8);
      end = uint8_t((end + 1) * height / 8 - 1);
    }
  }
  WriteCrtc(bus_, 0x0A, start);
  WriteCrtc(bus_, 0x0B, end);
}

// AH=05h: page AL is shown: the CRT controller starts at it and the cursor is its own.
void VideoBios::SelectPage(uint8_t page) {
  page &= 7;
  const uint16_t start = uint16_t(page * bus_.ReadWord(bda::kPageSize));
  bus_.WriteByte(bda::kActivePage, page);
  bus_.WriteWord(bda::kPageStart, start);
  WriteCrtc(bus_, 0x0C, uint8_t(start / 2 >> 8));
  WriteCrtc(bus_, 0x0D, uint8_t(start / 2));
  const uint16_t pos = bus_.ReadWord(bda::CursorOf(page));
  const uint16_t location =
      uint16_t((pos >> 8) * bus_.ReadWord(bda::kColumns) + (pos & 0xFF) + start / 2);
  WriteCrtc(bus_, 0x0E, uint8_t(location >> 8));
  WriteCrtc(bus_, 0x0F, uint8_t(location));
}

// The palette through the VGA's ports, as a BIOS programs it: input status 1 read to put
// the attribute controller's flip-flop at the index, and the palette handed back to the
// display (index bit 5) afterwards.
void VideoBios::WriteAttribute(int index, uint8_t value) {
  bus_.In(0x3DA);
  bus_.Out(0x3C0, uint8_t(index & 0x1F));
  bus_.Out(0x3C0, value);
  bus_.Out(0x3C0, 0x20);
}

uint8_t VideoBios::ReadAttribute(int index) {
  bus_.In(0x3DA);
  bus_.Out(0x3C0, uint8_t(index & 0x1F));
  const uint8_t value = bus_.In(0x3C1);
  bus_.In(0x3DA);
  bus_.Out(0x3C0, 0x20);
  return value;
}

void VideoBios::WriteDac(int entry, uint8_t red, uint8_t green, uint8_t blue) {
  bus_.Out(0x3C8, uint8_t(entry));
  for (uint8_t c : {red, green, blue}) bus_.Out(0x3C9, c);
}

void VideoBios::ReadDac(int entry, uint8_t& red, uint8_t& green, uint8_t& blue) {
  bus_.Out(0x3C7, uint8_t(entry));
  red = bus_.In(0x3C9);
  green = bus_.In(0x3C9);
  blue = bus_.In(0x3C9);
}

// AH=10h: the attribute controller's palette and the DAC.
bool VideoBios::PaletteService(CpuRegs& r) {
  const uint8_t bh = uint8_t(r.Ebx >> 8), bl = r.Bl();
  const uint32_t table = uint32_t(r.Es) * 16 + r.Dx();
  switch (r.Al()) {
    case 0x00:  // palette register BL := BH
      WriteAttribute(bl, bh);
      return true;
    case 0x01:  // overscan := BH
      WriteAttribute(0x11, bh);
      return true;
    case 0x02:  // the 16 palette registers and the overscan from ES:DX
      for (int i = 0; i < 17; ++i) WriteAttribute(i < 16 ? i : 0x11, bus_.ReadByte(table + i));
      return true;
    case 0x03: {  // BL = 1: attribute bit 7 blinks; 0: it brightens the background
      const uint8_t mode = ReadAttribute(0x10);
      WriteAttribute(0x10, bl ? uint8_t(mode | 0x08) : uint8_t(mode & ~0x08));
      return true;
    }
    case 0x07:  // BH := palette register BL
      r.SetBx(uint16_t(ReadAttribute(bl) << 8 | bl));
      return true;
    case 0x08:  // BH := overscan
      r.SetBx(uint16_t(ReadAttribute(0x11) << 8 | bl));
      return true;
    case 0x09:  // the 16 palette registers and the overscan to ES:DX
      for (int i = 0; i < 17; ++i) bus_.WriteByte(table + i, ReadAttribute(i < 16 ? i : 0x11));
      return true;
    case 0x10:  // DAC entry BX := DH red, CH green, CL blue
      WriteDac(r.Bx() & 0xFF, uint8_t(r.Edx >> 8), uint8_t(r.Ecx >> 8), uint8_t(r.Ecx));
      return true;
    case 0x12:  // CX DAC entries from BX on, from ES:DX, three bytes each
      for (uint16_t i = 0; i < r.Cx(); ++i) {
        const uint32_t at = table + i * 3u;
        WriteDac((r.Bx() + i) & 0xFF, bus_.ReadByte(at), bus_.ReadByte(at + 1),
                 bus_.ReadByte(at + 2));
      }
      return true;
    case 0x15: {  // DH, CH, CL := DAC entry BX
      uint8_t red, green, blue;
      ReadDac(r.Bx() & 0xFF, red, green, blue);
      r.SetDx(uint16_t(red << 8 | (r.Edx & 0xFF)));
      r.SetCx(uint16_t(green << 8 | blue));
      return true;
    }
    case 0x17:  // CX DAC entries from BX on, to ES:DX
      for (uint16_t i = 0; i < r.Cx(); ++i) {
        uint8_t c[3];
        ReadDac((r.Bx() + i) & 0xFF, c[0], c[1], c[2]);
        for (int k = 0; k < 3; ++k) bus_.WriteByte(table + i * 3u + k, c[k]);
      }
      return true;
    default:
      return false;
  }
}

// AH=07h: the same as scrolling up, on the page shown, with the rows taken from the
// bottom.
void VideoBios::ScrollDown(int lines, uint8_t attribute, int top, int left, int bottom, int right) {
  const uint8_t page = bus_.ReadByte(bda::kActivePage);
  const int columns = bus_.ReadWord(bda::kColumns);
  const int rows = bus_.ReadByte(bda::kLastRow) + 1;
  if (right >= columns) right = columns - 1;
  if (bottom >= rows) bottom = rows - 1;
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  if (lines == 0 || lines > height) lines = height;
  for (int row = bottom; row >= top; --row)
    for (int c = left; c <= right; ++c) {
      const uint32_t to = CellOffset(page, row, c);
      if (row - lines >= top) {
        const uint32_t from = CellOffset(page, row - lines, c);
        SetTextByte(to, TextByte(from));
        SetTextByte(to + 1, TextByte(from + 1));
      } else {
        SetTextByte(to, ' ');
        SetTextByte(to + 1, attribute);
      }
    }
}

// AH=08h: character and attribute at the cursor of page BH.
uint16_t VideoBios::ReadCharacter(uint8_t page) const {
  const uint16_t pos = bus_.ReadWord(bda::CursorOf(page));
  const uint32_t at = CellOffset(page, pos >> 8, pos & 0xFF);
  return uint16_t(TextByte(at) | TextByte(at + 1) << 8);
}

// AH=09h (with attribute) and 0Ah (character only): count copies from the cursor of page
// BH on, on that page; the cursor stays.
void VideoBios::WriteCharacters(uint8_t page, uint8_t ch, std::optional<uint8_t> attribute,
                                uint16_t count) {
  const uint16_t pos = bus_.ReadWord(bda::CursorOf(page));
  const uint32_t at = CellOffset(page, pos >> 8, pos & 0xFF);
  for (uint16_t i = 0; i < count; ++i) {
    const uint32_t cell = at + i * 2u;
    SetTextByte(cell, ch);
    if (attribute) SetTextByte(cell + 1, *attribute);
  }
}

// AX=1100h/1110h: a user font of CX glyphs from DX, BH bytes each, from ES:BP into block
// BL; 1110h also recalculates the mode for the new height: rows, page size, cursor.
void VideoBios::LoadUserFont(const CpuRegs& r, bool recalculateMode) {
  uint8_t bh = uint8_t(r.Ebx >> 8), bl = r.Bl();
  int height = bh ? bh : 16;
  int count = r.Cx();
  uint32_t from = uint32_t(r.Es) * 16 + r.Bp();
  std::vector<uint8_t> glyphs(size_t(count) * height);
  for (size_t i = 0; i < glyphs.size(); ++i) glyphs[i] = bus_.ReadByte(from + uint32_t(i));
  LoadVgaFont(bus_, bl & 7, r.Dx(), count, height, glyphs.data());
  if (recalculateMode) RecalculateRows(height);
}

// The mode recalculated for a new character height: rows, page size, cursor.
void VideoBios::RecalculateRows(int height) {
  SetVgaTextRows(bus_, height);
  int rows = 400 / height;
  bus_.WriteByte(bda::kLastRow, uint8_t(rows - 1));
  bus_.WriteWord(bda::kCharHeight, uint16_t(height));
  bus_.WriteWord(bda::kPageSize, uint16_t(rows * 80 * 2 + 256));
  // The underline cursor: the two lines above the last for tall cells, the last two
  // for cells of 13 lines or fewer.
  const int bottom = height <= 13 ? height - 1 : height - 2;
  uint8_t start = uint8_t(bottom - 1), end = uint8_t(bottom);
  WriteCrtc(bus_, 0x0A, start);
  WriteCrtc(bus_, 0x0B, end);
  bus_.WriteWord(bda::kCursorShape, uint16_t(start << 8 | end));
}

namespace {

// The ROM's fonts, by height: where each sits in F000 and its glyphs.
struct RomFont {
  uint16_t Offset;
  const uint8_t* Glyphs;
};

RomFont RomFontOf(int height) {
  switch (height) {
    case 8:
      return {kBiosFont8x8Offset, BiosFont8x8};
    case 14:
      return {kBiosFont8x14Offset, BiosFont8x14};
    default:
      return {kBiosFontOffset, BiosFont8x16};
  }
}

}  // namespace

// AX=1101h/1102h/1104h (1111h/1112h/1114h with the mode recalculated): the ROM's 8x14,
// 8x8 or 8x16 font into block BL.
void VideoBios::LoadRomFont(uint8_t block, int height, bool recalculateMode) {
  LoadVgaFont(bus_, block & 7, 0, 256, height, RomFontOf(height).Glyphs);
  if (recalculateMode) RecalculateRows(height);
}

// AX=1121h-1124h: the graphics characters' font (int 43h) := seg:off, `height` bytes a
// character, and the rows: BL 1, 2, 3 for 14, 25, 43, BL 0 for DL.
bool VideoBios::SetGraphicsFont(uint8_t bl, uint8_t dl, uint16_t seg, uint16_t off,
                                uint16_t height) {
  static constexpr uint8_t kRows[4] = {0, 14, 25, 43};
  if (bl > 3) return false;
  const uint8_t rows = bl ? kRows[bl] : dl;
  bus_.WriteWord(0x43 * 4, off);
  bus_.WriteWord(0x43 * 4 + 2, seg);
  bus_.WriteWord(bda::kCharHeight, height);
  bus_.WriteByte(bda::kLastRow, uint8_t(rows - 1));
  return true;
}

// AX=1130h: the character height, the last row, and the font BH asks for in ES:BP
// (0: the int 1Fh table, 1: the int 43h table, 2: the ROM's 8x14 font, 3: its 8x8 font,
// 4: the 8x8 font's codes 80h-FFh, 5 and 7: the 9-dot fix-up tables of the 8x14 and
// 8x16 fonts, which are empty, 6: the 8x16 font).
bool VideoBios::FontInformation(CpuRegs& r) {
  const uint8_t bh = uint8_t(r.Ebx >> 8);
  uint16_t seg = kBiosSegment, off;
  switch (bh) {
    case 0:
    case 1: {
      const uint32_t vector = bh == 0 ? 0x1F * 4 : 0x43 * 4;
      off = bus_.ReadWord(vector);
      seg = bus_.ReadWord(vector + 2);
      break;
    }
    case 2:
      off = kBiosFont8x14Offset;
      break;
    case 3:
      off = kBiosFont8x8Offset;
      break;
    case 4:
      off = kBiosFont8x8UpperHalf;
      break;
    case 5:
    case 7:
      off = kNineDotFixups;
      break;
    case 6:
      off = kBiosFontOffset;
      break;
    default:
      return false;
  }
  r.SetCx(bus_.ReadWord(bda::kCharHeight));
  r.SetDx(uint16_t((r.Edx & 0xFF00) | bus_.ReadByte(bda::kLastRow)));
  r.Es = seg;
  r.SetBp(off);
  return true;
}

// AH=11h: the character generator.
bool VideoBios::FontService(CpuRegs& r) {
  switch (r.Al()) {
    case 0x00:
    case 0x10:
      LoadUserFont(r, r.Al() == 0x10);
      return true;
    case 0x01:
    case 0x11:
      LoadRomFont(r.Bl(), 14, r.Al() == 0x11);
      return true;
    case 0x02:
    case 0x12:
      LoadRomFont(r.Bl(), 8, r.Al() == 0x12);
      return true;
    case 0x03:  // the block specifier: BL into the character map select register
      bus_.Out(0x3C4, 0x03);
      bus_.Out(0x3C5, r.Bl());
      return true;
    case 0x04:
    case 0x14:
      LoadRomFont(r.Bl(), 16, r.Al() == 0x14);
      return true;
    case 0x20:  // the graphics characters 80h-FFh (int 1Fh) := ES:BP
      bus_.WriteWord(0x1F * 4, r.Bp());
      bus_.WriteWord(0x1F * 4 + 2, r.Es);
      return true;
    case 0x21:
      return SetGraphicsFont(r.Bl(), uint8_t(r.Edx), r.Es, r.Bp(), r.Cx());
    case 0x22:
    case 0x23:
    case 0x24: {
      const int height = r.Al() == 0x22 ? 14 : r.Al() == 0x23 ? 8 : 16;
      return SetGraphicsFont(r.Bl(), uint8_t(r.Edx), kBiosSegment, RomFontOf(height).Offset,
                             uint16_t(height));
    }
    case 0x30:
      return FontInformation(r);
    default:
      return false;
  }
}

// AH=0Bh BH=0: in the text modes the colour BL (bits 0-3, bit 4 the intensity of the
// 200-line modes) is the border's: bit 3 goes to bit 4 of the overscan register, as the
// EGA's colour lines have it. The BIOS keeps BL in its copy of the colour select.
void VideoBios::SetBorderColour(uint8_t bl) {
  const uint8_t colour = uint8_t((bl & 0x07) | (bl & 0x08 ? 0x10 : 0x00));
  WriteAttribute(0x11, colour);
  bus_.WriteByte(bda::kPaletteRegister,
                 uint8_t((bus_.ReadByte(bda::kPaletteRegister) & 0xE0) | (bl & 0x1F)));
}

// AH=0Bh BH=1: the palette of the CGA's 320x200 graphics mode, BL bit 0 (0: green, red,
// brown; 1: cyan, magenta, white). The BIOS keeps it in bit 5 of its colour select copy;
// in the text modes it changes nothing on the screen.
void VideoBios::SelectCgaPalette(uint8_t bl) {
  bus_.WriteByte(bda::kPaletteRegister,
                 uint8_t((bus_.ReadByte(bda::kPaletteRegister) & ~0x20) | (bl & 0x01) << 5));
}

// AH=13h: CX characters from ES:BP at row DH, column DL of page BH; AL bit 1: the
// string holds character, attribute pairs, else all take BL; AL bit 0: the page's cursor
// stays after the string, else it goes back. Bell, backspace, line feed and carriage
// return act as in teletype output, and the page scrolls at its bottom.
void VideoBios::WriteString(const CpuRegs& r) {
  const uint8_t mode = r.Al(), page = uint8_t(r.Ebx >> 8);
  const uint16_t before = bus_.ReadWord(bda::CursorOf(page));
  SetCursorOf(page, uint8_t(r.Edx >> 8), uint8_t(r.Edx));
  uint32_t at = uint32_t(r.Es) * 16 + r.Bp();
  for (uint16_t i = 0; i < r.Cx(); ++i) {
    const uint8_t ch = bus_.ReadByte(at++);
    uint8_t attribute = r.Bl();
    if (mode & 0x02) attribute = bus_.ReadByte(at++);
    if (ch != 0x07 && ch != 0x08 && ch != 0x0A && ch != 0x0D) {
      const uint16_t pos = bus_.ReadWord(bda::CursorOf(page));
      SetTextByte(CellOffset(page, pos >> 8, pos & 0xFF) + 1, attribute);
    }
    TeletypeOn(page, ch);
  }
  if (!(mode & 0x01)) SetCursorOf(page, uint8_t(before >> 8), uint8_t(before));
}

// AH=1Ah: the display combination, kept as an index into the BIOS's table of the pairs
// it knows (BL the active display, BH the other): AL=00h reads it, AL=01h sets it from a
// pair in the table. Both return AL=1Ah.
bool VideoBios::DisplayCombination(CpuRegs& r) {
  static constexpr uint16_t kCombinations[] = {0x0000, 0x0001, 0x0002, 0x0102, 0x0004,
                                               0x0104, 0x0005, 0x0205, 0x0006, 0x0106,
                                               0x0506, 0x0008, 0x0108};
  constexpr uint8_t kCount = sizeof kCombinations / sizeof kCombinations[0];
  if (r.Al() == 0x00) {
    const uint8_t index = bus_.ReadByte(bda::kDisplayCombination);
    r.SetBx(index < kCount ? kCombinations[index] : 0xFFFF);
  } else {
    uint8_t index = 0;
    while (index < kCount && kCombinations[index] != r.Bx()) ++index;
    if (index == kCount) return false;
    bus_.WriteByte(bda::kDisplayCombination, index);
  }
  r.SetAx(uint16_t((r.Eax & 0xFF00) | 0x1A));
  return true;
}

uint8_t VideoBios::TextByte(uint32_t offset) const {
  return bus_.ReadByte(kTextWindow + offset % kTextWindowSize);
}

void VideoBios::SetTextByte(uint32_t offset, uint8_t value) {
  bus_.WriteByte(kTextWindow + offset % kTextWindowSize, value);
}

bool VideoBios::Service(CpuRegs& r) {
  uint8_t ah = r.Ah(), al = r.Al();
  uint8_t bh = uint8_t(r.Ebx >> 8), bl = uint8_t(r.Ebx);
  uint8_t ch = uint8_t(r.Ecx >> 8), cl = uint8_t(r.Ecx);
  uint8_t dh = uint8_t(r.Edx >> 8), dl = uint8_t(r.Edx);
  bool known = true;
  switch (ah) {
    case 0x00:
      known = SetVideoMode(al);
      break;
    case 0x01:
      SetCursorShape(ch, cl);
      break;
    case 0x02:
      SetCursorOf(bh, dh, dl);
      break;
    case 0x03:
      r.SetDx(bus_.ReadWord(bda::CursorOf(bh)));
      r.SetCx(bus_.ReadWord(bda::kCursorShape));
      break;
    case 0x05:
      SelectPage(al);
      break;
    case 0x06:
      ScrollUp(al, bh, ch, cl, dh, dl);
      break;
    case 0x07:
      ScrollDown(al, bh, ch, cl, dh, dl);
      break;
    case 0x08:
      r.SetAx(ReadCharacter(bh));
      break;
    case 0x09:
      WriteCharacters(bh, al, bl, r.Cx());
      break;
    case 0x0A:
      WriteCharacters(bh, al, std::nullopt, r.Cx());
      break;
    case 0x0B:
      known = bh <= 0x01;
      if (bh == 0x00) SetBorderColour(bl);
      if (bh == 0x01) SelectCgaPalette(bl);
      break;
    case 0x0E:
      Teletype(al);
      break;
    case 0x0F:  // AL the mode, with bit 7 as the last mode set asked; AH the columns
      r.SetAx(uint16_t(bus_.ReadByte(bda::kVideoMode) | (bus_.ReadByte(bda::kVideoControl) & 0x80) |
                       bus_.ReadByte(bda::kColumns) << 8));
      r.SetBx(uint16_t((r.Ebx & 0xFF) | bus_.ReadByte(bda::kActivePage) << 8));
      break;
    case 0x10:
      known = PaletteService(r);
      break;
    case 0x11:
      known = FontService(r);
      break;
    case 0x13:
      known = al <= 3 && bh <= 7;
      if (known) WriteString(r);
      break;
    case 0x12:
      known = bl == 0x10;
      if (known) {
        r.SetBx(0x0003);  // colour display, 256 KiB
        r.SetCx(0x0009);
      }
      break;
    case 0x1A:
      // An EGA BIOS has no display combination service.
      known = al <= 0x01 && type_ == MachineType::Vga;
      if (known) known = DisplayCombination(r);
      break;
    default:
      known = false;
  }
  return known;
}

}  // namespace pcsim
