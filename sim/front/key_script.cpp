#include "front/key_script.h"

#include "base/text_fields.h"

#include <sstream>

namespace pcsim {

bool ParseKeyScript(const std::string& text, std::vector<ScriptStep>& steps, std::string& error) {
  if (size_t nul = text.find('\0'); nul != std::string::npos) {
    error = "the key script holds a NUL byte (at byte " + std::to_string(nul) + "): it is not text";
    return false;
  }
  // A '#' starts a comment that runs to the end of its line, semicolons and all.
  std::string normalised;
  bool inComment = false;
  for (char c : text) {
    if (c == '\n') inComment = false;
    if (c == '#') inComment = true;
    if (!inComment) normalised += c == ';' ? '\n' : c;
  }
  std::istringstream lines(normalised);
  std::string line;
  while (std::getline(lines, line)) {
    line = Trim(line);
    if (line.empty()) continue;
    std::istringstream words(line);
    std::string verb, a, b, extra;
    words >> verb >> a >> b >> extra;
    ScriptStep step;
    auto key = [&](const std::string& name) -> bool {
      std::optional<KeyInfo> k = FindKey(name);
      if (!k) {
        error = "unknown key '" + Shown(name) + "' in key script step '" + Shown(line) + "'";
        return false;
      }
      step.Key = *k;
      return true;
    };
    auto count = [&](const std::string& s) -> bool {
      if (!ParseUnsigned(s, step.Frames)) {
        error = "bad frame count '" + Shown(s) + "' in key script step '" + Shown(line) + "'";
        return false;
      }
      if (step.Frames > kMaxFrameCount) {
        error = "frame count " + Shown(s) + " is out of range (at most " +
                std::to_string(kMaxFrameCount) + ") in key script step '" + Shown(line) + "'";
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
      step.Kind = verb == "press"     ? StepKind::Press
                  : verb == "release" ? StepKind::Release
                                      : StepKind::Tap;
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
        error = "bad byte '" + Shown(a) + "' in key script step '" + Shown(line) + "'";
        return false;
      }
      step.Byte = uint8_t(v);
      argsOk = b.empty();
    } else if (verb == "numwrap") {
      step.Kind = StepKind::NumLockWrap;
      if (a != "on" && a != "off") {
        error = "numwrap takes on or off in key script step '" + Shown(line) + "'";
        return false;
      }
      step.Byte = a == "on";
      argsOk = b.empty();
    } else {
      error = "unknown key script step '" + Shown(line) + "'";
      return false;
    }
    if (!argsOk) {
      error = "too many words in key script step '" + Shown(line) + "'";
      return false;
    }
    steps.push_back(step);
  }
  return true;
}

}  // namespace pcsim
