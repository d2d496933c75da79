// The BIOS's int 9 handler: shift and lock flags, the key buffer, Ctrl+Break, Pause and
// Ctrl+Alt+Del.
#include <unicorn/unicorn.h>

#include "machine.h"
#include "bios_data_area.h"
#include "machine_regs.h"

namespace pcsim {

namespace {

// Flags at 0040:0017.
constexpr uint8_t kRightShift = 0x01, kLeftShift = 0x02, kCtrl = 0x04, kAlt = 0x08;
constexpr uint8_t kScrollLock = 0x10, kNumLock = 0x20, kCapsLock = 0x40, kInsert = 0x80;
// Flags at 0040:0018.
constexpr uint8_t kLeftCtrlDown = 0x01, kLeftAltDown = 0x02, kPaused = 0x08;
constexpr uint8_t kScrollDown = 0x10, kNumDown = 0x20, kCapsDown = 0x40, kInsertDown = 0x80;
// Flags at 0040:0096.
constexpr uint8_t kLastE0 = 0x02, kRightCtrlDown = 0x04, kRightAltDown = 0x08;

// ASCII of the keys 0x00-0x39, plain and shifted (0: none).
constexpr char kPlain[] =
    "\0\x1b"
    "1234567890-=\b\tqwertyuiop[]\r\0asdfghjkl;'`\0\\zxcvbnm,./\0*\0 ";
constexpr char kShifted[] =
    "\0\x1b"
    "!@#$%^&*()_+\b\0QWERTYUIOP{}\r\0ASDFGHJKL:\"~\0|ZXCVBNM<>?\0*\0 ";
// Keypad 0x47-0x53 with Num Lock on.
constexpr char kKeypadDigits[] = "789-456+1230.";

// The ASCII code a character key gives with these shift flags (0: none).
uint8_t KeyAscii(uint8_t code, bool e0, uint8_t flags) {
  uint8_t ascii = 0;
  bool shift = flags & (kLeftShift | kRightShift);
  if (e0) {
    ascii = (code == 0x1C || code == 0x35) ? (code == 0x1C ? '\r' : '/') : 0xE0;
  } else if (flags & kAlt) {
    ascii = 0;
  } else if (code >= 0x47 && code <= 0x53 && code != 0x4A && code != 0x4E) {
    if (bool(flags & kNumLock) != shift) ascii = uint8_t(kKeypadDigits[code - 0x47]);
  } else if (code == 0x4A || code == 0x4E) {
    ascii = code == 0x4A ? '-' : '+';
  } else if (code < sizeof kPlain - 1) {
    char c = shift ? kShifted[code] : kPlain[code];
    if (flags & kCapsLock) {
      if (c >= 'a' && c <= 'z')
        c = char(c - 32);
      else if (c >= 'A' && c <= 'Z')
        c = char(c + 32);
    }
    if (flags & kCtrl) {
      if (c >= 'a' && c <= 'z')
        c = char(c - 'a' + 1);
      else if (c >= 'A' && c <= 'Z')
        c = char(c - 'A' + 1);
      else if (code == 0x1C)
        c = '\n';
      else
        c = 0;
    }
    ascii = uint8_t(c);
  }
  return ascii;
}

struct ShiftState {
  uint8_t Flags, Flags2, Flags3;  // 0040:0017, 0040:0018, 0040:0096
};

enum class ShiftKey {
  Handled,      // a shift, lock or Ctrl/Alt key: nothing more to do
  NotShift,     // the key goes on to the buffer (Insert also toggles its flag)
  CtrlNumLock,  // the flags stay; the BIOS pauses
};

// Shift, lock and Insert keys change the flags.
ShiftKey UpdateShiftState(uint8_t code, bool release, bool e0, ShiftState& s) {
  auto setBit = [](uint8_t& v, uint8_t bit, bool on) {
    v = on ? uint8_t(v | bit) : uint8_t(v & ~bit);
  };
  bool handled = true;
  uint8_t& flags = s.Flags;
  uint8_t& flags2 = s.Flags2;
  uint8_t& flags3 = s.Flags3;
  switch (code) {
    case 0x2A:
      setBit(flags, kLeftShift, !release);
      break;
    case 0x36:
      setBit(flags, kRightShift, !release);
      break;
    case 0x1D:
      if (e0)
        setBit(flags3, kRightCtrlDown, !release);
      else
        setBit(flags2, kLeftCtrlDown, !release);
      setBit(flags, kCtrl, (flags2 & kLeftCtrlDown) || (flags3 & kRightCtrlDown));
      break;
    case 0x38:
      if (e0)
        setBit(flags3, kRightAltDown, !release);
      else
        setBit(flags2, kLeftAltDown, !release);
      setBit(flags, kAlt, (flags2 & kLeftAltDown) || (flags3 & kRightAltDown));
      break;
    case 0x3A:
      if (!release && !(flags2 & kCapsDown)) flags ^= kCapsLock;
      setBit(flags2, kCapsDown, !release);
      break;
    case 0x45:
      if (!release && (flags & kCtrl) && !e0) return ShiftKey::CtrlNumLock;
      if (!release && !(flags2 & kNumDown)) flags ^= kNumLock;
      setBit(flags2, kNumDown, !release);
      break;
    case 0x46:
      if (!release && (flags & kCtrl)) {
        handled = false;  // Ctrl+Break, below
        break;
      }
      if (!release && !(flags2 & kScrollDown)) flags ^= kScrollLock;
      setBit(flags2, kScrollDown, !release);
      break;
    case 0x52:
      if (!release && !(flags2 & kInsertDown) && (e0 || !(flags & kNumLock))) flags ^= kInsert;
      if (e0 || !(flags & kNumLock)) setBit(flags2, kInsertDown, !release);
      handled = false;
      break;
    default:
      handled = false;
  }
  return handled ? ShiftKey::Handled : ShiftKey::NotShift;
}

}  // namespace

void Machine::SetKeyScript(std::vector<ScriptStep> steps) {
  keyboard_.SetScript(std::move(steps), Frames() + 1);
}

void Machine::SendKeyBytes(const std::vector<uint8_t>& bytes) {
  kbc_.Send(bytes);
  UpdateKeyboardLine();
}

void Machine::PressKey(const KeyInfo& key) { keyboard_.Press(key, now_); }

void Machine::ReleaseKey(const KeyInfo& key) { keyboard_.Release(key); }

void Machine::BiosKeyBufferPut(uint16_t word) {
  uint16_t head = ReadWord(bda::kKeyHead), tail = ReadWord(bda::kKeyTail);
  uint16_t next = uint16_t(tail + 2);
  if (next >= ReadWord(bda::kKeyBufferEnd)) next = ReadWord(bda::kKeyBufferStart);
  if (next == head) {
    events_.push_back("key buffer full");  // the BIOS beeps and drops the key
    return;
  }
  WriteWord(bda::kBase + tail, word);
  WriteWord(bda::kKeyTail, next);
}

// End of interrupt: the controller may present its next byte.
void Machine::BiosEndOfInterrupt() {
  pic_.WriteCommand(0x20);
  UpdateKeyboardLine();
}

// The BIOS pauses inside its keyboard handler: interrupts on, until a key is pressed.
void Machine::BiosPause() {
  WriteByte(bda::kShiftFlags2, uint8_t(ReadByte(bda::kShiftFlags2) | kPaused));
  events_.push_back("pause");
  BiosEndOfInterrupt();
  if (rom_[kPausedFlag]) return;  // already waiting in an outer call
  rom_[kPausedFlag] = 1;
  uint32_t eflags;
  uc_reg_read(uc_, UC_X86_REG_EFLAGS, &eflags);
  ReturnVia(kBiosSegment, kPauseLoop, uint16_t(eflags & ~kTf));
}

// Ctrl+Break: the buffer is emptied, a zero word stored, the break flag set, and int 1Bh
// called; its IRET lands on the keyboard handler's own IRET.
void Machine::BiosCtrlBreak() {
  WriteWord(bda::kKeyTail, ReadWord(bda::kKeyHead));
  BiosKeyBufferPut(0x0000);
  WriteByte(bda::kBreakFlag, 0x80);
  BiosEndOfInterrupt();
  events_.push_back("ctrl-break");
  uint32_t eflags;
  uc_reg_read(uc_, UC_X86_REG_EFLAGS, &eflags);
  Push16(uint16_t(eflags));
  Push16(kBiosSegment);
  Push16(uint16_t(StubOffset(0x09) + 1));
  ReturnVia(ReadWord(0x1B * 4 + 2), ReadWord(0x1B * 4), uint16_t(eflags & ~(kIf | kTf)));
}

// The Pause key's sequence and the E0 prefix: bytes that carry no key of their own.
// True when b was one of them and the interrupt has ended.
bool Machine::BiosPrefixByte(uint8_t b, uint8_t flags3) {
  if (biosPauseStep_ > 0) {
    // The rest of the Pause key's sequence (1D 45 E1 9D C5) carries no key; the make
    // codes pause.
    ++biosPauseStep_;
    if (b == 0x45) {
      BiosPause();
      return true;
    }
    if (biosPauseStep_ >= 6 || b == 0xC5) biosPauseStep_ = 0;
    BiosEndOfInterrupt();
    return true;
  }
  if (b == 0xE1) {
    biosPauseStep_ = 1;
    BiosEndOfInterrupt();
    return true;
  }
  if (b == 0xE0) {
    biosE0_ = true;
    WriteByte(bda::kKeyFlags3, uint8_t(flags3 | kLastE0));
    BiosEndOfInterrupt();
    return true;
  }
  return false;
}

// The BIOS's int 9: one byte from the controller per interrupt.
void Machine::KeyboardBios() {
  uint8_t b = kbc_.ReadData();
  int9Bytes_.push_back(b);
  uint8_t flags = ReadByte(bda::kShiftFlags), flags2 = ReadByte(bda::kShiftFlags2);
  uint8_t flags3 = ReadByte(bda::kKeyFlags3);
  bool e0 = biosE0_;
  biosE0_ = false;
  if (BiosPrefixByte(b, flags3)) return;
  WriteByte(bda::kKeyFlags3, uint8_t(flags3 & ~kLastE0));

  bool release = b & 0x80;
  uint8_t code = b & 0x7F;
  // The keyboard's fake shifts around grey keys carry no key of their own.
  if (e0 && (code == 0x2A || code == 0x36)) {
    BiosEndOfInterrupt();
    return;
  }
  // A key press ends a pause; the key itself goes nowhere.
  if (!release && (flags2 & kPaused) && code != 0x1D && code != 0x45) {
    WriteByte(bda::kShiftFlags2, uint8_t(flags2 & ~kPaused));
    rom_[kPausedFlag] = 0;
    BiosEndOfInterrupt();
    return;
  }

  ShiftState state{flags, flags2, flags3};
  const ShiftKey kind = UpdateShiftState(code, release, e0, state);
  flags = state.Flags;
  WriteByte(bda::kShiftFlags, state.Flags);
  WriteByte(bda::kShiftFlags2, state.Flags2);
  WriteByte(bda::kKeyFlags3, state.Flags3);
  if (kind == ShiftKey::CtrlNumLock) {
    BiosPause();  // Ctrl+Num Lock is the Pause of the old keyboards
    return;
  }
  if (kind == ShiftKey::Handled || release) {
    BiosEndOfInterrupt();
    return;
  }

  if (code == 0x53 && (flags & kCtrl) && (flags & kAlt)) {
    BiosEndOfInterrupt();
    events_.push_back("reboot");
    Stop(StopReason::Reboot, "Ctrl+Alt+Del reached the BIOS: the PC reboots");
    return;
  }
  if (code == 0x46 && (flags & kCtrl)) {
    BiosCtrlBreak();
    return;
  }

  // A character key: its ASCII as the shift state makes it, and the scan code.
  const uint8_t ascii = KeyAscii(code, e0, flags);
  BiosKeyBufferPut(uint16_t(code << 8 | ascii));
  BiosEndOfInterrupt();
}

}  // namespace pcsim
