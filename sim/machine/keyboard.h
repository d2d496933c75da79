// The keyboard itself: the Ctrl and Alt keys held and its typematic repeat, sending scan code set 1
// bytes to the keyboard controller. Whoever presses the keys (a key script, the window's
// host keys) does so through Press and Release.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/sim_time.h"
#include "machine/scan_codes.h"

namespace pcsim {

class Keyboard {
 public:
  using Sender = std::function<void(const std::vector<uint8_t>&)>;
  explicit Keyboard(Sender send) : send_(std::move(send)) {}

  // The keyboard's Num Lock fake shifts around the grey keys (see MakeBytes).
  void SetNumLockWrap(bool on) { numLockWrap_ = on; }
  void Press(const KeyInfo& key, SimTime now);
  void Release(const KeyInfo& key);
  void SendBytes(const std::vector<uint8_t>& bytes) { send_(bytes); }

  // Typematic repeats due by now.
  void Tick(SimTime now) {
    if (typematicKey_ && now >= nextRepeat_) Repeat(now);
  }

 private:
  void Repeat(SimTime now);
  HeldShifts Held() const;

  Sender send_;
  bool numLockWrap_ = false;
  uint8_t shiftsDown_ = 0;  // held: bit 0 left Ctrl, 1 right Ctrl, 2 left Alt, 3 right Alt
  std::optional<KeyInfo> typematicKey_;
  SimTime nextRepeat_ = 0;
};

}  // namespace pcsim
