// DOS (int 21h) for one program on the console: vectors, version, console output,
// the handle calls a text stream makes, termination, and Ctrl-C (int 23h) and critical
// errors (int 24h) raised the way DOS raises them.
#include <unicorn/unicorn.h>

#include "machine.h"
#include "bios_data_area.h"
#include "machine_regs.h"

namespace pcsim {

namespace {
constexpr uint16_t kConDeviceHeader = 0x1500;  // F000:1500, the CON driver's header

// DOS error codes.
constexpr uint16_t kInvalidFunction = 0x01, kInvalidHandle = 0x06, kFailOnInt24 = 0x53;
}  // namespace

// With BREAK off DOS looks for Ctrl-C only in its character functions and in handle
// I/O on the console.
bool Machine::ChecksForBreak(const Regs& r) const {
  uint8_t f = r.Ah();
  if ((f >= 0x01 && f <= 0x0C) && f != 0x06 && f != 0x07) return true;
  return (f == 0x3F || f == 0x40) && r.Bx() <= 2;
}

// Ctrl+Break noted by DOS's int 1Bh hook, or Ctrl-C waiting first in the BIOS buffer;
// either is taken out.
bool Machine::TakeBreak() {
  if (dosBreakFlag_) {
    dosBreakFlag_ = false;
    WriteWord(bda::kKeyTail, ReadWord(bda::kKeyHead));
    return true;
  }
  uint16_t head = ReadWord(bda::kKeyHead);
  if (head != ReadWord(bda::kKeyTail) && ReadByte(bda::kBase + head) == 0x03) {
    head = uint16_t(head + 2);
    if (head >= ReadWord(bda::kKeyBufferEnd)) head = ReadWord(bda::kKeyBufferStart);
    WriteWord(bda::kKeyHead, head);
    return true;
  }
  return false;
}

void Machine::WriteConsole(uint8_t ch) {
  console_ += char(ch);
  video_.Teletype(ch);
}

// AH=06h: DL is written, or with DL=FFh a character read from the BIOS buffer, ZF set
// when none waits.
void Machine::DirectConsoleIo(Regs& r) {
  if (r.Dl() != 0xFF) {
    WriteConsole(r.Dl());
    return;
  }
  uint16_t head = ReadWord(bda::kKeyHead), tail = ReadWord(bda::kKeyTail);
  if (head == tail) {
    r.SetAl(0);
    SetStackedFlag(kZf, true);
    return;
  }
  r.SetAl(ReadByte(bda::kBase + head));
  head = uint16_t(head + 2);
  if (head >= ReadWord(bda::kKeyBufferEnd)) head = ReadWord(bda::kKeyBufferStart);
  WriteWord(bda::kKeyHead, head);
  SetStackedFlag(kZf, false);
}

// AH=09h: a '$'-terminated string from DS:DX.
void Machine::PrintString(const Regs& r) {
  uint32_t at = uint32_t(r.Ds) * 16 + r.Dx();
  for (int i = 0; i < 0x10000; ++i) {
    uint8_t c = ReadByte(at + uint32_t(i));
    if (c == '$') break;
    WriteConsole(c);
  }
}

// The program's handle table in its PSP: 20 entries, FFh for a closed handle.
uint32_t Machine::HandleTable() const { return uint32_t(pspSegment_) * 16 + 0x18; }

// AH=3Eh: false with the error in AX for a handle that is not open.
bool Machine::CloseHandle(Regs& r) {
  if (r.Bx() < 20 && ReadByte(HandleTable() + r.Bx()) != 0xFF) {
    WriteByte(HandleTable() + r.Bx(), 0xFF);
    return true;
  }
  r.SetAx(kInvalidHandle);
  return false;
}

// AH=40h: the console handles show CX bytes from DS:DX; AUX and PRN take everything and
// it goes nowhere.
bool Machine::WriteHandle(Regs& r) {
  if (r.Bx() >= 20 || ReadByte(HandleTable() + r.Bx()) == 0xFF) {
    r.SetAx(kInvalidHandle);
    return false;
  }
  if (r.Bx() <= 2) {
    uint32_t at = uint32_t(r.Ds) * 16 + r.Dx();
    for (uint16_t i = 0; i < r.Cx(); ++i) WriteConsole(ReadByte(at + i));
  }
  r.SetAx(r.Cx());
  return true;
}

void Machine::DosService() {
  Regs r = ReadRegs();
  serviceCalls_.push_back({now_, 0x21, r.Ax(), r.Bx(), r.Cx(), r.Dx(), true});
  vga_->AdvanceTo(now_);
  critical_.reset();
  if (breakAtNextDosCall_) {
    breakAtNextDosCall_ = false;
    RaiseDosBreak(true);
    return;
  }
  uint8_t function = r.Ah();
  if (ChecksForBreak(r) && TakeBreak()) {
    RaiseDosBreak(true);
    return;
  }
  if (failNext_ && failNext_->first == function) {
    if (RaiseCriticalError(r)) return;
  }
  bool carry = false;
  bool known = true;
  switch (function) {
    case 0x02:
      WriteConsole(r.Dl());
      break;
    case 0x06:
      DirectConsoleIo(r);
      break;
    case 0x09:
      PrintString(r);
      break;
    case 0x25:
      WriteWord(r.Al() * 4u, r.Dx());
      WriteWord(r.Al() * 4u + 2, r.Ds);
      break;
    case 0x30:
      r.SetAx(uint16_t(config_.DosMajor | config_.DosMinor << 8));
      r.SetBx(0xFF00);  // OEM: the standard DOS, no serial number
      r.SetCx(0);
      break;
    case 0x35:
      r.SetBx(ReadWord(r.Al() * 4u));
      r.Es = ReadWord(r.Al() * 4u + 2);
      break;
    case 0x3E:
      carry = !CloseHandle(r);
      break;
    case 0x3F:
      // Reading the console finds nothing typed: end of file.
      if (r.Bx() <= 2) {
        r.SetAx(0);
      } else {
        r.SetAx(kInvalidHandle);
        carry = true;
      }
      break;
    case 0x40:
      carry = !WriteHandle(r);
      break;
    case 0x4C: {
      CaptureExitVectors();
      WriteRegs(r);
      Terminate(r.Al(), "");
      return;
    }
    case 0x54:
      r.SetAl(0);
      break;  // verify off
    default:
      known = false;
      r.SetAx(kInvalidFunction);
      carry = true;
  }
  serviceCalls_.back().Known = known;
  SetStackedFlag(kCf, carry);
  WriteRegs(r);
}

// int 24h as DOS issues it: the program's registers of its int 21h call pushed under
// its int 21h frame, then the int 24h frame, which returns into DOS.
bool Machine::RaiseCriticalError(const Regs& r) {
  uint8_t errorCode = failNext_->second;
  failNext_.reset();
  uint16_t ss = r.Ss;
  uint16_t sp = r.Sp();
  uint16_t callerFlags = ReadWord(uint32_t(ss) * 16 + uint16_t(sp + 4));
  for (uint16_t v : {r.Es, r.Ds, r.Bp(), r.Di(), r.Si(), r.Dx(), r.Cx(), r.Bx(), r.Ax()}) Push16(v);
  uint16_t regsSp = uint16_t(sp - 18);
  critical_ = PendingCritical{r.Ah(), regsSp};
  Push16(callerFlags);
  Push16(kBiosSegment);
  Push16(kDosReturnFrom24);
  Regs h = r;
  h.Esp = uint16_t(regsSp - 6);
  bool device = (r.Ah() == 0x40 || r.Ah() == 0x3F || r.Ah() == 0x3E) ? r.Bx() <= 4 : r.Ah() <= 0x0C;
  // AH: bit 7 not a disk; bits 3-5 fail, retry and ignore are allowed.
  uint8_t ah = uint8_t(0x38 | (device ? 0x80 : 0x00) | (r.Ah() == 0x40 ? 0x01 : 0x00));
  h.SetAx(uint16_t(ah << 8 | (device ? 0x00 : 0x02)));
  h.SetDi(errorCode);
  h.SetBp(kBiosSegment);
  h.SetSi(kConDeviceHeader);
  WriteRegs(h);
  uint16_t seg = ReadWord(0x24 * 4 + 2), off = ReadWord(0x24 * 4);
  ReturnVia(seg, off, uint16_t(callerFlags & ~(kIf | kTf)));
  events_.push_back("critical error " + std::to_string(errorCode) + " on DOS function " +
                    std::to_string(r.Ah()));
  return true;
}

// int 23h as DOS issues it on Ctrl-C: the program's registers as at its int 21h call,
// the program's int 21h frame on the stack and the int 23h frame above it. An IRET
// restarts the DOS function; a RETF with CF set ends the program.
void Machine::RaiseDosBreak(bool fromDosCall) {
  events_.push_back(fromDosCall ? "Ctrl-C at a DOS call" : "Ctrl-C");
  uint16_t seg = ReadWord(0x23 * 4 + 2), off = ReadWord(0x23 * 4);
  if (!fromDosCall) {
    // Outside emulation: the program is interrupted at its current instruction.
    uint32_t eip;
    uc_reg_read(uc_, UC_X86_REG_EIP, &eip);
    EnterInterrupt(0x23, uint16_t(eip));
    return;
  }
  Regs r = ReadRegs();
  uint16_t callerFlags = ReadWord(uint32_t(r.Ss) * 16 + uint16_t(r.Sp() + 4));
  break_ = PendingBreak{r.Sp(), true};
  Push16(callerFlags);
  Push16(kBiosSegment);
  Push16(kDosReturnFrom23);
  ReturnVia(seg, off, uint16_t(callerFlags & ~(kIf | kTf)));
}

void Machine::DosContinuation(uint16_t stubOffset) {
  Regs r = ReadRegs();
  if (stubOffset == kDosReturnFrom23) {
    if (!break_) return;
    PendingBreak b = *break_;
    break_.reset();
    if (r.Sp() == uint16_t(b.Sp - 2)) {
      // RETF left the flags word on the stack; the handler's own CF set asks DOS to
      // end the program.
      Pop16();
      if (r.Eflags & kCf) {
        CaptureExitVectors();
        Terminate(0, "Ctrl-C");
        return;
      }
    } else if (r.Sp() != b.Sp) {
      Fault("int 23h handler returned with a changed stack");
      return;
    }
    DosService();  // the interrupted function runs again; the stub's IRET ends it
    return;
  }
  if (stubOffset != kDosReturnFrom24 || !critical_) return;
  PendingCritical c = *critical_;
  critical_.reset();
  if (r.Sp() != c.Sp) {
    Fault("int 24h handler returned with a changed stack");
    return;
  }
  uint8_t action = r.Al();
  Regs p = r;
  p.SetAx(Pop16());
  p.SetBx(Pop16());
  p.SetCx(Pop16());
  p.SetDx(Pop16());
  p.SetSi(Pop16());
  p.SetDi(Pop16());
  p.SetBp(Pop16());
  p.Ds = Pop16();
  p.Es = Pop16();
  p.Esp = uint16_t(c.Sp + 18);
  WriteRegs(p);
  switch (action) {
    case 0:  // ignore: DOS pretends the call worked
      if (c.Function == 0x40 || c.Function == 0x3F) p.SetAx(c.Function == 0x40 ? p.Cx() : 0);
      SetStackedFlag(kCf, false);
      WriteRegs(p);
      break;
    case 1:  // retry
      DosService();
      break;
    case 2:  // abort
      CaptureExitVectors();
      Terminate(0, "critical error abort");
      break;
    default:  // fail
      p.SetAx(kFailOnInt24);
      SetStackedFlag(kCf, true);
      WriteRegs(p);
      break;
  }
}

void Machine::FailNextDosCall(uint8_t function, uint8_t errorCode) {
  failNext_ = std::make_pair(function, errorCode);
}

}  // namespace pcsim
