// DOSBox-X compiled to WebAssembly (npm `emulators`), run under Node with no display, on
// an emulated clock: time moves only when the core asks to wait, so every run of the same
// program and keys gives the same frames. One machine at a time per process.
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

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
    return emulatedMs % Quantum !== 0;
  };
}

function LoadEmulators() {
  const glue = join(Root, "node_modules", "emulators", "dist", "wdosbox-x.js");
  let text;
  try {
    text = require("node:fs").readFileSync(glue, "utf8");
  } catch {
    throw new Error(`${glue} is missing: run scripts/install-deps.sh (npm ci) first`);
  }
  if (!text.includes("globalThis.EmulatedClockSleep")) {
    throw new Error(`${glue} has no emulated-clock hook: run npm ci (its postinstall adds it)`);
  }
  require(join(Root, "node_modules", "emulators"));
  const emulators = globalThis.emulators;
  emulators.pathPrefix = join(Root, "node_modules", "emulators", "dist") + "/";
  return emulators;
}

// DOSBox-X key codes (GLFW numbering) of the keys the viewer acts on.
export const Key = { Escape: 256, Right: 262, Left: 263, Down: 264, Up: 265, Kp2: 322, Kp8: 328 };

export function DosBoxConf(machine, autoexec) {
  return [
    "[sdl]", "autolock=false",
    "[dosbox]", `machine=${machine}`, "memsize=4",
    "[cpu]", "core=normal", "cputype=386", "cycles=fixed 12000",
    "[render]", "frameskip=0",
    "[mixer]", "nosound=true",
    "[speaker]", "pcspeaker=false",
    "[autoexec]", ...autoexec, "",
  ].join("\n");
}

// Runs one machine. files: {name: Uint8Array}; batch: lines of RUN.BAT, which must end by
// writing DONE.TXT; onFrame(frame, rgb, width, height, machine) for every frame that changed
// (frame counts display frames from the first one handed on, so unchanged ones leave
// gaps; the call comes as the frame ends, inside the core), where machine.SendKey(code, pressed)
// is at hand and acts in the next frame. Resolves with the files named in `collect`.
export async function RunDosBoxX({ machine = "vgaonly", files, batch, collect = [], onFrame, timeoutMs = 120000 }) {
  InstallEmulatedClock();
  const emulators = LoadEmulators();
  const runBat = ["@ECHO OFF", ...batch].join("\r\n") + "\r\n";
  const init = [{ dosboxConf: DosBoxConf(machine, ["@echo off", "mount c . >NUL", "c:", "call RUN.BAT"]),
                  jsdosConf: { version: "8" } },
                { path: "RUN.BAT", contents: new TextEncoder().encode(runBat) }];
  for (const [path, contents] of Object.entries(files)) init.push({ path, contents });
  const ci = await emulators.dosboxXDirect(init);
  const fs = ci.transport.module.FS;
  let width = 0, height = 0;
  let firstMs = null, lastFrame = -1;
  const handle = {
    SendKey: (code, pressed) => ci.sendKeyEvent(code, pressed),
    EmulatedMs: () => emulatedMs,
  };
  const exists = (path) => { try { fs.stat(path); return true; } catch { return false; } };
  return await new Promise((resolve, reject) => {
    const realStart = process.hrtime.bigint();
    const timer = setInterval(() => {
      if (Number(process.hrtime.bigint() - realStart) / 1e6 > timeoutMs) {
        clearInterval(timer);
        reject(new Error(`DOSBox-X run did not finish within ${timeoutMs / 1000} s (at emulated ${emulatedMs} ms)`));
      }
    }, 200);
    ci.events().onFrameSize((w, h) => { width = w; height = h; });
    ci.events().onFrame((rgb) => {
      try {
        if (firstMs === null) firstMs = emulatedMs;
        const exact = (emulatedMs - firstMs) / FramePeriodMs;
        const frame = Math.round(exact);
        if (Math.abs(exact - frame) > MaxFramePhaseError || frame <= lastFrame) {
          throw new Error(`frame at emulated ${emulatedMs} ms is ${exact.toFixed(2)} periods after the first: ` +
                          `no clear frame number`);
        }
        lastFrame = frame;
        if (process.env.FRAME_PHASES) console.log("frame", frame, exact.toFixed(3), width, height);
        if (rgb && onFrame) onFrame(frame, rgb, width, height, handle);
        if (exists("DONE.TXT")) {
          clearInterval(timer);
          const out = {};
          for (const name of collect) out[name] = exists(name) ? fs.readFile(name) : null;
          resolve({ files: out, frames: lastFrame + 1, emulatedMs });
          ci.exit().catch(() => {});
        }
      } catch (e) {
        clearInterval(timer);
        reject(e);
      }
    });
  });
}
