// Key scripts: key presses and releases timed in display frames.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine/scan_codes.h"

namespace pcsim {

// The longest wait, hold or run a script or command line may ask for: about 160 days of
// frames, far beyond any run, and small enough that frame arithmetic never wraps.
constexpr uint64_t kMaxFrameCount = 1'000'000'000;

enum class StepKind { Wait, Press, Release, Tap, Hold, Byte, NumLockWrap };

struct ScriptStep {
  StepKind Kind = StepKind::Wait;
  KeyInfo Key;
  uint64_t Frames = 0;  // wait, hold
  uint8_t Byte = 0;     // byte; for NumLockWrap 1 = on, 0 = off
};

// Steps separated by ';' or newlines: "wait N", "press KEY", "release KEY", "tap KEY",
// "hold KEY N", "byte 0xNN", "numwrap on|off"; '#' to the end of a line is a comment.
// Returns false with a one-line message.
bool ParseKeyScript(const std::string& text, std::vector<ScriptStep>& steps, std::string& error);

}  // namespace pcsim
