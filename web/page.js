// The page around the picture: starting, the keys and the touch pad, pause, full screen
// and the status line. Another part of the page may run an EXE of its own through
// `startProgram`; the session and the picture are shared.
import { ViewerSession } from "./session.js";
import { ScreenPainter } from "./screen.js";

// DOSBox-X key numbers of the keys the viewer acts on, by KeyboardEvent.code.
const dosKeys = { ArrowDown: 264, ArrowUp: 265, Numpad2: 322, Numpad8: 328, Escape: 256 };

const element = (id) => document.getElementById(id);
const canvas = element("screen");
const statusLine = element("status");
const rateLine = element("rate");
const progressBar = element("progress");
const startButton = element("start");
const againButton = element("again");
const pauseButton = element("pause");
const fullScreenButton = element("full-screen");
const pad = element("pad");

const touchScreen = matchMedia("(pointer: coarse)").matches;
const reducedMotion = matchMedia("(prefers-reduced-motion: reduce)").matches;
document.documentElement.classList.toggle("touch", touchScreen);

export const session = new ViewerSession(location.href);
const painter = new ScreenPainter(canvas);
const held = new Set();
let programName = "BANDS.EXE";
// What ran last, so that Start again runs it again (an edited EXE as well as the shipped one).
let lastProgram = null;
let pausedByPage = false;

const runningText = touchScreen
  ? "Running: hold ↓ or ↑ on the pad to scroll, Esc ends it."
  : "Running: hold ↓ or ↑ to scroll, Esc ends it.";

// What the page has seen, for a person (the status line) and for the page's tests.
Object.defineProperty(window, "viewerStats", {
  get: () => ({
    ...session.stats,
    state: session.paused ? "paused" : session.state,
    drawn: painter.drawn,
    frameWidth: session.frame?.width ?? 0,
    frameHeight: session.frame?.height ?? 0,
  }),
});

// Runs `exe` (an MZ program's bytes) in place of whatever runs now.
export async function startProgram(exe, name = "the program") {
  programName = name;
  lastProgram = { exe, name };
  releaseHeldKeys();
  painter.clear();
  startButton.hidden = true;
  againButton.hidden = true;
  try {
    await session.run(exe);
  } catch (error) {
    console.error(error);
  }
}

async function startBands() {
  startButton.hidden = true;
  try {
    const response = await fetch("BANDS.EXE");
    if (!response.ok) throw new Error(`BANDS.EXE: ${response.status} ${response.statusText}`);
    await startProgram(new Uint8Array(await response.arrayBuffer()), "BANDS.EXE");
  } catch (error) {
    showStatus(`BANDS.EXE could not be loaded: ${error.message}`);
    againButton.hidden = false;
  }
}

function showStatus(text) {
  statusLine.textContent = text;
}

session.addEventListener("statechange", () => {
  const state = session.state;
  progressBar.hidden = state !== "loading";
  pauseButton.hidden = state !== "running";
  pauseButton.textContent = session.paused ? "Resume" : "Pause";
  pauseButton.setAttribute("aria-pressed", String(session.paused));
  againButton.hidden = !["ended", "failed"].includes(state);
  // The pad keeps its place, so the picture does not move when the program starts or ends.
  pad.classList.toggle("idle", state !== "running");
  if (state === "running") {
    showStatus(session.paused ? "Paused." : runningText);
    if (!session.paused && document.activeElement === document.body) canvas.focus({ preventScroll: true });
  } else if (state === "ended") {
    showStatus(session.message.replace("The program", programName));
    rateLine.textContent = "";
  } else {
    showStatus(session.message);
    if (state === "failed") rateLine.textContent = "";
  }
});

session.addEventListener("progress", ({ detail }) => {
  if (!detail.total || session.state !== "loading") return;
  progressBar.value = Math.min(1, detail.loaded / detail.total);
  showStatus(`Loading DOSBox-X… ${Math.round(detail.loaded / 1e6)} of ${Math.round(detail.total / 1e6)} MB`);
});

let rateSince = performance.now();
let rateFrames = 0;
session.addEventListener("frame", () => {
  painter.show(session.frame);
  const now = performance.now();
  ++rateFrames;
  if (now - rateSince >= 1000) {
    rateLine.textContent = `${Math.round((rateFrames * 1000) / (now - rateSince))} frames/s`;
    rateSince = now;
    rateFrames = 0;
  }
});

// Keys reach the program only while it runs; arrows and Esc then do nothing else on the
// page (no scrolling), except in a field that takes text.
function onKey(event, pressed) {
  const code = dosKeys[event.code];
  if (code === undefined || session.state !== "running") return;
  if (
    event.target instanceof HTMLElement &&
    event.target.closest("input, textarea, select, [contenteditable]")
  )
    return;
  event.preventDefault();
  if (pressed && event.repeat) return; // the emulated keyboard repeats on its own
  setKey(code, pressed);
}

function setKey(code, pressed) {
  if (pressed === held.has(code)) return;
  if (pressed) held.add(code);
  else held.delete(code);
  session.sendKey(code, pressed);
}

function releaseHeldKeys() {
  for (const code of held) session.sendKey(code, false);
  held.clear();
}

window.addEventListener("keydown", (e) => onKey(e, true));
window.addEventListener("keyup", (e) => onKey(e, false));
window.addEventListener("blur", releaseHeldKeys);
canvas.addEventListener("click", () => canvas.focus({ preventScroll: true }));

// The pad: a key is down for as long as a finger (or the mouse) is on its button.
for (const button of document.querySelectorAll("#pad [data-key]")) {
  const code = dosKeys[button.dataset.key];
  const up = () => setKey(code, false);
  button.addEventListener("pointerdown", (event) => {
    event.preventDefault();
    button.setPointerCapture?.(event.pointerId);
    setKey(code, true);
  });
  for (const name of ["pointerup", "pointercancel", "lostpointercapture"]) button.addEventListener(name, up);
  button.addEventListener("contextmenu", (event) => event.preventDefault());
}

// The picture takes what the controls under it leave: their height is measured, as the
// status line may wrap when the window is narrow or a tool sits beside the picture.
const stage = element("stage");
function fitPicture() {
  let below = 0;
  for (const child of stage.children) {
    if (child.id === "screen-box" || !child.checkVisibility()) continue;
    const style = getComputedStyle(child);
    below +=
      child.getBoundingClientRect().height + parseFloat(style.marginTop) + parseFloat(style.marginBottom);
  }
  stage.style.setProperty("--below", `${Math.ceil(below)}px`);
}
const controlsWatch = new ResizeObserver(fitPicture);
for (const child of stage.children) if (child.id !== "screen-box") controlsWatch.observe(child);

pauseButton.addEventListener("click", () => {
  pausedByPage = false;
  if (session.paused) session.resume();
  else session.pause();
});

// A hidden tab shows nothing, so the emulator waits; it goes on when the tab is seen again
// unless the visitor had paused it.
document.addEventListener("visibilitychange", () => {
  if (document.hidden && session.state === "running" && !session.paused) {
    releaseHeldKeys();
    pausedByPage = true;
    session.pause();
  } else if (!document.hidden && pausedByPage) {
    pausedByPage = false;
    session.resume();
  }
});

againButton.addEventListener("click", () =>
  lastProgram ? startProgram(lastProgram.exe, lastProgram.name) : startBands(),
);
startButton.addEventListener("click", startBands);

if (document.fullscreenEnabled) {
  fullScreenButton.hidden = false;
  fullScreenButton.addEventListener("click", () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else
      element("stage")
        .requestFullscreen()
        .catch(() => {});
  });
  document.addEventListener("fullscreenchange", () => {
    fullScreenButton.textContent = document.fullscreenElement ? "Leave full screen" : "Full screen";
  });
}

if (location.protocol === "file:") {
  // Said by the page itself, should a browser run modules from disk.
} else if (touchScreen || reducedMotion) {
  // Nothing heavy is fetched before the visitor asks for it on a phone; with reduced
  // motion asked for, nothing starts moving by itself.
  showStatus(touchScreen ? "Tap Start to run BANDS.EXE." : "Press Start to run BANDS.EXE.");
  startButton.hidden = false;
} else {
  startBands();
}
