// The keyboard's keys by name and the scan code set 1 bytes they send: the one table that
// key scripts and the window's host keys both look keys up in.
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

// A key by its name ("esc", "a", "f1", "kp7", "up", "pause"...), any case.
std::optional<KeyInfo> FindKey(const std::string& name);

// The shift keys the keyboard itself looks at: with a Ctrl key down the Pause key is
// Break, with an Alt key down Print Screen is SysRq.
struct HeldShifts {
  bool Ctrl = false, Alt = false;
};

// numLockWrap: the keyboard's Num Lock fake shifts around a grey arrow or block key
// (0xE0 0x2A before the make, 0xE0 0xAA after the break).
std::vector<uint8_t> MakeBytes(const KeyInfo& key, bool numLockWrap, HeldShifts held = {});
std::vector<uint8_t> BreakBytes(const KeyInfo& key, bool numLockWrap, HeldShifts held = {});
std::vector<uint8_t> RepeatBytes(const KeyInfo& key, HeldShifts held = {});

}  // namespace pcsim
