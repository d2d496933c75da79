// A BANDS.EXE written by the content tool from the built one with an author's texts, and
// pcsim's frames of it at the top of the text in the frame loop, to hold another
// emulator's picture of the same EXE against.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { Compare } from "./KnownDifferences.mjs";
import { BuildDir, PcsimPath, RecordedFrame } from "./Pcsim.mjs";

// Returns { exe (its bytes), record (pcsim's frames), frames (their numbers at row 4) }.
export function BuildAuthorProgram(dir, info, credits, toolOptions = []) {
  writeFileSync(join(dir, "info.txt"), info);
  writeFileSync(join(dir, "credits.txt"), credits);
  const exe = join(dir, "MINE.EXE");
  const tool = spawnSync(
    join(BuildDir(), "tools", "content_compiler"),
    [
      "--exe",
      join(BuildDir(), "BANDS.EXE"),
      "--info",
      join(dir, "info.txt"),
      "--credits",
      join(dir, "credits.txt"),
      ...toolOptions,
      "--write-exe",
      exe,
    ],
    { encoding: "utf8" },
  );
  assert.equal(tool.status, 0, tool.stderr);
  const record = join(dir, "pcsim");
  const watch = join(dir, "rows.csv");
  // The code is the built program's, byte for byte: so are its symbols.
  const run = spawnSync(
    PcsimPath(),
    [
      exe,
      "--symbols",
      join(BuildDir(), "BANDS.elf"),
      "--frames",
      "450",
      "--record-raw",
      record,
      "--watch",
      "TopRow",
      "--watch-out",
      watch,
    ],
    { encoding: "utf8" },
  );
  assert.equal(run.status, 124, run.stderr);
  const frames = readFileSync(watch, "utf8")
    .trim()
    .split("\n")
    .slice(1)
    .map((line) => line.split(",").map(Number))
    .filter(([, topRow]) => topRow === 4)
    .map(([frame]) => frame);
  assert.ok(frames.length > 100, "pcsim never reached the frame loop");
  return { exe: readFileSync(exe), record, frames };
}

// The pcsim frame of `frames` (all of the reference's unless given) that `picture` (8-dot,
// as DOSBox-X hands it on) matches best, any moment of the banner pulse: { frame,
// differing, box, sample }, or null. The search stops at the first exact match.
export function BestMatch(picture, reference, frames = reference.frames) {
  let best = null;
  for (const frame of frames) {
    const p = RecordedFrame(reference.record, frame);
    if (!p) continue;
    const r = Compare(picture, p, null, { anyPulse: true });
    if (!best || r.differing < best.differing) best = { frame, ...r };
    if (!r.differing) break;
  }
  return best;
}
