// Keys by name, the scan code set 1 bytes they send, and key scripts: steps timed in
// display frames.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pcsim {

struct KeyInfo {
  uint8_t Code = 0;       // make code, below 0x80
  bool Extended = false;  // sent with the 0xE0 prefix (the separate arrows, Del...)
  bool IsPause = false;   // the Pause key's fixed six-byte sequence, no release
  bool operator==(const KeyInfo&) const = default;
};

std::optional<KeyInfo> FindKey(const std::string& name);

// numLockWrap: the keyboard's Num Lock fake shifts around a grey arrow or block key
// (0xE0 0x2A before the make, 0xE0 0xAA after the break).
std::vector<uint8_t> MakeBytes(const KeyInfo& key, bool numLockWrap);
std::vector<uint8_t> BreakBytes(const KeyInfo& key, bool numLockWrap);
std::vector<uint8_t> RepeatBytes(const KeyInfo& key);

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
// "hold KEY N", "byte 0xNN", "numwrap on|off". Returns false with a one-line message.
bool ParseKeyScript(const std::string& text, std::vector<ScriptStep>& steps, std::string& error);

}  // namespace pcsim
