// Runs BANDS.EXE in DOSBox-X (WebAssembly, in a worker) and shows its frames on the canvas.
"use strict";

// DOSBox-X key codes of the keys the viewer acts on, by KeyboardEvent.code.
const DosKeys = { ArrowDown: 264, ArrowUp: 265, Numpad2: 322, Numpad8: 328, Escape: 256 };

const canvas = document.getElementById("screen");
const context = canvas.getContext("2d");
const statusLine = document.getElementById("status");
const rateLine = document.getElementById("rate");
const againButton = document.getElementById("again");

// What the page has seen, for a person and for the browser test.
window.ViewerStats = { firstFrameMs: null, firstViewerFrameMs: null, frames: 0, framesPerSecond: 0,
                       frameWidth: 0, frameHeight: 0, exitCode: null, state: "loading", stalledStarts: 0 };

// DOSBox-X in its worker now and then stops for good while it starts up: its WebAssembly
// traps ("unreachable") in a promise the worker does not catch, which the page cannot see.
// A start that shows no viewer frame within this time is begun again.
const StartUpLimitMs = 20000;

let machine = null;
let held = new Set();

async function Fetch(name) {
  const response = await fetch(name);
  if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
  return new Uint8Array(await response.arrayBuffer());
}

function FindFile(node, name, path = "") {
  if (!node) return null;
  const here = path ? `${path}/${node.name}` : node.name;
  if (node.name === name && !node.nodes) return here;
  for (const child of node.nodes ?? []) {
    const found = FindFile(child, name, here);
    if (found) return found;
  }
  return null;
}

// Text modes are drawn into 400 lines, the height that fills a 4:3 monitor; a screen of
// fewer lines (the viewer's 392) leaves the rest black at the bottom, as the monitor does.
function Draw(rgb, rgba, width, height) {
  const lines = height <= 400 ? 400 : height;
  if (canvas.width !== width || canvas.height !== lines) {
    canvas.width = width;
    canvas.height = lines;
    context.fillStyle = "#000";
    context.fillRect(0, 0, width, lines);
  }
  const image = context.createImageData(width, height);
  if (rgba) {
    image.data.set(rgba.subarray(0, width * height * 4));
  } else {
    const out = image.data;
    for (let i = 0, j = 0; j < width * height * 3; i += 4, j += 3) {
      out[i] = rgb[j]; out[i + 1] = rgb[j + 1]; out[i + 2] = rgb[j + 2]; out[i + 3] = 255;
    }
  }
  context.putImageData(image, 0, 0);
}

async function Start() {
  const stats = window.ViewerStats;
  Object.assign(stats, { firstFrameMs: null, firstViewerFrameMs: null, frames: 0, exitCode: null, state: "loading" });
  againButton.hidden = true;
  statusLine.textContent = "Loading DOSBox-X…";
  const decoder = new TextDecoder();
  const [conf, exe, batch, waitKey] = await Promise.all(
    ["dosbox.conf", "BANDS.EXE", "RUN.BAT", "WAITKEY.COM"].map(Fetch));
  emulators.pathPrefix = new URL("emulators/", location.href).href;
  const ci = await emulators.dosboxXWorker([
    { dosboxConf: decoder.decode(conf), jsdosConf: { version: "8" } },
    { path: "BANDS.EXE", contents: exe }, { path: "RUN.BAT", contents: batch },
    { path: "WAITKEY.COM", contents: waitKey }]);
  machine = ci;
  let width = 640, height = 400, frames = 0, since = performance.now();
  // The viewer's 8-dot screen has been seen, and then the 9-dot text mode again: it has ended.
  let viewerShown = false, viewerLeft = false;
  ci.events().onFrameSize((w, h) => {
    width = w; height = h; stats.frameWidth = w; stats.frameHeight = h;
    if (w === 640 && h < 480) viewerShown = true;
    if (viewerShown && w === 720) viewerLeft = true;
  });
  ci.events().onFrame((rgb, rgba) => {
    if (ci !== machine) return;
    const now = performance.now();
    if (stats.firstFrameMs === null) stats.firstFrameMs = now;
    // The viewer's first frame: the first lit one of its own 8-dot screen (640 x 392).
    if (stats.firstViewerFrameMs === null && width === 640 && height < 480 && (rgba ?? rgb).some((v, i) => v && (rgba ? i % 4 !== 3 : true))) {
      stats.firstViewerFrameMs = now;
    }
    Draw(rgb, rgba, width, height);
    ++stats.frames;
    ++frames;
    if (now - since >= 1000) {
      stats.framesPerSecond = Math.round((frames * 1000) / (now - since));
      rateLine.textContent = `${stats.framesPerSecond} frames/s`;
      frames = 0;
      since = now;
    }
  });
  stats.state = "running";
  statusLine.textContent = "Running: hold ↓ or ↑ to scroll, Esc ends it.";
  canvas.focus();
  const startedAt = performance.now();
  // The batch writes RC.TXT after the program ends (its exit code), then DONE.TXT. The
  // emulator's file system is looked at only once the program has left its screen, so the
  // worker is not asked for its files while the viewer runs.
  while (ci === machine) {
    await new Promise((ok) => setTimeout(ok, 250));
    if (stats.firstViewerFrameMs === null && performance.now() - startedAt > StartUpLimitMs) {
      ++stats.stalledStarts;
      console.warn(`DOSBox-X showed no viewer frame within ${StartUpLimitMs / 1000} s; starting again`);
      machine = null;
      // The worker is ended outright: a trapped one answers no exit request.
      ci.exit().catch(() => {});
      ci.transport?.exit?.();
      Start().catch(Fail);
      return;
    }
    if (!viewerLeft) continue;
    const tree = await ci.fsTree();
    const done = FindFile(tree, "DONE.TXT");
    if (!done) continue;
    const text = decoder.decode(await ci.fsReadFile(FindFile(tree, "RC.TXT"))).trim();
    stats.exitCode = Number.parseInt(text, 10);
    stats.state = "ended";
    statusLine.textContent = `BANDS.EXE ended with exit code ${text}.`;
    rateLine.textContent = "";
    againButton.hidden = false;
    break;
  }
}

function KeyEvent(event, pressed) {
  const code = DosKeys[event.code];
  if (code === undefined || !machine || window.ViewerStats.state !== "running") return;
  event.preventDefault();
  if (pressed && held.has(code)) return;  // the emulated keyboard repeats on its own
  if (pressed) held.add(code); else held.delete(code);
  machine.sendKeyEvent(code, pressed);
}
window.addEventListener("keydown", (e) => KeyEvent(e, true));
window.addEventListener("keyup", (e) => KeyEvent(e, false));
window.addEventListener("blur", () => {
  for (const code of held) machine?.sendKeyEvent(code, false);
  held.clear();
});
canvas.addEventListener("click", () => canvas.focus());

againButton.addEventListener("click", async () => {
  const old = machine;
  machine = null;
  held.clear();
  // The old worker's exit may never settle; it is given a moment, not waited on for good.
  const gone = old ? old.exit().catch(() => {}) : Promise.resolve();
  await Promise.race([gone, new Promise((ok) => setTimeout(ok, 2000))]);
  Start().catch(Fail);
});

function Fail(error) {
  window.ViewerStats.state = "failed";
  statusLine.textContent = `DOSBox-X could not run: ${error.message ?? error}`;
  againButton.hidden = false;
  console.error(error);
}

Start().catch(Fail);
