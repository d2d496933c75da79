// What the BIOS's services see of the PC: memory by linear address and the clock. The
// registers of a call are handed to a service and taken back by the machine.
#pragma once

#include <cstdint>

#include "vga.h"

namespace pcsim {

class FirmwareBus {
 public:
  virtual ~FirmwareBus() = default;
  virtual uint8_t ReadByte(uint32_t linear) const = 0;
  virtual void WriteByte(uint32_t linear, uint8_t value) = 0;
  virtual SimTime Now() const = 0;

  uint16_t ReadWord(uint32_t linear) const {
    return uint16_t(ReadByte(linear) | ReadByte(linear + 1) << 8);
  }
  void WriteWord(uint32_t linear, uint16_t value) {
    WriteByte(linear, uint8_t(value));
    WriteByte(linear + 1, uint8_t(value >> 8));
  }
};

}  // namespace pcsim
