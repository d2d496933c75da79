#include "firmware/rom_image.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "firmware/bios_data_area.h"
#include "firmware/bios_font.h"
#include "firmware/bios_rom.h"
#include "firmware/timer_bios.h"

namespace pcsim {

namespace {

// The BIOS's pause: interrupts on until the keyboard handler clears the paused bit of
// the BIOS data area. The keyboard handler enters it with DS = 0040h and the caller's DS
// pushed, and takes that DS back at the exit IRET.
constexpr uint8_t kPause[] = {
    0xFB,                                // sti
    0xF4,                                // hlt
    0x3E, 0xF6, 0x06, 0x18, 0x00, 0x08,  // test byte ds:[18h], 08h   paused
    0x75, 0xF6,                          // jnz back to sti
    0xCF,                                // iret
};
static_assert(kPauseLoop + sizeof kPause - 1 == kPauseLoopExit);
static_assert(kBiosFont8x14Offset + sizeof BiosFont8x14 <= kBiosFont8x8Offset);
static_assert(kBiosFont8x8Offset + sizeof BiosFont8x8 <= kNineDotFixups);
static_assert(kBiosFontOffset + sizeof BiosFont8x16 <= kTimerInterrupt);

// int 16h's and DOS's wait for a key: interrupts on until one arrives, then the same
// call again with the caller's frame still on the stack.
void WriteKeyWait(std::vector<uint8_t>& rom, uint16_t at, uint8_t vector) {
  const uint16_t stub = StubOffset(vector);
  const uint8_t keyWait[] = {
      0xFB,  // sti
      0xF4,  // hlt
      0xEA,  // jmp far to the stub
      uint8_t(stub), uint8_t(stub >> 8), uint8_t(kBiosSegment), uint8_t(kBiosSegment >> 8)};
  std::memcpy(&rom[at], keyWait, sizeof keyWait);
}

// The CON driver's header, which int 24h points at for console errors: no next driver,
// a character device that is standard input and output.
constexpr uint8_t kConHeader[18] = {0xFF, 0xFF, 0xFF, 0xFF, 0x13, 0x80, 0,   0,   0,
                                    0,    'C',  'O',  'N',  ' ',  ' ',  ' ', ' ', ' '};

}  // namespace

void BuildRomImage(std::vector<uint8_t>& rom) {
  assert(rom.size() == kRomSize);
  std::fill(rom.begin(), rom.end(), 0);
  // One stub per vector: the CPU runs the C++ service when it reaches the first byte,
  // then the stub's IRET.
  for (int v = 0; v < 256; ++v) {
    rom[StubOffset(uint8_t(v))] = 0x90;
    rom[StubOffset(uint8_t(v)) + 1] = 0xCF;
  }
  for (uint16_t at : {kDosReturnFrom24, kDosReturnFrom23, kKeyInterceptReturn, kSysReqReturn}) {
    rom[at] = 0x90;
    rom[at + 1] = 0xCF;
  }
  std::memcpy(&rom[kPauseLoop], kPause, sizeof kPause);
  WriteKeyWait(rom, kKeyWaitLoop, 0x16);
  WriteKeyWait(rom, kDosKeyWait, 0x21);
  std::memcpy(&rom[kConDeviceHeader], kConHeader, sizeof kConHeader);
  TimerBios::WriteRom(rom);
  std::memcpy(&rom[kBiosFontOffset], BiosFont8x16, sizeof BiosFont8x16);
  std::memcpy(&rom[kBiosFont8x14Offset], BiosFont8x14, sizeof BiosFont8x14);
  std::memcpy(&rom[kBiosFont8x8Offset], BiosFont8x8, sizeof BiosFont8x8);
  // The glyphs a font needs in their place when characters are 9 dots wide, each a code
  // and its rows, up to a code 0. The ROM's fonts need none: the table is its end alone.
  rom[kNineDotFixups] = 0x00;
  std::memcpy(&rom[kReleaseDate], "12/23/94", 8);
  rom[kModelByte] = 0xFC;  // AT class
}

void WritePowerOnMemory(FirmwareBus& memory) {
  for (int v = 0; v < 256; ++v) {
    memory.WriteWord(v * 4u, StubOffset(uint8_t(v)));
    memory.WriteWord(v * 4u + 2, kBiosSegment);
  }
  // The graphics modes' characters 80h-FFh: the upper half of the 8x8 font.
  memory.WriteWord(0x1F * 4u, kBiosFont8x8UpperHalf);
  memory.WriteWord(0x08 * 4u, kTimerInterrupt);
  memory.WriteWord(0x1C * 4u, kUserTimerTick);
  memory.WriteWord(bda::kEquipment, 0x0023);  // equipment: floppy, coprocessor, 80x25 colour
  memory.WriteWord(bda::kMemoryKb, 640);
  memory.WriteByte(bda::kShiftFlags, 0x00);
  memory.WriteByte(bda::kShiftFlags2, 0x00);
  memory.WriteByte(bda::kKeyFlags3, 0x10);  // a 101/102-key keyboard
  memory.WriteWord(bda::kKeyHead, 0x1E);
  memory.WriteWord(bda::kKeyTail, 0x1E);
  memory.WriteWord(bda::kKeyBufferStart, 0x1E);
  memory.WriteWord(bda::kKeyBufferEnd, 0x3E);
  memory.WriteWord(bda::kCrtcPort, 0x3D4);
  memory.WriteByte(bda::kModeControl, 0x29);
  memory.WriteByte(bda::kPaletteRegister, 0x30);
  memory.WriteByte(bda::kVideoControl, 0x60);
  memory.WriteByte(bda::kVideoSwitches, 0x09);
  memory.WriteByte(bda::kVgaFlags, 0x11);
  memory.WriteByte(bda::kDisplayCombination, 0x0B);
}

}  // namespace pcsim
