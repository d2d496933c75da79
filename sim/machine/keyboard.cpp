#include "machine/keyboard.h"

namespace pcsim {

namespace {
// Typematic defaults of an AT keyboard: 500 ms delay, 10.9 characters a second.
constexpr SimTime kRepeatDelayNs = 500'000'000;
constexpr SimTime kRepeatPeriodNs = 91'743'119;

// Which Ctrl or Alt key a key is, as a bit of Keyboard::shiftsDown_; 0 for any other key.
constexpr uint8_t kCtrlBits = 0x03, kAltBits = 0x0C;
uint8_t ShiftBit(const KeyInfo& key) {
  if (key.IsPause) return 0;
  if (key.Code == 0x1D) return key.Extended ? 0x02 : 0x01;
  if (key.Code == 0x38) return key.Extended ? 0x08 : 0x04;
  return 0;
}
}  // namespace

HeldShifts Keyboard::Held() const {
  return {bool(shiftsDown_ & kCtrlBits), bool(shiftsDown_ & kAltBits)};
}

void Keyboard::Press(const KeyInfo& key, SimTime now) {
  shiftsDown_ |= ShiftBit(key);
  send_(MakeBytes(key, numLockWrap_, Held()));
  if (key.IsPause) return;  // the Pause key has no repeat and no release
  typematicKey_ = key;
  nextRepeat_ = now + kRepeatDelayNs;
}

void Keyboard::Release(const KeyInfo& key) {
  if (key.IsPause) return;
  shiftsDown_ &= uint8_t(~ShiftBit(key));
  if (typematicKey_ && *typematicKey_ == key) typematicKey_.reset();
  send_(BreakBytes(key, numLockWrap_, Held()));
}

void Keyboard::Repeat(SimTime now) {
  while (typematicKey_ && now >= nextRepeat_) {
    send_(RepeatBytes(*typematicKey_, Held()));
    nextRepeat_ += kRepeatPeriodNs;
  }
}

}  // namespace pcsim
