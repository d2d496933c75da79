// The page served from the built page folder, in headless Chromium, a browser for each
// visitor:
// - a desktop visitor: the picture after the opening equals pcsim's frame of the same
//   moment, Down held reaches the last row and keypad 8 brings it back, Esc ends the
//   program with exit code 0 shown; the picture and the status stay in view at each window
//   size; no serious accessibility fault;
// - a returning desktop visitor: the emulator costs nothing on the exit screen, Start again
//   runs it anew at the VGA's rate, a hidden tab and the pause control stop it at no cost,
//   and a second visit downloads next to nothing;
// - a phone visitor: nothing heavy before the tap on Start, the pad scrolls to the end and
//   back and its Esc ends the program;
// - a visitor whose emulator download fails: the failure is said, in view;
// - a visitor whose first emulator shows nothing: it is started again within seconds;
// - visitors with reduced motion, without JavaScript, or from disk: nothing starts.
// No request leaves 127.0.0.1.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { BestMatch } from "../dosboxx/AuthorProgram.mjs";
import { BuildDir, RemoveDir, RunPcsim, RunPcsimInBackground, TempDir, WritePng } from "../dosboxx/Pcsim.mjs";
import { ServeFolder } from "../../web/Serve.mjs";
import { AxePuppeteer } from "@axe-core/puppeteer";
import { LaunchChromium, Sleep, WaitFor } from "./Browser.mjs";

const IdleFrames = 300; // more than one period of the bars
const HoldFrames = 160; // more than the 142 rows from the first to the last

// pcsim's loop frames at row 4, then at row 146 after Down held: [{frame, topRow}]. The
// recording runs while the browser starts and loads the page.
async function PcsimReference(dir) {
  const watch = join(dir, "probe.csv");
  RunPcsim(["--frames", "300", "--watch", "TopRow", "--watch-out", watch]);
  const rows = ReadWatch(watch);
  const loop = rows.find((r) => r.topRow === 4)?.frame;
  assert.ok(loop, "pcsim never reached the frame loop (TopRow 4) in 300 frames");
  const end = loop + IdleFrames + HoldFrames + IdleFrames;
  const record = join(dir, "pcsim");
  const run = await RunPcsimInBackground([
    "--keys",
    `wait ${loop + IdleFrames - 1}; hold down ${HoldFrames}`,
    "--frames",
    String(end),
    "--record-raw",
    record,
    "--watch",
    "TopRow",
    "--watch-out",
    join(dir, "rows.csv"),
  ]);
  assert.equal(run.status, 124, `pcsim stopped early: ${run.stderr}`);
  return { record, rows: ReadWatch(join(dir, "rows.csv")) };
}

function ReadWatch(file) {
  return readFileSync(file, "utf8")
    .trim()
    .split("\n")
    .slice(1)
    .map((line) => {
      const [frame, topRow] = line.split(",").map(Number);
      return { frame, topRow };
    });
}

// The pcsim frame at `topRow` that the page's picture matches; the search stops at the first.
function Match(picture, reference, topRow) {
  const frames = reference.rows.filter((r) => r.topRow === topRow).map((r) => r.frame);
  return BestMatch(picture, reference, frames);
}

async function Canvas(page) {
  // The frame as DOSBox-X handed it on, from the top of the canvas, as raw RGB bytes.
  const data = await page.evaluate(() => {
    const c = document.getElementById("screen");
    const height = window.viewerStats.frameHeight;
    const d = c.getContext("2d").getImageData(0, 0, c.width, height).data;
    const rgb = new Uint8Array((d.length / 4) * 3);
    for (let i = 0, j = 0; i < d.length; i += 4, j += 3) {
      rgb[j] = d[i];
      rgb[j + 1] = d[i + 1];
      rgb[j + 2] = d[i + 2];
    }
    let text = "";
    for (let i = 0; i < rgb.length; i += 0x8000) text += String.fromCharCode(...rgb.subarray(i, i + 0x8000));
    return { width: c.width, height, rgb: btoa(text) };
  });
  return { width: data.width, height: data.height, rgb: Buffer.from(data.rgb, "base64") };
}

// The page's picture and its pcsim frame at `topRow` (`reference` may still be recording).
// Under a heavily loaded host a page frame may come torn (some lines a few frames older than
// the rest; seen in the browser only, never under Node), so up to three pictures, a few
// frames apart, are tried; one must match.
async function MatchShown(page, reference, topRow, name, results) {
  let m = null;
  for (let attempt = 1; attempt <= 3; ++attempt) {
    const shown = await Canvas(page);
    m = Match(shown, await reference, topRow);
    if (m && !m.differing) return { ...m, attempt };
    WritePng(join(results, `page_${name}_${attempt}.png`), shown);
    const at = await page.evaluate(() => window.viewerStats.frames);
    await WaitFor(page, "a few more frames", (s) => s.frames - at >= 5, 10000);
  }
  assert.fail(
    `${name}: the picture matches no pcsim frame at row ${topRow} in three tries ` +
      `(best: frame ${m?.frame}, ${m?.differing} dots, box ${m?.box}, ${m?.sample})`,
  );
}

const desktopSizes = [
  { width: 1280, height: 800 },
  { width: 1366, height: 657 },
  { width: 1920, height: 1080 },
];
const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

// The picture, the status line and the controls lie inside the window, nobody scrolled it,
// and the picture is the 4:3 box that fills the width of its stage or the height left to it.
async function checkLayout(page, name, results) {
  const seen = await page.evaluate(() => {
    const box = (id) => {
      const e = document.getElementById(id);
      if (!e || !e.checkVisibility()) return null;
      const r = e.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
    };
    return {
      viewport: { width: innerWidth, height: innerHeight },
      scrolled: scrollY,
      screen: box("screen"),
      status: box("status"),
      again: box("again"),
      pause: box("pause"),
      pad: box("pad"),
      stage: box("stage"),
      header: document.querySelector("header").getBoundingClientRect().bottom,
    };
  });
  await page.screenshot({ path: join(results, `layout_${name}.png`) });
  const { viewport } = seen;
  assert.equal(seen.scrolled, 0, `${name}: the page scrolled itself`);
  for (const part of ["screen", "status", "again", "pause", "pad"]) {
    const r = seen[part];
    if (!r) continue;
    assert.ok(
      r.left >= 0 && r.top >= 0 && r.right <= viewport.width + 0.5 && r.bottom <= viewport.height + 0.5,
      `${name}: #${part} is not inside the ${viewport.width}x${viewport.height} window: ${JSON.stringify(r)}`,
    );
  }
  assert.ok(Math.abs(seen.screen.width * 3 - seen.screen.height * 4) < 8, `${name}: the picture is not 4:3`);
  // The stage may share the row with a tool beside it; the picture fills the stage.
  const fillsWidth = seen.screen.width >= seen.stage.width * 0.9;
  const fillsHeight = seen.screen.height >= (viewport.height - seen.header) * 0.8;
  assert.ok(
    fillsWidth || fillsHeight,
    `${name}: the picture ${JSON.stringify(seen.screen)} is smaller than it fits`,
  );
  return seen;
}

// Bytes on the wire for everything the page loads (headers and bodies, as sent).
async function countTransfer(page) {
  const cdp = await page.createCDPSession();
  await cdp.send("Network.enable");
  const counter = { bytes: 0, reset: () => (counter.bytes = 0) };
  cdp.on("Network.loadingFinished", (e) => (counter.bytes += e.encodedDataLength));
  return counter;
}

// Processor time of the browser and each of its helper processes, in seconds, by pid.
function browserCpuSeconds(browser) {
  const ticks = 100; // USER_HZ
  const root = browser.process().pid;
  const procs = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      const kind = /--type=([\w-]+)/.exec(readFileSync(`/proc/${name}/cmdline`, "utf8"))?.[1] ?? "browser";
      procs.set(Number(name), {
        parent: Number(fields[1]),
        cpu: Number(fields[11]) + Number(fields[12]),
        kind,
      });
    } catch {
      // gone meanwhile
    }
  }
  const inTree = (pid) => {
    for (let p = pid; p > 1; p = procs.get(p)?.parent ?? 0) if (p === root) return true;
    return false;
  };
  const tree = new Map();
  for (const [pid, { cpu, kind }] of procs) if (inTree(pid)) tree.set(pid, { cpu: cpu / ticks, kind });
  return tree;
}

// The browser's share of one core: the lower of two windows of `ms`, as other work on a
// loaded host only ever adds to it; with the processes that took it.
async function coreShare(browser, ms) {
  const first = await coreWindow(browser, ms);
  const second = await coreWindow(browser, ms);
  return first.share <= second.share ? first : second;
}

async function coreWindow(browser, ms) {
  const before = browserCpuSeconds(browser);
  await Sleep(ms);
  const after = browserCpuSeconds(browser);
  let total = 0;
  const parts = [];
  for (const [pid, { cpu, kind }] of after) {
    const used = cpu - (before.get(pid)?.cpu ?? 0);
    total += used;
    if (used > 0) parts.push(`${kind} ${((used * 100000) / ms).toFixed(1)} %`);
  }
  return { share: total / (ms / 1000), parts: parts.join(", ") };
}

async function openVisitor(browser, url, viewport, problems, requests) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport(viewport);
  const own = [];
  page.on("request", (r) => {
    requests.push(r.url());
    own.push(r.url());
  });
  page.on("pageerror", (e) => problems.push(`page error: ${e.message}`));
  page.on("console", (m) => {
    if (["error", "warn", "warning"].includes(m.type())) console.log(`page console: ${m.text()}`);
  });
  page.on("requestfailed", (r) => {
    if (!r.url().includes("wdosbox-x.wasm") || !page.failOnPurpose)
      problems.push(`request failed: ${r.url()}`);
  });
  page.on("response", (r) => {
    if (r.status() >= 400) problems.push(`${r.status()} for ${r.url()}`);
  });
  return { context, page, own };
}

async function holdAndMatch(page, reference, results, name, topRow, press, release) {
  const pressedAt = await page.evaluate(() => window.viewerStats.frames);
  await press();
  await WaitFor(
    page,
    `${HoldFrames} frames with ${name} held`,
    (s) => s.frames - pressedAt >= HoldFrames,
    30000,
  );
  await release();
  const releasedAt = await page.evaluate(() => window.viewerStats.frames);
  await WaitFor(page, `frames after ${name} is released`, (s) => s.frames - releasedAt >= 10, 10000);
  const m = await MatchShown(page, reference, topRow, `after_${name}`, results);
  console.log(
    `after holding ${name}: pcsim frame ${m.frame} (row ${topRow}, picture ${m.attempt} of up to 3)`,
  );
}

async function desktopVisitor(browser, url, reference, results, problems, requests) {
  const { context, page } = await openVisitor(browser, url, desktopSizes[0], problems, requests);
  const transfer = await countTransfer(page);
  await page.goto(url);
  const first = await WaitFor(page, "the viewer's first frame", (s) => s.firstViewerFrameMs !== null, 90000);
  console.log(
    `desktop: page load to the viewer's first frame ${Math.round(first.firstViewerFrameMs)} ms, ` +
      `program's first frame ${Math.round(first.programFrameMs)} ms, restarts ${first.restarts}`,
  );
  assert.equal(first.restarts, 0, "DOSBox-X had to be started again");
  // The opening takes 64 frames; then the loop runs at row 4.
  await WaitFor(page, "the end of the opening", (s) => s.frames - first.frames > 64 + 40, 30000);
  const firstVisit = transfer.bytes;
  console.log(`first visit: ${(firstVisit / 1e6).toFixed(2)} MB transferred`);
  assert.ok(firstVisit <= 3.2e6, `the first visit transferred ${firstVisit} bytes`);
  const atTop = await MatchShown(page, reference, 4, "after_opening", results);
  console.log(`after the opening: pcsim frame ${atTop.frame} (picture ${atTop.attempt} of up to 3)`);
  assert.match(await page.$eval("#status", (e) => e.textContent), /^Running/);

  const axe = await new AxePuppeteer(page).analyze();
  const serious = axe.violations.filter((v) => ["serious", "critical"].includes(v.impact));
  console.log(`axe-core: ${axe.violations.length} violations, ${serious.length} serious or critical`);
  assert.deepEqual(
    serious.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(", ")}`),
    [],
  );

  for (const size of desktopSizes) {
    await page.setViewport(size);
    await checkLayout(page, `running_${size.width}x${size.height}`, results);
  }
  await page.setViewport(desktopSizes[0]);
  await page.focus("#screen");
  for (const [key, topRow] of [
    ["ArrowDown", 146],
    ["Numpad8", 4],
    ["Numpad2", 146],
    ["ArrowUp", 4],
  ]) {
    await holdAndMatch(
      page,
      reference,
      results,
      key,
      topRow,
      () => page.keyboard.down(key),
      () => page.keyboard.up(key),
    );
  }
  assert.equal(await page.evaluate(() => scrollY), 0, "the arrows scrolled the page");

  await page.keyboard.press("Escape");
  const ended = await WaitFor(page, "the end of the program", (s) => s.state === "ended", 20000);
  assert.equal(ended.exitCode, 0);
  assert.match(await page.$eval("#status", (e) => e.textContent), /exit code 0\b/);
  await Sleep(300); // the last frame is drawn at the next display refresh
  const exitScreen = await Canvas(page);
  WritePng(join(results, "page_exit.png"), exitScreen);
  assert.deepEqual(
    [exitScreen.width, exitScreen.height],
    [720, 400],
    "the exit screen is not the 80 x 25 text mode",
  );
  for (const size of desktopSizes) {
    await page.setViewport(size);
    await checkLayout(page, `ended_${size.width}x${size.height}`, results);
  }
  await page.setViewport(desktopSizes[0]);
  await context.close();
}

// A desktop visitor who ends the program (which then costs nothing), starts it again,
// hides the tab, pauses it and comes back another time.
async function returningVisitor(browser, url, problems, requests) {
  const { context, page } = await openVisitor(browser, url, desktopSizes[0], problems, requests);
  const transfer = await countTransfer(page);
  await page.goto(url);
  const first = await WaitFor(page, "the viewer's first frame", (s) => s.firstViewerFrameMs !== null, 90000);
  await WaitFor(page, "the end of the opening", (s) => s.frames - first.frames > 64 + 40, 30000);
  await page.focus("#screen");
  await page.keyboard.press("Escape");
  const ended = await WaitFor(page, "the end of the program", (s) => s.state === "ended", 20000);
  assert.equal(ended.exitCode, 0);

  // What the page costs on the exit screen: this visitor's browser runs no other page.
  const onExitScreen = await coreShare(browser, 3000);
  console.log(
    `on the exit screen the browser uses ${(onExitScreen.share * 100).toFixed(1)} % of a core (${onExitScreen.parts})`,
  );
  assert.ok(
    onExitScreen.share <= 0.05,
    `${(onExitScreen.share * 100).toFixed(1)} % of a core on the exit screen`,
  );

  // Start again: a fresh machine runs up to the viewer once more; hidden, it waits.
  await page.click("#again");
  await WaitFor(
    page,
    "the viewer after Start again",
    (s) => s.state === "running" && s.firstViewerFrameMs,
    60000,
  );
  // Frames a second, over two seconds of the loop, with no other emulator in the browser.
  const before = await page.evaluate(() => ({ ...window.viewerStats, at: performance.now() }));
  await Sleep(2000);
  const after = await page.evaluate(() => ({ ...window.viewerStats, at: performance.now() }));
  const rate = ((after.frames - before.frames) * 1000) / (after.at - before.at);
  console.log(`frames a second in the page: ${rate.toFixed(1)}`);
  assert.ok(rate > 60, `the page shows ${rate.toFixed(1)} frames a second; the VGA gives 70`);

  const cover = await context.newPage();
  await cover.goto("about:blank");
  await cover.bringToFront();
  await WaitFor(page, "the pause of a hidden tab", (s) => s.state === "paused", 5000);
  await Sleep(500);
  const hidden = await coreShare(browser, 3000);
  console.log(
    `with the tab hidden the browser uses ${(hidden.share * 100).toFixed(1)} % of a core (${hidden.parts})`,
  );
  assert.ok(hidden.share <= 0.05, `${(hidden.share * 100).toFixed(1)} % of a core with the tab hidden`);
  await page.bringToFront();
  const shownAgain = await page.evaluate(() => window.viewerStats.frames);
  await WaitFor(
    page,
    "frames once the tab is seen again",
    (s) => s.state === "running" && s.frames > shownAgain + 20,
    10000,
  );
  await cover.close();

  // The pause control stops the frames and goes on where it stopped.
  await page.click("#pause");
  const paused = await WaitFor(page, "the pause", (s) => s.state === "paused", 5000);
  await Sleep(1000);
  const stillPaused = await page.evaluate(() => window.viewerStats);
  assert.ok(
    stillPaused.frames - paused.frames <= 2,
    `${stillPaused.frames - paused.frames} frames while paused`,
  );
  assert.equal(await page.$eval("#pause", (e) => e.getAttribute("aria-pressed")), "true");
  await page.click("#pause");
  await WaitFor(
    page,
    "frames after Resume",
    (s) => s.state === "running" && s.frames > stillPaused.frames + 20,
    10000,
  );

  // A second visit: every file is revalidated, none sent again.
  transfer.reset();
  await page.reload();
  await WaitFor(page, "the viewer on the second visit", (s) => s.firstViewerFrameMs !== null, 60000);
  const secondVisit = transfer.bytes;
  console.log(`second visit: ${(secondVisit / 1e3).toFixed(1)} kB transferred`);
  assert.ok(secondVisit <= 100e3, `the second visit transferred ${secondVisit} bytes`);
  await context.close();
}

async function phoneVisitor(browser, url, reference, results, problems, requests) {
  const { context, page, own } = await openVisitor(browser, url, phone, problems, requests);
  await page.goto(url);
  await page.waitForSelector("#start:not([hidden])");
  await Sleep(500);
  assert.deepEqual(
    own.filter((u) => u.includes("wdosbox")),
    [],
    "the phone downloaded the emulator before the tap",
  );
  assert.match(await page.$eval("#status", (e) => e.textContent), /Tap Start/);
  await checkLayout(page, "phone_before_start", results);
  // The pad is there only while a program runs, and keeps its place when it is not shown.
  const padShown = () => page.$eval("#pad", (e) => e.checkVisibility({ visibilityProperty: true }));
  const padHeight = () => page.$eval("#pad", (e) => e.getBoundingClientRect().height);
  assert.equal(await padShown(), false, "the pad shows before Start");
  const padHeightBefore = await padHeight();
  await page.tap("#start");
  await WaitFor(page, "the viewer's first frame on the phone", (s) => s.firstViewerFrameMs !== null, 90000);
  await WaitFor(page, "the end of the opening", (s) => s.frames > 250, 30000);
  assert.match(await page.$eval("#status", (e) => e.textContent), /on the pad/);
  assert.equal(await padShown(), true, "the pad is hidden while the program runs");
  assert.equal(await padHeight(), padHeightBefore, "the pad changed its place when the program started");
  await checkLayout(page, "running_390x844", results);
  const padButton = async (key) => {
    const r = await page.$eval(`#pad [data-key="${key}"]`, (e) => {
      const b = e.getBoundingClientRect();
      return { x: b.left + b.width / 2, y: b.top + b.height / 2, width: b.width, height: b.height };
    });
    // A thumb's width: at least 44 CSS pixels each way.
    assert.ok(r.width >= 44 && r.height >= 44, `the pad's ${key} is ${r.width}x${r.height}`);
    return r;
  };
  for (const [key, topRow] of [
    ["ArrowDown", 146],
    ["ArrowUp", 4],
  ]) {
    const at = await padButton(key);
    await holdAndMatch(
      page,
      reference,
      results,
      `pad_${key}`,
      topRow,
      () => page.touchscreen.touchStart(at.x, at.y),
      () => page.touchscreen.touchEnd(),
    );
  }
  const esc = await padButton("Escape");
  await page.touchscreen.tap(esc.x, esc.y);
  const ended = await WaitFor(page, "the end of the program on the phone", (s) => s.state === "ended", 20000);
  assert.equal(ended.exitCode, 0);
  assert.equal(await padShown(), false, "the pad still shows after the program ended");
  await checkLayout(page, "ended_390x844", results);
  await context.close();
}

async function failingVisitor(browser, url, results, problems, requests) {
  const { context, page } = await openVisitor(browser, url, desktopSizes[0], problems, requests);
  page.failOnPurpose = true;
  await page.setRequestInterception(true);
  page.on("request", (r) => (r.url().endsWith("wdosbox-x.wasm") ? r.abort("failed") : r.continue()));
  await page.goto(url);
  await WaitFor(page, "the failure", (s) => s.state === "failed", 30000);
  assert.match(await page.$eval("#status", (e) => e.textContent), /could not run/);
  // (A change to touch would reload the page: the phone's size is taken without it.)
  for (const size of [...desktopSizes, { width: 390, height: 844, deviceScaleFactor: 3 }]) {
    await page.setViewport(size);
    const seen = await checkLayout(page, `failed_${size.width}x${size.height}`, results);
    assert.ok(seen.again, "the failed page offers no Start again");
  }
  await context.close();
}

// A visitor whose first emulator shows nothing (its frames are held back, as a trapped worker
// draws none): within seconds the page says so and starts it again, and the viewer runs.
async function stallingVisitor(browser, url, problems, requests) {
  const { context, page } = await openVisitor(browser, url, desktopSizes[0], problems, requests);
  await page.evaluateOnNewDocument(() => {
    let real;
    let calls = 0;
    Object.defineProperty(window, "emulators", {
      configurable: true,
      get: () => real,
      set: (value) => {
        real = value;
        const start = value.dosboxXWorker.bind(value);
        value.dosboxXWorker = async (...args) => {
          const machine = await start(...args);
          if (++calls > 1) return machine;
          const events = machine.events();
          return new Proxy(machine, {
            get: (target, name) =>
              name === "events"
                ? () => new Proxy(events, { get: (e, n) => (n === "onFrame" ? () => {} : e[n].bind(e)) })
                : typeof target[name] === "function"
                  ? target[name].bind(target)
                  : target[name],
          });
        };
      },
    });
  });
  const statuses = [];
  await page.exposeFunction("noteStatus", (text) => statuses.push(text));
  await page.evaluateOnNewDocument(() =>
    addEventListener("DOMContentLoaded", () => {
      const status = document.getElementById("status");
      new MutationObserver(() => window.noteStatus(status.textContent)).observe(status, { childList: true });
    }),
  );
  await page.goto(url);
  const running = await WaitFor(
    page,
    "the viewer after a stalled start",
    (s) => s.firstViewerFrameMs !== null,
    60000,
  );
  assert.equal(running.restarts, 1);
  assert.ok(
    statuses.some((t) => /showed nothing within \d+ s; starting it again/.test(t)),
    `the page did not say it started again: ${JSON.stringify(statuses)}`,
  );
  console.log(
    `stalled start: the viewer's first frame at ${Math.round(running.firstViewerFrameMs)} ms, after a restart`,
  );
  await context.close();
}

// Visitors for whom nothing should start by itself: one who asks for reduced motion, one
// without JavaScript, and one who opened the file from disk.
async function quietVisitors(browser, url, folder, results, problems, requests) {
  const { context, page, own } = await openVisitor(browser, url, desktopSizes[0], problems, requests);
  await page.emulateMediaFeatures([{ name: "prefers-reduced-motion", value: "reduce" }]);
  await page.goto(url);
  await page.waitForSelector("#start:not([hidden])");
  await Sleep(500);
  assert.deepEqual(
    own.filter((u) => u.includes("wdosbox")),
    [],
    "the emulator started with reduced motion asked for",
  );
  await page.screenshot({ path: join(results, "reduced_motion.png") });

  const still = await context.newPage();
  await still.setViewport(desktopSizes[0]);
  await still.setJavaScriptEnabled(false);
  await still.goto(url);
  const notice = await still.$eval(".notice", (e) => {
    const r = e.getBoundingClientRect();
    const inView = e.checkVisibility() && r.top >= 0 && r.bottom <= innerHeight && r.right <= innerWidth;
    return inView && e.textContent;
  });
  assert.match(notice || "", /needs JavaScript/, "without JavaScript the page says nothing about it in view");
  await still.screenshot({ path: join(results, "no_javascript.png") });

  const local = await context.newPage();
  await local.goto(pathToFileURL(join(folder, "index.html")).href);
  await local.waitForFunction(() => /make web/.test(document.getElementById("status").textContent), {
    timeout: 10000,
  });
  await context.close();
}

// Each visitor has a browser and a server of its own, so each is a test of its own that
// can run beside the others; PAGE_VISITOR names one of them, and without it all run.
const visitors = {
  desktop: {
    title: "a desktop visitor sees pcsim's pictures, scrolls to the end and back, and ends it",
    reference: true,
    run: (v) => desktopVisitor(v.browser, v.url, v.reference, v.results, v.problems, v.requests),
  },
  returning: {
    title: "a desktop visitor starts it again, hides the tab, pauses, and visits again",
    run: (v) => returningVisitor(v.browser, v.url, v.problems, v.requests),
  },
  phone: {
    title: "a phone visitor starts with a tap and scrolls and ends with the pad",
    reference: true,
    run: (v) => phoneVisitor(v.browser, v.url, v.reference, v.results, v.problems, v.requests),
  },
  failing: {
    title: "a visitor whose emulator download fails is told so, in view",
    run: (v) => failingVisitor(v.browser, v.url, v.results, v.problems, v.requests),
  },
  stalling: {
    title: "a visitor whose first emulator shows nothing gets it started again",
    run: (v) => stallingVisitor(v.browser, v.url, v.problems, v.requests),
  },
  quiet: {
    title: "visitors with reduced motion, without JavaScript or from disk: nothing starts",
    run: (v) => quietVisitors(v.browser, v.url, v.folder, v.results, v.problems, v.requests),
  },
};

const chosen = process.env.PAGE_VISITOR ? process.env.PAGE_VISITOR.split(",") : Object.keys(visitors);
for (const name of chosen) {
  if (!visitors[name]) {
    throw new Error(`PAGE_VISITOR=${name}: no such visitor (${Object.keys(visitors).join(", ")})`);
  }
}

for (const name of chosen) {
  const visitor = visitors[name];
  test(`${name}: ${visitor.title}; no request leaves 127.0.0.1`, async () => {
    const folder = join(BuildDir(), "page");
    assert.ok(existsSync(join(folder, "index.html")), `${folder} holds no page (build the web target)`);
    const results = join(BuildDir(), "tests", "web", "results");
    mkdirSync(results, { recursive: true });
    const dir = TempDir(`page-${name}`);
    const { server, url } = await ServeFolder(folder);
    const browser = await LaunchChromium();
    const requests = [];
    const problems = [];
    try {
      const reference = visitor.reference ? PcsimReference(dir) : null;
      // Awaited where a picture is first matched; a failure meanwhile is reported there.
      reference?.catch(() => {});
      await visitor.run({ browser, url, folder, reference, results, problems, requests });
      assert.deepEqual(problems, []);
      const foreign = requests.filter(
        (u) => !/^(blob:|data:|about:)/.test(u) && new URL(u).hostname !== "127.0.0.1",
      );
      assert.deepEqual(foreign, [], "requests left 127.0.0.1");
      console.log(`${name}: ${requests.length} requests, all to 127.0.0.1`);
    } finally {
      await browser.close();
      server.close();
      RemoveDir(dir);
    }
  });
}
