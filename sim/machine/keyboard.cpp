#include "keyboard.h"

namespace pcsim {

namespace {
// Typematic defaults of an AT keyboard: 500 ms delay, 10.9 characters a second.
constexpr SimTime kRepeatDelayNs = 500'000'000;
constexpr SimTime kRepeatPeriodNs = 91'743'119;
// A tap holds the key about as long as a quick finger does.
constexpr uint64_t kTapFrames = 4;
}  // namespace

void Keyboard::SetScript(std::vector<ScriptStep> steps, uint64_t firstFrame) {
  script_ = std::move(steps);
  scriptPos_ = 0;
  scriptResume_ = firstFrame;
}

void Keyboard::Press(const KeyInfo& key, SimTime now) {
  send_(MakeBytes(key, numLockWrap_));
  if (key.IsPause) return;  // the Pause key has no repeat and no release
  typematicKey_ = key;
  nextRepeat_ = now + kRepeatDelayNs;
}

void Keyboard::Release(const KeyInfo& key) {
  if (key.IsPause) return;
  if (typematicKey_ && *typematicKey_ == key) typematicKey_.reset();
  send_(BreakBytes(key, numLockWrap_));
}

void Keyboard::Repeat(SimTime now) {
  while (typematicKey_ && now >= nextRepeat_) {
    send_(RepeatBytes(*typematicKey_));
    nextRepeat_ += kRepeatPeriodNs;
  }
}

void Keyboard::OnFrame(uint64_t frame, SimTime now) {
  while (scriptPos_ < script_.size() && frame >= scriptResume_) {
    const ScriptStep& s = script_[scriptPos_];
    if (scriptHeld_) {
      // The second half of a hold or tap: the key goes up, then the script goes on.
      Release(*scriptHeld_);
      scriptHeld_.reset();
      ++scriptPos_;
      continue;
    }
    switch (s.Kind) {
      case StepKind::Wait:
        scriptResume_ = frame + s.Frames;
        ++scriptPos_;
        break;
      case StepKind::Press:
        Press(s.Key, now);
        ++scriptPos_;
        break;
      case StepKind::Release:
        Release(s.Key);
        ++scriptPos_;
        break;
      case StepKind::Tap:
      case StepKind::Hold:
        Press(s.Key, now);
        if (s.Key.IsPause) {
          ++scriptPos_;
          break;
        }
        scriptHeld_ = s.Key;
        scriptResume_ = frame + (s.Kind == StepKind::Tap ? kTapFrames : s.Frames);
        break;
      case StepKind::Byte:
        send_({s.Byte});
        ++scriptPos_;
        break;
      case StepKind::NumLockWrap:
        numLockWrap_ = s.Byte != 0;
        ++scriptPos_;
        break;
    }
  }
}

}  // namespace pcsim
