// pcsim's key scripts (`--keys`) as DOSBox-X key events: the same file types the same keys
// in both, timed in display frames from the script's start.
import { Key } from "./DosBoxX.mjs";

// A tap holds its key for four frames, as pcsim's player does.
const TapFrames = 4;

// DOSBox-X key codes (GLFW numbering) by pcsim's key names.
const Codes = (() => {
  const codes = {
    esc: Key.Escape, minus: 45, equals: 61, backspace: 259, tab: 258, enter: 257, lctrl: Key.LeftControl,
    lshift: Key.LeftShift, rshift: 344, lalt: 342, space: 32, capslock: 280, numlock: 282, scrolllock: 281,
    lbracket: 91, rbracket: 93, semicolon: 59, apostrophe: 39, grave: 96, backslash: 92, comma: 44,
    period: 46, slash: 47, kpmultiply: 332, kpminus: 333, kpplus: 334, kpdot: 330, kpenter: 335,
    kpdivide: 331, printscreen: 283, up: Key.Up, down: Key.Down, left: Key.Left, right: Key.Right,
    home: 268, end: 269, pgup: 266, pgdn: 267, ins: 260, del: 261, rctrl: 345, ralt: Key.RightAlt,
    pause: 284, lwin: 343, rwin: 347, menu: 348,
  };
  for (let d = 0; d <= 9; ++d) {
    codes[String(d)] = 48 + d;
    codes[`kp${d}`] = 320 + d;
  }
  for (let i = 0; i < 26; ++i) codes[String.fromCharCode(97 + i)] = 65 + i;
  for (let f = 1; f <= 12; ++f) codes[`f${f}`] = 289 + f;
  return codes;
})();

// The script's key events, [{frame, code, pressed}] in order, and the frame its last step
// ends at. Throws on a step this runner cannot type in DOSBox-X, naming it.
export function KeyEvents(text) {
  const events = [];
  let frame = 0;
  const code = (name, step) => {
    const c = Codes[name.toLowerCase()];
    if (c === undefined) throw new Error(`key script step '${step}': no DOSBox-X key for '${name}'`);
    return c;
  };
  const frames = (count, step) => {
    if (!/^\d+$/.test(count ?? "")) throw new Error(`key script step '${step}': no frame count`);
    return Number(count);
  };
  // As pcsim reads it: a comment runs from '#' to the end of its line, then ';' and line
  // ends separate the steps.
  for (const raw of text.replace(/#.*$/gm, "").replace(/;/g, "\n").split("\n")) {
    const step = raw.trim();
    if (!step) continue;
    const [verb, a, b] = step.split(/\s+/);
    if (verb === "wait") {
      frame += frames(a, step);
    } else if (verb === "press" || verb === "release") {
      events.push({ frame, code: code(a, step), pressed: verb === "press" });
    } else if (verb === "tap" || verb === "hold") {
      const c = code(a, step);
      events.push({ frame, code: c, pressed: true });
      frame += verb === "tap" ? TapFrames : frames(b, step);
      events.push({ frame, code: c, pressed: false });
    } else {
      throw new Error(`key script step '${step}' cannot be typed in DOSBox-X`);
    }
  }
  return { events, frames: frame };
}
