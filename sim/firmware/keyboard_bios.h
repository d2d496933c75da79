// The BIOS's int 9 handler: shift and lock flags, the key buffer, Ctrl+Break, Pause and
// Ctrl+Alt+Del. It owns what it remembers between the bytes of a key (an E0 prefix, the
// Pause key's sequence) and the record of the bytes it took; the flags and the buffer
// are the BIOS data area's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "firmware/firmware_bus.h"

namespace pcsim {

// What the handler reaches besides the CPU: the keyboard controller's data byte, the
// interrupt controller's end of interrupt, and the reset that Ctrl+Alt+Del is.
class KeyboardBiosHost {
 public:
  virtual ~KeyboardBiosHost() = default;
  virtual uint8_t ReadKeyboardData() = 0;
  virtual void EndOfInterrupt() = 0;
  virtual void Reboot(const std::string& why) = 0;
};

class KeyboardBios {
 public:
  KeyboardBios(CpuBus& cpu, KeyboardBiosHost& host) : cpu_(cpu), host_(host) {}

  // One int 9: one byte from the controller.
  void Interrupt();
  // One int 16h call: the key buffer and the shift flags. It sets the CPU's registers
  // itself (a read waits in the ROM for a key); false for a function it does not have.
  bool Service(const CpuRegs& r);
  // int 15h AH=4Fh has returned to the ROM: its AL and CF say what becomes of the byte.
  void InterceptReturned();
  // int 15h AH=85h has returned to the ROM.
  void SysReqReturned();
  // int 15h's functions this BIOS serves itself: 4Fh, the byte goes on unchanged, and
  // 85h, SysRq, which needs nothing; false for the others.
  bool SystemService(const CpuRegs& r);
  // The pause loop's exit IRET is reached: the caller's DS comes back from the stack.
  void LeavePause();
  // int 5's own handler: the screen would go to the printer, and there is none.
  void PrintScreen();
  // Every byte the handler has read, in order.
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  bool VectorIsTheRoms(uint8_t vector) const;
  void CallSystemServices(uint16_t ax, uint16_t flags, uint16_t resume);
  void Process(uint8_t b);
  void SysReq(bool release);
  bool PrefixByte(uint8_t b, uint8_t flags3);
  void Pause();
  void CtrlBreak();
  void PutKey(uint16_t word);
  void CallPrintScreen();
  // The next key in the buffer as the function reads it, keys it cannot give dropped
  // from the buffer on the way; take removes it.
  std::optional<uint16_t> NextKey(bool enhanced, bool take);
  void EndOfInterrupt();

  CpuBus& cpu_;
  KeyboardBiosHost& host_;
  bool e0_ = false;    // the last byte was the E0 prefix
  int pauseStep_ = 0;  // bytes of the Pause key's sequence seen, 0 outside it
  std::vector<uint8_t> bytes_;
};

}  // namespace pcsim
