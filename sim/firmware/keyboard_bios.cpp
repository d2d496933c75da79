// The BIOS's int 9 handler: shift and lock flags, the key buffer, Ctrl+Break, Pause and
// Ctrl+Alt+Del.
#include "firmware/keyboard_bios.h"

#include "firmware/bios_data_area.h"
#include "firmware/bios_rom.h"
#include "firmware/cpu_regs.h"

namespace pcsim {

namespace {

// Flags at 0040:0017.
constexpr uint8_t kRightShift = 0x01, kLeftShift = 0x02, kCtrl = 0x04, kAlt = 0x08;
constexpr uint8_t kScrollLock = 0x10, kNumLock = 0x20, kCapsLock = 0x40, kInsert = 0x80;
// Flags at 0040:0018.
constexpr uint8_t kLeftCtrlDown = 0x01, kLeftAltDown = 0x02, kSysReqDown = 0x04, kPaused = 0x08;
constexpr uint8_t kScrollDown = 0x10, kNumDown = 0x20, kCapsDown = 0x40, kInsertDown = 0x80;
// Flags at 0040:0096.
constexpr uint8_t kLastE0 = 0x02, kRightCtrlDown = 0x04, kRightAltDown = 0x08;

// What each key stores in the buffer on an enhanced (101/102-key) keyboard: the word
// (scan code high, character low) plain, with Shift, with Ctrl and with Alt; 0, no key.
// Keypad keys 47h-53h give their Shift column when Num Lock is on (Shift undoing it).
struct KeyWords {
  uint16_t Plain, Shift, Ctrl, Alt;
};
constexpr KeyWords kKeyWords[0x59] = {
    {0, 0, 0, 0},                      // 00
    {0x011B, 0x011B, 0x011B, 0x0100},  // 01 Esc
    {0x0231, 0x0221, 0, 0x7800},       // 02 1 !
    {0x0332, 0x0340, 0x0300, 0x7900},  // 03 2 @
    {0x0433, 0x0423, 0, 0x7A00},       // 04 3 #
    {0x0534, 0x0524, 0, 0x7B00},       // 05 4 $
    {0x0635, 0x0625, 0, 0x7C00},       // 06 5 %
    {0x0736, 0x075E, 0x071E, 0x7D00},  // 07 6 ^
    {0x0837, 0x0826, 0, 0x7E00},       // 08 7 &
    {0x0938, 0x092A, 0, 0x7F00},       // 09 8 *
    {0x0A39, 0x0A28, 0, 0x8000},       // 0A 9 (
    {0x0B30, 0x0B29, 0, 0x8100},       // 0B 0 )
    {0x0C2D, 0x0C5F, 0x0C1F, 0x8200},  // 0C - _
    {0x0D3D, 0x0D2B, 0, 0x8300},       // 0D = +
    {0x0E08, 0x0E08, 0x0E7F, 0x0E00},  // 0E Backspace
    {0x0F09, 0x0F00, 0x9400, 0xA500},  // 0F Tab
    {0x1071, 0x1051, 0x1011, 0x1000},  // 10 q
    {0x1177, 0x1157, 0x1117, 0x1100},  // 11 w
    {0x1265, 0x1245, 0x1205, 0x1200},  // 12 e
    {0x1372, 0x1352, 0x1312, 0x1300},  // 13 r
    {0x1474, 0x1454, 0x1414, 0x1400},  // 14 t
    {0x1579, 0x1559, 0x1519, 0x1500},  // 15 y
    {0x1675, 0x1655, 0x1615, 0x1600},  // 16 u
    {0x1769, 0x1749, 0x1709, 0x1700},  // 17 i
    {0x186F, 0x184F, 0x180F, 0x1800},  // 18 o
    {0x1970, 0x1950, 0x1910, 0x1900},  // 19 p
    {0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},  // 1A [ {
    {0x1B5D, 0x1B7D, 0x1B1D, 0x1B00},  // 1B ] }
    {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},  // 1C Enter
    {0, 0, 0, 0},                      // 1D Ctrl
    {0x1E61, 0x1E41, 0x1E01, 0x1E00},  // 1E a
    {0x1F73, 0x1F53, 0x1F13, 0x1F00},  // 1F s
    {0x2064, 0x2044, 0x2004, 0x2000},  // 20 d
    {0x2166, 0x2146, 0x2106, 0x2100},  // 21 f
    {0x2267, 0x2247, 0x2207, 0x2200},  // 22 g
    {0x2368, 0x2348, 0x2308, 0x2300},  // 23 h
    {0x246A, 0x244A, 0x240A, 0x2400},  // 24 j
    {0x256B, 0x254B, 0x250B, 0x2500},  // 25 k
    {0x266C, 0x264C, 0x260C, 0x2600},  // 26 l
    {0x273B, 0x273A, 0, 0x2700},       // 27 ; :
    {0x2827, 0x2822, 0, 0x2800},       // 28 ' "
    {0x2960, 0x297E, 0, 0x2900},       // 29 ` ~
    {0, 0, 0, 0},                      // 2A left Shift
    {0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},  // 2B \ |
    {0x2C7A, 0x2C5A, 0x2C1A, 0x2C00},  // 2C z
    {0x2D78, 0x2D58, 0x2D18, 0x2D00},  // 2D x
    {0x2E63, 0x2E43, 0x2E03, 0x2E00},  // 2E c
    {0x2F76, 0x2F56, 0x2F16, 0x2F00},  // 2F v
    {0x3062, 0x3042, 0x3002, 0x3000},  // 30 b
    {0x316E, 0x314E, 0x310E, 0x3100},  // 31 n
    {0x326D, 0x324D, 0x320D, 0x3200},  // 32 m
    {0x332C, 0x333C, 0, 0x3300},       // 33 , <
    {0x342E, 0x343E, 0, 0x3400},       // 34 . >
    {0x352F, 0x353F, 0, 0x3500},       // 35 / ?
    {0, 0, 0, 0},                      // 36 right Shift
    {0x372A, 0x372A, 0x9600, 0x3700},  // 37 keypad *
    {0, 0, 0, 0},                      // 38 Alt
    {0x3920, 0x3920, 0x3920, 0x3920},  // 39 Space
    {0, 0, 0, 0},                      // 3A Caps Lock
    {0x3B00, 0x5400, 0x5E00, 0x6800},  // 3B F1
    {0x3C00, 0x5500, 0x5F00, 0x6900},  // 3C F2
    {0x3D00, 0x5600, 0x6000, 0x6A00},  // 3D F3
    {0x3E00, 0x5700, 0x6100, 0x6B00},  // 3E F4
    {0x3F00, 0x5800, 0x6200, 0x6C00},  // 3F F5
    {0x4000, 0x5900, 0x6300, 0x6D00},  // 40 F6
    {0x4100, 0x5A00, 0x6400, 0x6E00},  // 41 F7
    {0x4200, 0x5B00, 0x6500, 0x6F00},  // 42 F8
    {0x4300, 0x5C00, 0x6600, 0x7000},  // 43 F9
    {0x4400, 0x5D00, 0x6700, 0x7100},  // 44 F10
    {0, 0, 0, 0},                      // 45 Num Lock
    {0, 0, 0, 0},                      // 46 Scroll Lock
    {0x4700, 0x4737, 0x7700, 0},       // 47 keypad 7 Home
    {0x4800, 0x4838, 0x8D00, 0},       // 48 keypad 8 Up
    {0x4900, 0x4939, 0x8400, 0},       // 49 keypad 9 PgUp
    {0x4A2D, 0x4A2D, 0x8E00, 0x4A00},  // 4A keypad -
    {0x4B00, 0x4B34, 0x7300, 0},       // 4B keypad 4 Left
    {0x4C00, 0x4C35, 0x8F00, 0},       // 4C keypad 5
    {0x4D00, 0x4D36, 0x7400, 0},       // 4D keypad 6 Right
    {0x4E2B, 0x4E2B, 0x9000, 0x4E00},  // 4E keypad +
    {0x4F00, 0x4F31, 0x7500, 0},       // 4F keypad 1 End
    {0x5000, 0x5032, 0x9100, 0},       // 50 keypad 2 Down
    {0x5100, 0x5133, 0x7600, 0},       // 51 keypad 3 PgDn
    {0x5200, 0x5230, 0x9200, 0},       // 52 keypad 0 Ins
    {0x5300, 0x532E, 0x9300, 0},       // 53 keypad . Del
    {0, 0, 0, 0},                      // 54 SysRq
    {0, 0, 0, 0},                      // 55
    {0x565C, 0x567C, 0, 0},            // 56 the 102nd key, \ |
    {0x8500, 0x8700, 0x8900, 0x8B00},  // 57 F11
    {0x8600, 0x8800, 0x8A00, 0x8C00},  // 58 F12
};

// The grey keys (sent after an E0 prefix) that store a word; the cursor block's words
// carry E0h where the keypad's twins carry 00h.
struct GreyKeyWords {
  uint8_t Code;
  KeyWords Words;
};
constexpr GreyKeyWords kGreyKeyWords[] = {
    {0x1C, {0xE00D, 0xE00D, 0xE00A, 0xA600}},  // keypad Enter
    {0x35, {0xE02F, 0xE02F, 0x9500, 0xA400}},  // keypad /
    {0x47, {0x47E0, 0x47E0, 0x77E0, 0x9700}},  // Home
    {0x48, {0x48E0, 0x48E0, 0x8DE0, 0x9800}},  // Up
    {0x49, {0x49E0, 0x49E0, 0x84E0, 0x9900}},  // PgUp
    {0x4B, {0x4BE0, 0x4BE0, 0x73E0, 0x9B00}},  // Left
    {0x4D, {0x4DE0, 0x4DE0, 0x74E0, 0x9D00}},  // Right
    {0x4F, {0x4FE0, 0x4FE0, 0x75E0, 0x9F00}},  // End
    {0x50, {0x50E0, 0x50E0, 0x91E0, 0xA000}},  // Down
    {0x51, {0x51E0, 0x51E0, 0x76E0, 0xA100}},  // PgDn
    {0x52, {0x52E0, 0x52E0, 0x92E0, 0xA200}},  // Ins
    {0x53, {0x53E0, 0x53E0, 0x93E0, 0xA300}},  // Del
};

bool IsLetter(uint16_t word) {
  const uint8_t c = uint8_t(word) | 0x20;
  return c >= 'a' && c <= 'z';
}

// The word a key stores with these shift flags, or nothing.
uint16_t KeyWord(uint8_t code, bool e0, uint8_t flags) {
  const KeyWords* words = nullptr;
  if (e0) {
    for (const GreyKeyWords& g : kGreyKeyWords)
      if (g.Code == code) words = &g.Words;
  } else if (code < sizeof kKeyWords / sizeof kKeyWords[0]) {
    words = &kKeyWords[code];
  }
  if (!words) return 0;
  if (flags & kAlt) return words->Alt;
  if (flags & kCtrl) return words->Ctrl;
  const bool shift = flags & (kLeftShift | kRightShift);
  if (!e0 && code >= 0x47 && code <= 0x53 && code != 0x4A && code != 0x4E)
    return bool(flags & kNumLock) != shift ? words->Shift : words->Plain;
  // Caps Lock turns letters only, and Shift turns them back.
  if (IsLetter(words->Plain) && (flags & kCapsLock)) return shift ? words->Plain : words->Shift;
  return shift ? words->Shift : words->Plain;
}

// Alt held with a keypad digit: the digit's value, which builds a character code.
int AltKeypadDigit(uint8_t code) {
  constexpr int8_t kDigits[] = {7, 8, 9, -1, 4, 5, 6, -1, 1, 2, 3, 0};
  return code >= 0x47 && code <= 0x52 ? kDigits[code - 0x47] : -1;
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
    case 0x54:  // SysRq, Alt with Print Screen
      setBit(flags2, kSysReqDown, !release);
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
      // After E0 it is the Pause key's Break, which the keyboard sends while Ctrl is held
      // (E0 46 E0 C6): Ctrl+Break, below. Without E0 it is Scroll Lock, Ctrl or not.
      if (e0) {
        handled = release || !(flags & kCtrl);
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

void KeyboardBios::PutKey(uint16_t word) {
  uint16_t head = cpu_.ReadWord(bda::kKeyHead), tail = cpu_.ReadWord(bda::kKeyTail);
  uint16_t next = uint16_t(tail + 2);
  if (next >= cpu_.ReadWord(bda::kKeyBufferEnd)) next = cpu_.ReadWord(bda::kKeyBufferStart);
  if (next == head) {
    cpu_.Event("key buffer full");  // the BIOS beeps and drops the key
    return;
  }
  cpu_.WriteWord(bda::kBase + tail, word);
  cpu_.WriteWord(bda::kKeyTail, next);
}

// End of interrupt: the controller may present its next byte.
void KeyboardBios::EndOfInterrupt() { host_.EndOfInterrupt(); }

// The BIOS pauses inside its keyboard handler: interrupts on, until a key press clears
// the paused bit. The ROM's loop tests the bit with DS = 0040h; the caller's DS waits on
// the stack until the loop's exit (LeavePause).
void KeyboardBios::Pause() {
  const uint8_t flags2 = cpu_.ReadByte(bda::kShiftFlags2);
  cpu_.WriteByte(bda::kShiftFlags2, uint8_t(flags2 | kPaused));
  cpu_.Event("pause");
  EndOfInterrupt();
  if (flags2 & kPaused) return;  // already waiting in an outer call
  CpuRegs r = cpu_.ReadRegs();
  cpu_.Push16(r.Ds);
  r = cpu_.ReadRegs();
  r.Ds = bda::kSegment;
  cpu_.WriteRegs(r);
  cpu_.ReturnVia(kBiosSegment, kPauseLoop, uint16_t(r.Eflags & ~kTf));
}

void KeyboardBios::LeavePause() {
  const uint16_t ds = cpu_.Pop16();
  CpuRegs r = cpu_.ReadRegs();
  r.Ds = ds;
  cpu_.WriteRegs(r);
}

// Ctrl+Break (Ctrl+Pause on the enhanced keyboard): the buffer is emptied, a zero word stored, the
// break flag set, and int 1Bh called; its IRET lands on the keyboard handler's own IRET.
void KeyboardBios::CtrlBreak() {
  cpu_.WriteWord(bda::kKeyTail, cpu_.ReadWord(bda::kKeyHead));
  PutKey(0x0000);
  cpu_.WriteByte(bda::kBreakFlag, 0x80);
  EndOfInterrupt();
  cpu_.Event("ctrl-break");
  const uint32_t eflags = cpu_.ReadRegs().Eflags;
  cpu_.Push16(uint16_t(eflags));
  cpu_.Push16(kBiosSegment);
  cpu_.Push16(uint16_t(StubOffset(0x09) + 1));
  cpu_.ReturnViaVector(0x1B, uint16_t(eflags & ~(kIf | kTf)));
}

// The Pause key's sequence and the E0 prefix: bytes that carry no key of their own.
// True when b was one of them and the interrupt has ended.
bool KeyboardBios::PrefixByte(uint8_t b, uint8_t flags3) {
  if (pauseStep_ > 0) {
    // The rest of the Pause key's sequence (1D 45 E1 9D C5) carries no key; the make
    // codes pause.
    ++pauseStep_;
    if (b == 0x45) {
      Pause();
      return true;
    }
    if (pauseStep_ >= 6 || b == 0xC5) pauseStep_ = 0;
    EndOfInterrupt();
    return true;
  }
  if (b == 0xE1) {
    pauseStep_ = 1;
    EndOfInterrupt();
    return true;
  }
  if (b == 0xE0) {
    e0_ = true;
    cpu_.WriteByte(bda::kKeyFlags3, uint8_t(flags3 | kLastE0));
    EndOfInterrupt();
    return true;
  }
  return false;
}

// A vector still at the ROM's own stub: nothing but this BIOS would answer a call.
bool KeyboardBios::VectorIsTheRoms(uint8_t vector) const {
  return cpu_.ReadWord(vector * 4u) == StubOffset(vector) &&
         cpu_.ReadWord(vector * 4u + 2) == kBiosSegment;
}

// Calls int 15h with function ax and these flags; its return lands on the ROM's code at
// resume, with the interrupted program's AX on the stack beneath.
void KeyboardBios::CallSystemServices(uint16_t ax, uint16_t flags, uint16_t resume) {
  cpu_.Push16(cpu_.ReadRegs().Ax());
  cpu_.ReturnVia(kBiosSegment, resume, flags);
  CpuRegs r = cpu_.ReadRegs();  // SP as the pushes left it
  r.SetAx(ax);
  cpu_.WriteRegs(r);
  cpu_.ReturnViaVector(0x15, flags);
}

// One byte from the controller per interrupt. The enhanced keyboard's BIOS first offers
// it to int 15h AH=4Fh with CF set: a handler there may change AL, or clear CF to have
// the byte ignored. The ROM's own int 15h gives it back unchanged, so while the vector
// is the ROM's the byte goes straight on.
void KeyboardBios::Interrupt() {
  const uint8_t b = host_.ReadKeyboardData();
  bytes_.push_back(b);
  if (VectorIsTheRoms(0x15)) {
    Process(b);
    return;
  }
  const uint16_t flags = uint16_t(cpu_.ReadRegs().Eflags & ~(kIf | kTf));
  CallSystemServices(uint16_t(0x4F00 | b), uint16_t(flags | kCf), kKeyInterceptReturn);
}

void KeyboardBios::InterceptReturned() {
  const CpuRegs answer = cpu_.ReadRegs();
  const uint16_t ax = cpu_.Pop16();
  CpuRegs r = cpu_.ReadRegs();  // SP as the pop left it
  r.SetAx(ax);
  cpu_.WriteRegs(r);
  const uint8_t b = answer.Al();
  const bool keep = answer.Eflags & kCf;
  if (keep)
    Process(b);
  else
    EndOfInterrupt();
}

// SysRq going down or up: int 15h AH=85h (AL 0 down, 1 up), with the keyboard's
// interrupt ended and interrupts on, as a multitasker's hook expects it. The ROM's own
// int 15h has nothing to do for it.
void KeyboardBios::SysReq(bool release) {
  EndOfInterrupt();
  if (VectorIsTheRoms(0x15)) return;
  const uint16_t flags = uint16_t((cpu_.ReadRegs().Eflags | kIf) & ~kTf);
  CallSystemServices(release ? 0x8501 : 0x8500, flags, kSysReqReturn);
}

void KeyboardBios::SysReqReturned() {
  const uint16_t ax = cpu_.Pop16();
  CpuRegs r = cpu_.ReadRegs();  // SP as the pop left it
  r.SetAx(ax);
  cpu_.WriteRegs(r);
}

void KeyboardBios::Process(uint8_t b) {
  uint8_t flags = cpu_.ReadByte(bda::kShiftFlags), flags2 = cpu_.ReadByte(bda::kShiftFlags2);
  uint8_t flags3 = cpu_.ReadByte(bda::kKeyFlags3);
  bool e0 = e0_;
  e0_ = false;
  if (PrefixByte(b, flags3)) return;
  cpu_.WriteByte(bda::kKeyFlags3, uint8_t(flags3 & ~kLastE0));

  bool release = b & 0x80;
  uint8_t code = b & 0x7F;
  // The keyboard's fake shifts around grey keys carry no key of their own.
  if (e0 && (code == 0x2A || code == 0x36)) {
    EndOfInterrupt();
    return;
  }
  // A key press ends a pause; the key itself goes nowhere.
  if (!release && (flags2 & kPaused) && code != 0x1D && code != 0x45) {
    cpu_.WriteByte(bda::kShiftFlags2, uint8_t(flags2 & ~kPaused));
    EndOfInterrupt();
    return;
  }

  ShiftState state{flags, flags2, flags3};
  const ShiftKey kind = UpdateShiftState(code, release, e0, state);
  flags = state.Flags;
  cpu_.WriteByte(bda::kShiftFlags, state.Flags);
  cpu_.WriteByte(bda::kShiftFlags2, state.Flags2);
  cpu_.WriteByte(bda::kKeyFlags3, state.Flags3);
  if (code == 0x54 && bool(flags2 & kSysReqDown) == release) {
    SysReq(release);  // a held SysRq's repeats say nothing more
    return;
  }
  if (kind == ShiftKey::CtrlNumLock) {
    Pause();  // Ctrl+Num Lock is the Pause of the old keyboards
    return;
  }
  if (code == 0x38 && release && !(state.Flags & kAlt)) {
    const uint8_t sum = cpu_.ReadByte(bda::kAltKeypad);
    cpu_.WriteByte(bda::kAltKeypad, 0);
    if (sum) PutKey(sum);
  }
  if (kind == ShiftKey::Handled || release) {
    EndOfInterrupt();
    return;
  }

  if (code == 0x53 && (flags & kCtrl) && (flags & kAlt)) {
    EndOfInterrupt();
    cpu_.Event("reboot");
    host_.Reboot("Ctrl+Alt+Del reached the BIOS: the PC reboots");
    return;
  }
  if (code == 0x46 && e0) {
    CtrlBreak();
    return;
  }
  if (e0 && code == 0x37) {  // Print Screen; with Ctrl it is a key of its own
    if (flags & kCtrl) {
      PutKey(0x7200);
      EndOfInterrupt();
    } else {
      CallPrintScreen();
    }
    return;
  }
  if (!e0 && (flags & kAlt) && !(flags & kCtrl) && AltKeypadDigit(code) >= 0) {
    // Alt and keypad digits: the code they spell is stored when Alt goes up.
    const uint8_t sum = cpu_.ReadByte(bda::kAltKeypad);
    cpu_.WriteByte(bda::kAltKeypad, uint8_t(sum * 10 + AltKeypadDigit(code)));
    EndOfInterrupt();
    return;
  }

  if (const uint16_t word = KeyWord(code, e0, flags)) PutKey(word);
  EndOfInterrupt();
}

}  // namespace pcsim

namespace pcsim {

namespace {

// How functions 00h and 01h, written for the 84-key keyboard, see a word from the
// buffer: keys that keyboard lacks are dropped, the grey keys read as their white twins.
std::optional<uint16_t> AsOldKeyboardKey(uint16_t word) {
  const uint8_t scan = uint8_t(word >> 8), ascii = uint8_t(word);
  if (scan == 0xE0) return uint16_t((ascii == '\r' || ascii == '\n' ? 0x1C : 0x35) << 8 | ascii);
  if (scan > 0x84) return std::nullopt;
  if (ascii == 0xF0 && scan != 0) return std::nullopt;
  if (ascii == 0xE0 && scan != 0) return uint16_t(word & 0xFF00);
  return word;
}

// Functions 10h and 11h give every key; only the Alt keys' F0h marker reads as 0.
uint16_t AsEnhancedKey(uint16_t word) {
  if (uint8_t(word) == 0xF0 && (word >> 8) != 0) return uint16_t(word & 0xFF00);
  return word;
}

}  // namespace

std::optional<uint16_t> KeyboardBios::NextKey(bool enhanced, bool take) {
  for (;;) {
    const uint16_t head = cpu_.ReadWord(bda::kKeyHead);
    if (head == cpu_.ReadWord(bda::kKeyTail)) return std::nullopt;
    uint16_t next = uint16_t(head + 2);
    if (next >= cpu_.ReadWord(bda::kKeyBufferEnd)) next = cpu_.ReadWord(bda::kKeyBufferStart);
    const uint16_t word = cpu_.ReadWord(bda::kBase + head);
    const std::optional<uint16_t> key =
        enhanced ? std::optional<uint16_t>(AsEnhancedKey(word)) : AsOldKeyboardKey(word);
    if (key && !take) return key;
    cpu_.WriteWord(bda::kKeyHead, next);
    if (key) return key;
  }
}

bool KeyboardBios::Service(const CpuRegs& in) {
  CpuRegs r = in;
  const uint8_t function = r.Ah();
  const bool enhanced = function & 0x10;
  switch (function) {
    case 0x00:
    case 0x10: {  // wait for a key and take it: AH scan code, AL character
      const std::optional<uint16_t> key = NextKey(enhanced, true);
      if (!key) {
        // Interrupts on until a key comes; the ROM then calls this function again.
        cpu_.ReturnVia(kBiosSegment, kKeyWaitLoop, uint16_t(r.Eflags | kIf));
        return true;
      }
      r.SetAx(*key);
      cpu_.WriteRegs(r);
      return true;
    }
    case 0x01:
    case 0x11: {  // is a key waiting: ZF clear and AX the key, which stays in the buffer
      const std::optional<uint16_t> key = NextKey(enhanced, false);
      if (key) r.SetAx(*key);
      cpu_.WriteRegs(r);
      cpu_.SetStackedFlag(kZf, !key);
      return true;
    }
    case 0x02:  // AL: the shift flags
      r.SetAl(cpu_.ReadByte(bda::kShiftFlags));
      cpu_.WriteRegs(r);
      return true;
    case 0x12: {  // AL: the shift flags; AH: which shift and lock keys are held
      const uint8_t flags2 = cpu_.ReadByte(bda::kShiftFlags2);
      const uint8_t flags3 = cpu_.ReadByte(bda::kKeyFlags3);
      uint8_t held = flags2 & (kLeftCtrlDown | kLeftAltDown);
      if (flags3 & kRightCtrlDown) held |= 0x04;
      if (flags3 & kRightAltDown) held |= 0x08;
      held |= flags2 & (kScrollDown | kNumDown | kCapsDown);
      if (flags2 & kSysReqDown) held |= 0x80;
      r.SetAx(uint16_t(held << 8 | cpu_.ReadByte(bda::kShiftFlags)));
      cpu_.WriteRegs(r);
      return true;
    }
    default:
      return false;
  }
}

// Print Screen: int 5, whose handler may be the program's. It runs with the keyboard's
// interrupt ended, and its IRET lands on the keyboard handler's own IRET.
void KeyboardBios::CallPrintScreen() {
  EndOfInterrupt();
  const uint32_t eflags = cpu_.ReadRegs().Eflags;
  cpu_.Push16(uint16_t(eflags));
  cpu_.Push16(kBiosSegment);
  cpu_.Push16(uint16_t(StubOffset(0x09) + 1));
  cpu_.ReturnViaVector(0x05, uint16_t(eflags & ~(kIf | kTf)));
}

void KeyboardBios::PrintScreen() {
  // 0050:0000 is the print-screen status: FFh, the last one failed.
  cpu_.WriteByte(bda::kPrintScreenStatus, 0xFF);
  cpu_.Event("print screen");
}

// int 15h's keyboard functions.
bool KeyboardBios::SystemService(const CpuRegs& in) {
  CpuRegs r = in;
  switch (r.Ah()) {
    case 0x4F:  // the keyboard intercept: the scan code in AL goes on, CF set
      cpu_.SetStackedFlag(kCf, true);
      return true;
    case 0x85:  // SysRq: no multitasker to tell; AH 0, CF clear
      r.SetAx(r.Al());
      cpu_.WriteRegs(r);
      cpu_.SetStackedFlag(kCf, false);
      return true;
    default:
      return false;
  }
}

}  // namespace pcsim
