#include "machine/keyboard.h"

namespace pcsim {

namespace {
// Typematic defaults of an AT keyboard: 500 ms delay, 10.9 characters a second.
constexpr SimTime kRepeatDelayNs = 500'000'000;
constexpr SimTime kRepeatPeriodNs = 91'743'119;

// Which Ctrl key a key is, as a bit of Keyboard::ctrlDown_; 0 for any other key.
uint8_t CtrlBit(const KeyInfo& key) {
  if (key.Code != 0x1D || key.IsPause) return 0;
  return key.Extended ? 2 : 1;
}
}  // namespace

void Keyboard::Press(const KeyInfo& key, SimTime now) {
  ctrlDown_ |= CtrlBit(key);
  send_(MakeBytes(key, numLockWrap_, ctrlDown_ != 0));
  if (key.IsPause) return;  // the Pause key has no repeat and no release
  typematicKey_ = key;
  nextRepeat_ = now + kRepeatDelayNs;
}

void Keyboard::Release(const KeyInfo& key) {
  if (key.IsPause) return;
  ctrlDown_ &= uint8_t(~CtrlBit(key));
  if (typematicKey_ && *typematicKey_ == key) typematicKey_.reset();
  send_(BreakBytes(key, numLockWrap_));
}

void Keyboard::Repeat(SimTime now) {
  while (typematicKey_ && now >= nextRepeat_) {
    send_(RepeatBytes(*typematicKey_));
    nextRepeat_ += kRepeatPeriodNs;
  }
}

}  // namespace pcsim
