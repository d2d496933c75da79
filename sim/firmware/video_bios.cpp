// The video BIOS (int 10h) on top of the VGA model, for the 80-column colour text mode.
#include <unicorn/unicorn.h>

#include <vector>

#include "machine.h"
#include "machine_regs.h"

namespace pcsim {

namespace {
constexpr uint32_t kBda = 0x400;
constexpr uint16_t kFontOffset = 0x2000;
}  // namespace

// Cursor of page 0 in the BIOS data area and in the CRT controller's location registers.
void Machine::SetCursor(uint8_t row, uint8_t column) {
  WriteByte(kBda + 0x50, column);
  WriteByte(kBda + 0x51, row);
  uint16_t columns = ReadWord(kBda + 0x4A);
  uint16_t location = uint16_t(row * columns + column + ReadWord(kBda + 0x4E) / 2);
  vga_->AdvanceTo(now_);
  vga_->SetCrtc(0x0E, uint8_t(location >> 8));
  vga_->SetCrtc(0x0F, uint8_t(location));
}

void Machine::ScrollUp(int lines, uint8_t attribute, int top, int left, int bottom, int right) {
  int columns = ReadWord(kBda + 0x4A);
  int rows = ReadByte(kBda + 0x84) + 1;
  if (right >= columns) right = columns - 1;
  if (bottom >= rows) bottom = rows - 1;
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  if (lines == 0 || lines > height) lines = height;
  vga_->BeforeTextMemoryWrite(now_);
  uint8_t* text = vga_->TextMemory();
  uint32_t page = ReadWord(kBda + 0x4E);
  auto cell = [&](int r, int c) { return (page + uint32_t(r * columns + c) * 2) % Vga::TextMemorySize; };
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      uint32_t to = cell(r, c);
      if (r + lines <= bottom) {
        uint32_t from = cell(r + lines, c);
        text[to] = text[from];
        text[to + 1] = text[from + 1];
      } else {
        text[to] = ' ';
        text[to + 1] = attribute;
      }
    }
  }
}

// Teletype output at the cursor of page 0: control characters move the cursor, others
// are written in the attribute already in the cell; the screen scrolls at the bottom.
void Machine::Teletype(uint8_t ch) {
  uint8_t column = ReadByte(kBda + 0x50), row = ReadByte(kBda + 0x51);
  int columns = ReadWord(kBda + 0x4A);
  int rows = ReadByte(kBda + 0x84) + 1;
  switch (ch) {
    case 0x07: return;  // bell: the speaker is not modelled
    case 0x08:
      if (column > 0) --column;
      break;
    case 0x0A: ++row; break;
    case 0x0D: column = 0; break;
    default: {
      uint32_t at = (ReadWord(kBda + 0x4E) + uint32_t(row * columns + column) * 2) %
                    Vga::TextMemorySize;
      vga_->BeforeTextMemoryWrite(now_);
      vga_->TextMemory()[at] = ch;
      if (++column >= columns) {
        column = 0;
        ++row;
      }
    }
  }
  if (row >= rows) {
    uint32_t at = (ReadWord(kBda + 0x4E) + uint32_t((rows - 1) * columns) * 2) % Vga::TextMemorySize;
    ScrollUp(1, vga_->TextMemory()[at + 1], 0, 0, rows - 1, columns - 1);
    row = uint8_t(rows - 1);
  }
  SetCursor(row, column);
}

void Machine::VideoBios() {
  Regs r = ReadRegs();
  serviceCalls_.push_back({now_, 0x10, r.Ax(), uint16_t(r.Ebx), uint16_t(r.Ecx), uint16_t(r.Edx), true});
  vga_->AdvanceTo(now_);
  uint8_t ah = r.Ah(), al = r.Al();
  uint8_t bh = uint8_t(r.Ebx >> 8), bl = uint8_t(r.Ebx);
  uint8_t ch = uint8_t(r.Ecx >> 8), cl = uint8_t(r.Ecx);
  uint8_t dh = uint8_t(r.Edx >> 8), dl = uint8_t(r.Edx);
  auto setAx = [&](uint16_t v) { r.Eax = (r.Eax & 0xFFFF0000u) | v; };
  auto setBx = [&](uint16_t v) { r.Ebx = (r.Ebx & 0xFFFF0000u) | v; };
  auto setCx = [&](uint16_t v) { r.Ecx = (r.Ecx & 0xFFFF0000u) | v; };
  auto setDx = [&](uint16_t v) { r.Edx = (r.Edx & 0xFFFF0000u) | v; };
  bool known = true;
  switch (ah) {
    case 0x00:
      if ((al & 0x7F) == 0x03 || (al & 0x7F) == 0x02) {
        vga_->SetMode3(!(al & 0x80));
        WriteByte(kBda + 0x49, 3);
        WriteWord(kBda + 0x4A, 80);
        WriteWord(kBda + 0x4C, 0x1000);
        WriteWord(kBda + 0x4E, 0);
        for (int p = 0; p < 8; ++p) WriteWord(kBda + 0x50 + p * 2, 0);
        WriteWord(kBda + 0x60, 0x0607);
        WriteByte(kBda + 0x62, 0);
        WriteByte(kBda + 0x84, 24);
        WriteWord(kBda + 0x85, 16);
        SetCursor(0, 0);
      } else {
        known = false;
      }
      break;
    case 0x01:  // cursor shape: start line CH (bit 5 hides it), end line CL
      WriteWord(kBda + 0x60, uint16_t(r.Ecx));
      vga_->SetCrtc(0x0A, ch);
      vga_->SetCrtc(0x0B, cl);
      break;
    case 0x02:
      if (bh == 0) SetCursor(dh, dl);
      else WriteWord(kBda + 0x50 + (bh & 7) * 2, uint16_t(r.Edx));
      break;
    case 0x03:
      setDx(ReadWord(kBda + 0x50 + (bh & 7) * 2));
      setCx(ReadWord(kBda + 0x60));
      break;
    case 0x06:
    case 0x07:
      if (ah == 0x06) {
        ScrollUp(al, bh, ch, cl, dh, dl);
      } else {
        // Scroll down: the same as up with the rows taken from the bottom.
        int columns = ReadWord(kBda + 0x4A);
        int height = dh - ch + 1;
        int lines = (al == 0 || al > height) ? height : al;
        vga_->BeforeTextMemoryWrite(now_);
        uint8_t* text = vga_->TextMemory();
        for (int row = dh; row >= ch; --row)
          for (int c = cl; c <= dl && c < columns; ++c) {
            uint32_t to = uint32_t(row * columns + c) * 2;
            if (row - lines >= ch) {
              uint32_t from = uint32_t((row - lines) * columns + c) * 2;
              text[to] = text[from];
              text[to + 1] = text[from + 1];
            } else {
              text[to] = ' ';
              text[to + 1] = bh;
            }
          }
      }
      break;
    case 0x08: {
      uint16_t pos = ReadWord(kBda + 0x50 + (bh & 7) * 2);
      uint32_t at = (ReadWord(kBda + 0x4E) + uint32_t((pos >> 8) * ReadWord(kBda + 0x4A) + (pos & 0xFF)) * 2) %
                    Vga::TextMemorySize;
      setAx(uint16_t(vga_->TextMemory()[at] | vga_->TextMemory()[at + 1] << 8));
      break;
    }
    case 0x09:
    case 0x0A: {
      uint16_t pos = ReadWord(kBda + 0x50);
      uint32_t at = uint32_t((pos >> 8) * ReadWord(kBda + 0x4A) + (pos & 0xFF)) * 2;
      vga_->BeforeTextMemoryWrite(now_);
      for (uint16_t i = 0; i < uint16_t(r.Ecx); ++i) {
        uint32_t cell = (at + i * 2u) % Vga::TextMemorySize;
        vga_->TextMemory()[cell] = al;
        if (ah == 0x09) vga_->TextMemory()[cell + 1] = bl;
      }
      break;
    }
    case 0x0E: Teletype(al); break;
    case 0x0F:
      setAx(uint16_t(ReadByte(kBda + 0x49) | ReadByte(kBda + 0x4A) << 8));
      setBx(uint16_t((r.Ebx & 0xFF) | ReadByte(kBda + 0x62) << 8));
      break;
    case 0x11:
      switch (al) {
        case 0x00:
        case 0x10: {
          // User font: CX glyphs from DX, BH bytes each, from ES:BP into block BL.
          int height = bh ? bh : 16;
          int count = uint16_t(r.Ecx);
          uint32_t from = uint32_t(r.Es) * 16 + uint16_t(r.Ebp);
          std::vector<uint8_t> glyphs(size_t(count) * height);
          for (size_t i = 0; i < glyphs.size(); ++i) glyphs[i] = ReadByte(from + uint32_t(i));
          vga_->LoadFont(bl & 7, uint16_t(r.Edx), count, height, glyphs.data());
          if (al == 0x10) {
            // The mode is recalculated for the new height: rows, display end, cursor.
            vga_->SetTextRows(height);
            int rows = 400 / height;
            WriteByte(kBda + 0x84, uint8_t(rows - 1));
            WriteWord(kBda + 0x85, uint16_t(height));
            WriteWord(kBda + 0x4C, uint16_t((rows * 80 * 2 + 0xFF) & ~0xFF));
            uint8_t start = uint8_t(height - 3), end = uint8_t(height - 2);
            vga_->SetCrtc(0x0A, start);
            vga_->SetCrtc(0x0B, end);
            WriteWord(kBda + 0x60, uint16_t(start << 8 | end));
          }
          break;
        }
        case 0x20:
        case 0x21:
        case 0x22:
        case 0x23:
        case 0x24:
          break;  // graphics-mode fonts: only remembered, text mode is unaffected
        case 0x30: {
          setCx(ReadWord(kBda + 0x85));
          setDx(uint16_t((r.Edx & 0xFF00) | ReadByte(kBda + 0x84)));
          uint16_t seg = kBiosSegment, off = kFontOffset;
          if (bh == 0) {
            off = ReadWord(0x1F * 4);
            seg = ReadWord(0x1F * 4 + 2);
          } else if (bh == 1) {
            off = ReadWord(0x43 * 4);
            seg = ReadWord(0x43 * 4 + 2);
          }
          r.Es = seg;
          r.Ebp = (r.Ebp & 0xFFFF0000u) | off;
          break;
        }
        default: known = false;
      }
      break;
    case 0x12:
      if (bl == 0x10) {
        setBx(0x0003);  // colour display, 256 KiB
        setCx(0x0009);
      } else {
        known = false;
      }
      break;
    case 0x1A:
      if (al == 0x00 && config_.Video == MachineType::Vga) {
        setAx(0x001A);
        setBx(0x0008);  // VGA with colour display, no second display
      } else {
        known = false;  // an EGA BIOS has no display combination service
      }
      break;
    default: known = false;
  }
  serviceCalls_.back().Known = known;
  if (known) WriteRegs(r);
}

}  // namespace pcsim
