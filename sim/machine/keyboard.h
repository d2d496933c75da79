// The keyboard itself: the keys held, its typematic repeat, and the key script that
// presses them, sending scan code set 1 bytes to the keyboard controller.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "key_script.h"
#include "vga.h"

namespace pcsim {

class Keyboard {
 public:
  using Sender = std::function<void(const std::vector<uint8_t>&)>;
  explicit Keyboard(Sender send) : send_(std::move(send)) {}

  // The script runs from frame firstFrame on.
  void SetScript(std::vector<ScriptStep> steps, uint64_t firstFrame);
  void SetNumLockWrap(bool on) { numLockWrap_ = on; }
  void Press(const KeyInfo& key, SimTime now);
  void Release(const KeyInfo& key);
  void SendBytes(const std::vector<uint8_t>& bytes) { send_(bytes); }

  // Typematic repeats due by now.
  void Tick(SimTime now) {
    if (typematicKey_ && now >= nextRepeat_) Repeat(now);
  }
  // The script's steps due at this frame start, up to the next wait.
  void OnFrame(uint64_t frame, SimTime now);

 private:
  void Repeat(SimTime now);

  Sender send_;
  bool numLockWrap_ = false;
  std::optional<KeyInfo> typematicKey_;
  SimTime nextRepeat_ = 0;

  std::vector<ScriptStep> script_;
  size_t scriptPos_ = 0;
  uint64_t scriptResume_ = 0;
  std::optional<KeyInfo> scriptHeld_;  // the key of a hold or tap, until it goes up
};

}  // namespace pcsim
