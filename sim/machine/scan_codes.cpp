#include "machine/scan_codes.h"

#include <cctype>
#include <map>

namespace pcsim {
namespace {

const std::map<std::string, KeyInfo>& KeyTable() {
  static const std::map<std::string, KeyInfo> table = [] {
    std::map<std::string, KeyInfo> t;
    auto plain = [&](const std::string& n, uint8_t c) { t[n] = KeyInfo{c, false, false}; };
    auto grey = [&](const std::string& n, uint8_t c) { t[n] = KeyInfo{c, true, false}; };
    plain("esc", 0x01);
    const char* digits = "1234567890";
    for (int i = 0; i < 10; ++i) plain(std::string(1, digits[i]), uint8_t(0x02 + i));
    plain("minus", 0x0C);
    plain("equals", 0x0D);
    plain("backspace", 0x0E);
    plain("tab", 0x0F);
    const char* row1 = "qwertyuiop";
    for (int i = 0; i < 10; ++i) plain(std::string(1, row1[i]), uint8_t(0x10 + i));
    plain("enter", 0x1C);
    plain("lctrl", 0x1D);
    const char* row2 = "asdfghjkl";
    for (int i = 0; i < 9; ++i) plain(std::string(1, row2[i]), uint8_t(0x1E + i));
    plain("lshift", 0x2A);
    const char* row3 = "zxcvbnm";
    for (int i = 0; i < 7; ++i) plain(std::string(1, row3[i]), uint8_t(0x2C + i));
    plain("rshift", 0x36);
    plain("lalt", 0x38);
    plain("space", 0x39);
    plain("capslock", 0x3A);
    for (int i = 0; i < 10; ++i) plain("f" + std::to_string(i + 1), uint8_t(0x3B + i));
    plain("f11", 0x57);
    plain("f12", 0x58);
    plain("numlock", 0x45);
    plain("scrolllock", 0x46);
    plain("kp7", 0x47);
    plain("kp8", 0x48);
    plain("kp9", 0x49);
    plain("kpminus", 0x4A);
    plain("kp4", 0x4B);
    plain("kp5", 0x4C);
    plain("kp6", 0x4D);
    plain("kpplus", 0x4E);
    plain("kp1", 0x4F);
    plain("kp2", 0x50);
    plain("kp3", 0x51);
    plain("kp0", 0x52);
    plain("kpdot", 0x53);
    // Punctuation of the main block, the keypad's other keys and the keys of later keyboards.
    plain("lbracket", 0x1A);
    plain("rbracket", 0x1B);
    plain("semicolon", 0x27);
    plain("apostrophe", 0x28);
    plain("grave", 0x29);
    plain("backslash", 0x2B);
    plain("comma", 0x33);
    plain("period", 0x34);
    plain("slash", 0x35);
    plain("kpmultiply", 0x37);
    plain("oem102", 0x56);
    grey("kpenter", 0x1C);
    grey("kpdivide", 0x35);
    grey("printscreen", 0x37);
    grey("lwin", 0x5B);
    grey("rwin", 0x5C);
    grey("menu", 0x5D);
    grey("up", 0x48);
    grey("down", 0x50);
    grey("left", 0x4B);
    grey("right", 0x4D);
    grey("home", 0x47);
    grey("end", 0x4F);
    grey("pgup", 0x49);
    grey("pgdn", 0x51);
    grey("ins", 0x52);
    grey("del", 0x53);
    grey("rctrl", 0x1D);
    grey("ralt", 0x38);
    t["pause"] = KeyInfo{0x45, false, true};
    return t;
  }();
  return table;
}

// Print Screen with Alt down: the SysRq key, a code of its own with no E0.
constexpr uint8_t kSysRq = 0x54;
bool IsSysRq(const KeyInfo& k, HeldShifts held) { return held.Alt && k.Extended && k.Code == 0x37; }

// Keys that get the Num Lock fake shift: the grey cursor and block keys.
bool GetsNumLockWrap(const KeyInfo& k) { return k.Extended && k.Code >= 0x47 && k.Code <= 0x53; }

}  // namespace

std::optional<KeyInfo> FindKey(const std::string& name) {
  std::string lower;
  for (char c : name) lower += char(std::tolower(static_cast<unsigned char>(c)));
  auto it = KeyTable().find(lower);
  if (it == KeyTable().end()) return std::nullopt;
  return it->second;
}

std::vector<uint8_t> MakeBytes(const KeyInfo& key, bool numLockWrap, HeldShifts held) {
  // With Ctrl down the Pause key is Break: Scroll Lock's code behind E0, make and break.
  if (key.IsPause && held.Ctrl) return {0xE0, 0x46, 0xE0, 0xC6};
  if (key.IsPause) return {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
  if (IsSysRq(key, held)) return {kSysRq};
  std::vector<uint8_t> out;
  if (numLockWrap && GetsNumLockWrap(key)) out = {0xE0, 0x2A};
  if (key.Extended) out.push_back(0xE0);
  out.push_back(key.Code);
  return out;
}

std::vector<uint8_t> BreakBytes(const KeyInfo& key, bool numLockWrap, HeldShifts held) {
  if (key.IsPause) return {};
  if (IsSysRq(key, held)) return {uint8_t(kSysRq | 0x80)};
  std::vector<uint8_t> out;
  if (key.Extended) out.push_back(0xE0);
  out.push_back(uint8_t(key.Code | 0x80));
  if (numLockWrap && GetsNumLockWrap(key)) {
    out.push_back(0xE0);
    out.push_back(0xAA);
  }
  return out;
}

std::vector<uint8_t> RepeatBytes(const KeyInfo& key, HeldShifts held) {
  if (key.IsPause) return {};
  if (IsSysRq(key, held)) return {kSysRq};
  if (key.Extended) return {0xE0, key.Code};
  return {key.Code};
}

}  // namespace pcsim
