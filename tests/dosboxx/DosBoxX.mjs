// DOSBox-X compiled to WebAssembly (npm `emulators`), run under Node with no display, on
// an emulated clock: time moves only when the core asks to wait, so every run of the same
// program and keys gives the same frames. One machine at a time per process.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { BuildDir } from "./Pcsim.mjs";

const Root = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const require = createRequire(import.meta.url);

// Milliseconds of emulated time between two returns to Node's event loop; keys and file
// reads happen only there, so a fixed quantum keeps them at fixed emulated moments.
const Quantum = 16;

let emulatedMs = 0;
// The glue file hands on only frames in which some line changed, and the core ends no frame
// at all while nothing changes, so a frame's number comes from the emulated clock: VGA text
// at 25.175 MHz (8-dot) or 28.322 MHz (9-dot) has 800 or 900 dots by 449 lines, 70.086 Hz.
export const FramePeriodMs = 1000 / 70.0863;
// Emulated time moves in whole milliseconds; a frame's number must come out clear of that.
const MaxFramePhaseError = 0.2;
let installed = false;
// Called at every return to the event loop, while the core waits.
let onQuantum = null;
function InstallEmulatedClock() {
  if (installed) return;
  installed = true;
  const start = Date.now();
  performance.now = () => emulatedMs;
  Date.now = () => start + emulatedMs;
  // Called by the hook at the top of the glue file's syncSleep; true skips the real wait.
  globalThis.EmulatedClockSleep = (ms, nonSkippable, asyncifyState) => {
    if (asyncifyState !== 0) return false;  // the second half of a wait that did happen
    if (!nonSkippable) return true;         // a poll for browser events: nothing to poll here
    emulatedMs += ms;
    if (emulatedMs % Quantum !== 0) return true;
    onQuantum?.();
    return false;
  };
}

// The package's loader, with the glue from the build's copy that carries the clock hook
// (the page ships npm's file untouched).
function LoadEmulators() {
  const dir = ClockEmulatorDir();
  const glue = join(dir, "wdosbox-x.js");
  let text;
  try {
    text = readFileSync(glue, "utf8");
  } catch {
    throw new Error(`${glue} is missing: build the clock_emulator target first`);
  }
  if (!text.includes("globalThis.EmulatedClockSleep")) {
    throw new Error(`${glue} has no emulated-clock hook: build the clock_emulator target again`);
  }
  require(join(Root, "node_modules", "emulators"));
  const emulators = globalThis.emulators;
  emulators.pathPrefix = dir + "/";
  return emulators;
}

// Where the build keeps the glue with the emulated-clock hook, beside npm's wasm file.
export const ClockEmulatorDir = () => join(BuildDir(), "emulators-clock");

// DOSBox-X key codes (GLFW numbering) of the keys the tests send.
export const Key = { Escape: 256, Right: 262, Left: 263, Down: 264, Up: 265, Kp2: 322, Kp8: 328,
                     LeftShift: 340, LeftControl: 341, RightAlt: 346 };

// The page's own settings (web/dosbox.conf), with another machine type if asked for.
export function DosBoxConf(machine) {
  const conf = readFileSync(join(Root, "web", "dosbox.conf"), "utf8");
  if (!/^machine=vgaonly$/m.test(conf)) throw new Error("web/dosbox.conf sets no machine=vgaonly line");
  return conf.replace(/^machine=vgaonly$/m, `machine=${machine}`);
}

// Ends the core before the run's caller goes on. Its runtime sets process.exitCode to
// its own status (0) as it ends, which would hide a test that failed before from ctest:
// the code as it was is put back.
async function EndCore(ci) {
  const exitCode = process.exitCode;
  await ci.exit().catch(() => {});
  process.exitCode = exitCode;
}

// Runs one machine. files: {name: Uint8Array}; batch: the text of RUN.BAT (see
// web/RunBatch.mjs), which the settings' autoexec calls and which ends by writing DONE.TXT; onFrame(frame, rgb, width, height, machine) for every frame that changed
// (frame counts display frames from the first one handed on, so unchanged ones leave
// gaps; the call comes as the frame ends, inside the core), where machine.SendKey(code, pressed)
// is at hand and acts in the next frame; onTime(machine) every Quantum ms of emulated time,
// also while the screen stands still, with machine.EmulatedMs() and machine.Exists(path)
// (a file on the machine's drive). Resolves with the files named in `collect`.
// numbered: false gives frames their order of arrival instead (for machines of another timing).
export async function RunDosBoxX({ machine = "vgaonly", files, batch, collect = [], onFrame, onTime,
                                   numbered = true, timeoutMs = 120000 }) {
  InstallEmulatedClock();
  const emulators = LoadEmulators();
  const init = [{ dosboxConf: DosBoxConf(machine), jsdosConf: { version: "8" } },
                { path: "RUN.BAT", contents: new TextEncoder().encode(batch) }];
  // A copy of each: the package reads a file's whole ArrayBuffer, and a small Buffer from
  // readFileSync is a slice of a shared pool.
  for (const [path, contents] of Object.entries(files)) init.push({ path, contents: Uint8Array.from(contents) });
  const ci = await emulators.dosboxXDirect(init);
  const fs = ci.transport.module.FS;
  let width = 0, height = 0;
  let firstMs = null, lastFrame = -1;
  const exists = (path) => { try { fs.stat(path); return true; } catch { return false; } };
  const handle = {
    SendKey: (code, pressed) => ci.sendKeyEvent(code, pressed),
    EmulatedMs: () => emulatedMs,
    Exists: exists,
  };
  return await new Promise((resolve, reject) => {
    const realStart = process.hrtime.bigint();
    let finished = false;
    // Done once the batch has written DONE.TXT: looked for at every frame and, as the
    // screen may stand still once the program has ended, twice a second as well.
    const Fail = (e) => {
      clearInterval(timer);
      onQuantum = null;
      finished = true;
      EndCore(ci).then(() => reject(e));
    };
    const Finish = () => {
      if (finished || !exists("DONE.TXT")) return;
      finished = true;
      onQuantum = null;
      clearInterval(timer);
      const out = {};
      for (const name of collect) out[name] = exists(name) ? fs.readFile(name) : null;
      EndCore(ci).then(() => resolve({ files: out, frames: lastFrame + 1, emulatedMs }));
    };
    const timer = setInterval(() => {
      if (Number(process.hrtime.bigint() - realStart) / 1e6 > timeoutMs) {
        Fail(new Error(`DOSBox-X run did not finish within ${timeoutMs / 1000} s (at emulated ${emulatedMs} ms)`));
      }
      Finish();
    }, 500);
    if (onTime) {
      onQuantum = () => {
        if (finished) return;
        try {
          onTime(handle);
        } catch (e) {
          Fail(e);
        }
      };
    }
    ci.events().onFrameSize((w, h) => { width = w; height = h; });
    ci.events().onFrame((rgb) => {
      if (finished) return;
      try {
        if (firstMs === null) firstMs = emulatedMs;
        const exact = numbered ? (emulatedMs - firstMs) / FramePeriodMs : lastFrame + 1;
        const frame = Math.round(exact);
        if (onFrame && (Math.abs(exact - frame) > MaxFramePhaseError || frame <= lastFrame)) {
          throw new Error(`frame at emulated ${emulatedMs} ms is ${exact.toFixed(2)} periods after the first: ` +
                          `no clear frame number`);
        }
        lastFrame = frame;
        // The size event of a mode set made before the events were wired up is gone.
        if (!width) [width, height] = [ci.width(), ci.height()];
        if (rgb && onFrame) onFrame(frame, rgb, width, height, handle);
        Finish();
      } catch (e) {
        Fail(e);
      }
    });
  });
}
