#include "key_script.h"

#include "text_fields.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>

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
    plain("minus", 0x0C); plain("equals", 0x0D); plain("backspace", 0x0E); plain("tab", 0x0F);
    const char* row1 = "qwertyuiop";
    for (int i = 0; i < 10; ++i) plain(std::string(1, row1[i]), uint8_t(0x10 + i));
    plain("enter", 0x1C); plain("lctrl", 0x1D);
    const char* row2 = "asdfghjkl";
    for (int i = 0; i < 9; ++i) plain(std::string(1, row2[i]), uint8_t(0x1E + i));
    plain("lshift", 0x2A);
    const char* row3 = "zxcvbnm";
    for (int i = 0; i < 7; ++i) plain(std::string(1, row3[i]), uint8_t(0x2C + i));
    plain("rshift", 0x36); plain("lalt", 0x38); plain("space", 0x39); plain("capslock", 0x3A);
    for (int i = 0; i < 10; ++i) plain("f" + std::to_string(i + 1), uint8_t(0x3B + i));
    plain("f11", 0x57); plain("f12", 0x58);
    plain("numlock", 0x45); plain("scrolllock", 0x46);
    plain("kp7", 0x47); plain("kp8", 0x48); plain("kp9", 0x49); plain("kpminus", 0x4A);
    plain("kp4", 0x4B); plain("kp5", 0x4C); plain("kp6", 0x4D); plain("kpplus", 0x4E);
    plain("kp1", 0x4F); plain("kp2", 0x50); plain("kp3", 0x51); plain("kp0", 0x52);
    plain("kpdot", 0x53);
    grey("up", 0x48); grey("down", 0x50); grey("left", 0x4B); grey("right", 0x4D);
    grey("home", 0x47); grey("end", 0x4F); grey("pgup", 0x49); grey("pgdn", 0x51);
    grey("ins", 0x52); grey("del", 0x53); grey("rctrl", 0x1D); grey("ralt", 0x38);
    t["pause"] = KeyInfo{0x45, false, true};
    return t;
  }();
  return table;
}

// Keys that get the Num Lock fake shift: the grey cursor and block keys.
bool GetsNumLockWrap(const KeyInfo& k) {
  return k.Extended && k.Code >= 0x47 && k.Code <= 0x53;
}

}  // namespace

std::optional<KeyInfo> FindKey(const std::string& name) {
  std::string lower;
  for (char c : name) lower += char(std::tolower(static_cast<unsigned char>(c)));
  auto it = KeyTable().find(lower);
  if (it == KeyTable().end()) return std::nullopt;
  return it->second;
}

std::vector<uint8_t> MakeBytes(const KeyInfo& key, bool numLockWrap) {
  if (key.IsPause) return {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
  std::vector<uint8_t> out;
  if (numLockWrap && GetsNumLockWrap(key)) out = {0xE0, 0x2A};
  if (key.Extended) out.push_back(0xE0);
  out.push_back(key.Code);
  return out;
}

std::vector<uint8_t> BreakBytes(const KeyInfo& key, bool numLockWrap) {
  if (key.IsPause) return {};
  std::vector<uint8_t> out;
  if (key.Extended) out.push_back(0xE0);
  out.push_back(uint8_t(key.Code | 0x80));
  if (numLockWrap && GetsNumLockWrap(key)) {
    out.push_back(0xE0);
    out.push_back(0xAA);
  }
  return out;
}

std::vector<uint8_t> RepeatBytes(const KeyInfo& key) {
  if (key.IsPause) return {};
  if (key.Extended) return {0xE0, key.Code};
  return {key.Code};
}

bool ParseKeyScript(const std::string& text, std::vector<ScriptStep>& steps, std::string& error) {
  if (size_t nul = text.find('\0'); nul != std::string::npos) {
    error = "the key script holds a NUL byte (at byte " + std::to_string(nul) + "): it is not text";
    return false;
  }
  std::string normalised = text;
  for (char& c : normalised)
    if (c == ';') c = '\n';
  std::istringstream lines(normalised);
  std::string line;
  while (std::getline(lines, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string verb, a, b, extra;
    words >> verb >> a >> b >> extra;
    ScriptStep step;
    auto key = [&](const std::string& name) -> bool {
      std::optional<KeyInfo> k = FindKey(name);
      if (!k) {
        error = "unknown key '" + name + "' in key script step '" + line + "'";
        return false;
      }
      step.Key = *k;
      return true;
    };
    auto count = [&](const std::string& s) -> bool {
      if (!ParseUnsigned(s, step.Frames)) {
        error = "bad frame count '" + s + "' in key script step '" + line + "'";
        return false;
      }
      if (step.Frames > kMaxFrameCount) {
        error = "frame count " + s + " is out of range (at most " +
                std::to_string(kMaxFrameCount) + ") in key script step '" + line + "'";
        return false;
      }
      return true;
    };
    bool argsOk = true;
    if (verb == "wait") {
      step.Kind = StepKind::Wait;
      if (!count(a)) return false;
      argsOk = b.empty();
    } else if (verb == "press" || verb == "release" || verb == "tap") {
      step.Kind = verb == "press" ? StepKind::Press
                  : verb == "release" ? StepKind::Release : StepKind::Tap;
      if (!key(a)) return false;
      argsOk = b.empty();
    } else if (verb == "hold") {
      step.Kind = StepKind::Hold;
      if (!key(a) || !count(b)) return false;
      argsOk = extra.empty();
    } else if (verb == "byte") {
      step.Kind = StepKind::Byte;
      uint64_t v = 0;
      if (!ParseUnsigned(a, v) || v > 0xFF) {
        error = "bad byte '" + a + "' in key script step '" + line + "'";
        return false;
      }
      step.Byte = uint8_t(v);
      argsOk = b.empty();
    } else if (verb == "numwrap") {
      step.Kind = StepKind::NumLockWrap;
      if (a != "on" && a != "off") {
        error = "numwrap takes on or off in key script step '" + line + "'";
        return false;
      }
      step.Byte = a == "on";
      argsOk = b.empty();
    } else {
      error = "unknown key script step '" + line + "'";
      return false;
    }
    if (!argsOk) {
      error = "too many words in key script step '" + line + "'";
      return false;
    }
    steps.push_back(step);
  }
  return true;
}

}  // namespace pcsim
