// The video BIOS (int 10h) for the 80-column colour text mode. Its state is the BIOS data
// area's video fields and the VGA's registers and memory, which it reaches through the
// firmware bus's ports and memory as a program would.
#pragma once

#include <cstdint>
#include <optional>

#include "firmware/firmware_bus.h"
#include "firmware/cpu_regs.h"

namespace pcsim {

enum class MachineType { Vga, Ega };

class VideoBios {
 public:
  VideoBios(FirmwareBus& bus, MachineType type) : bus_(bus), type_(type) {}

  // One int 10h call with the registers at the call; false, with r as it was, for a
  // service this BIOS does not have.
  bool Service(CpuRegs& r);

  // The services DOS and the power-on code use directly: the cursor of page 0, teletype
  // output and scrolling on the page shown.
  bool SetVideoMode(uint8_t al);
  void SetCursor(uint8_t row, uint8_t column);
  void Teletype(uint8_t ch);
  void ScrollUp(int lines, uint8_t attribute, int top, int left, int bottom, int right);

 private:
  uint32_t PageStart(uint8_t page) const;
  // The offset in the text memory of a cell of a page.
  uint32_t CellOffset(uint8_t page, int row, int column) const;
  void SetCursorOf(uint8_t page, uint8_t row, uint8_t column);
  void ScrollPageUp(uint8_t page, int lines, uint8_t attribute, int top, int left, int bottom,
                    int right);
  void TeletypeOn(uint8_t page, uint8_t ch);
  void SetCursorShape(uint8_t start, uint8_t end);
  void SelectPage(uint8_t page);
  bool PaletteService(CpuRegs& r);
  void WriteAttribute(int index, uint8_t value);
  uint8_t ReadAttribute(int index);
  void WriteDac(int entry, uint8_t red, uint8_t green, uint8_t blue);
  void ReadDac(int entry, uint8_t& red, uint8_t& green, uint8_t& blue);
  void ScrollDown(int lines, uint8_t attribute, int top, int left, int bottom, int right);
  uint16_t ReadCharacter(uint8_t page) const;
  void WriteCharacters(uint8_t page, uint8_t ch, std::optional<uint8_t> attribute, uint16_t count);
  bool FontService(CpuRegs& r);
  void LoadUserFont(const CpuRegs& r, bool recalculateMode);
  void LoadRomFont(uint8_t block, int height, bool recalculateMode);
  void RecalculateRows(int height);
  bool SetGraphicsFont(uint8_t bl, uint8_t dl, uint16_t seg, uint16_t off, uint16_t height);
  bool FontInformation(CpuRegs& r);
  void SetBorderColour(uint8_t bl);
  void SelectCgaPalette(uint8_t bl);
  void WriteString(const CpuRegs& r);
  bool DisplayCombination(CpuRegs& r);
  // A byte of the 32 KiB text memory, its offset taken round the window.
  uint8_t TextByte(uint32_t offset) const;
  void SetTextByte(uint32_t offset, uint8_t value);

  FirmwareBus& bus_;
  MachineType type_;
};

}  // namespace pcsim
