// The probe programs of tests/data/probes, each printing what the BIOS and DOS services
// return ("name value" lines), run in pcsim and in DOSBox-X and compared field by field.
// A field may differ only where ProbeDifferences names the difference, with the side that
// follows the documented behaviour; a named difference that no longer shows fails too, so
// the list stays true. A probe that reads typed keys has a key script beside its source
// (keyboard.keys for keyboard.asm): pcsim plays it through --keys, and DOSBox-X gets the
// same keys as key events once the probe shows that it waits for them.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { FramePeriodMs, RunDosBoxX } from "./DosBoxX.mjs";
import { KeyEvents } from "./KeyScript.mjs";
import { ProbeDifferences, ProbeRanges } from "./ProbeDifferences.mjs";
import { BuildDir, PcsimPath, RemoveDir, TempDir } from "./Pcsim.mjs";
import { spawnSync } from "node:child_process";

const ProbeDir = () => join(BuildDir(), "tests", "probes");
const Probes = () => readdirSync(ProbeDir()).filter((f) => f.endsWith(".EXE")).map((f) => f.slice(0, -4)).sort();
const SourceDir = join(dirname(fileURLToPath(import.meta.url)), "..", "data", "probes");
const KeyScriptPath = (name) => join(SourceDir, `${name.toLowerCase()}.keys`);
const HasKeys = (name) => existsSync(KeyScriptPath(name));

// The probe's sign that it waits for keys: a light magenta block in the top right cell
// (KeysReady in probe.inc), looked for in the middle of the cell.
function MarkerShows(rgb, width, height) {
  if (width < 640 || height < 16) return false;
  const cell = width / 80, at = (8 * width + Math.floor(79 * cell + cell / 2)) * 3;
  return rgb[at] > 0xC0 && rgb[at + 1] > 0x30 && rgb[at + 1] < 0x80 && rgb[at + 2] > 0xC0;
}

// The "name value" lines in order; a name printed more than once is numbered (name#2 ...).
function Fields(text) {
  const fields = new Map();
  for (const line of text.split(/\r?\n/)) {
    const m = /^([a-z0-9_]+) ([0-9A-F]+)$/.exec(line);
    if (!m) continue;
    let key = m[1];
    for (let n = 2; fields.has(key); ++n) key = `${m[1]}#${n}`;
    fields.set(key, m[2]);
  }
  return fields;
}

function RunProbeInPcsim(name) {
  const dir = TempDir(`probe-${name}`);
  try {
    const out = join(dir, "out.txt");
    const keys = HasKeys(name) ? ["--keys", KeyScriptPath(name)] : [];
    const r = spawnSync(PcsimPath(), [join(ProbeDir(), `${name}.EXE`), "--console-out", out, "--frames", "3000", ...keys],
                        { encoding: "utf8" });
    assert.equal(r.status, 0, `pcsim ran ${name}.EXE to exit code ${r.status}: ${r.stderr}`);
    return Fields(readFileSync(out, "latin1"));
  } finally {
    RemoveDir(dir);
  }
}

async function RunProbesInDosBoxX(names) {
  const files = Object.fromEntries(names.map((n) => [`${n}.EXE`, readFileSync(join(ProbeDir(), `${n}.EXE`))]));
  const batch = ["@ECHO OFF", ...names.map((n) => `${n}.EXE > ${n}.TXT`), "ECHO done> DONE.TXT"].join("\r\n") + "\r\n";
  const scripts = new Map(names.filter(HasKeys).map((n) => [n, KeyEvents(readFileSync(KeyScriptPath(n), "utf8"))]));
  const typed = new Set();
  let playing = null;
  const run = await RunDosBoxX({
    files, batch, collect: names.map((n) => `${n}.TXT`), timeoutMs: 60000,
    onFrame: (frame, rgb, width, height, machine) => {
      if (playing || !MarkerShows(rgb, width, height)) return;
      // The probe that runs is the last whose output file the batch has opened.
      const current = names.filter((n) => machine.Exists(`${n}.TXT`)).pop();
      if (!scripts.has(current) || typed.has(current)) return;
      typed.add(current);
      playing = { name: current, events: scripts.get(current).events, startMs: machine.EmulatedMs(), next: 0 };
    },
    onTime: (machine) => {
      if (!playing) return;
      const { events, startMs } = playing;
      while (playing.next < events.length && startMs + events[playing.next].frame * FramePeriodMs <= machine.EmulatedMs()) {
        const e = events[playing.next++];
        machine.SendKey(e.code, e.pressed);
      }
      if (playing.next === events.length) playing = null;
    },
  }).catch((e) => {
    // A probe that waits for a key it never gets holds the batch until the time runs out.
    const typing = [...typed].map((n) => (playing?.name === n ? `${n} (${playing.next} of ${playing.events.length} ` +
                                          "key events sent)" : `${n} (all its keys sent)`));
    throw new Error(`${e.message}; keys typed for: ${typing.join(", ") || "no probe"}`);
  });
  for (const name of scripts.keys()) assert.ok(typed.has(name), `DOSBox-X: ${name}.EXE never showed that it waits for keys`);
  const out = {};
  for (const n of names) {
    const bytes = run.files[`${n}.TXT`];
    assert.ok(bytes, `DOSBox-X wrote no ${n}.TXT`);
    out[n] = Fields(new TextDecoder("latin1").decode(bytes));
  }
  return out;
}

test("each named difference is named once, with the side that is right", () => {
  const names = ProbeDifferences.map((d) => `${d.Probe}.${d.Field}`);
  assert.deepEqual(names.filter((n, i) => names.indexOf(n) !== i), [], "named twice");
  const unsided = ProbeDifferences.filter((d) => !["pcsim", "DOSBox-X", "both"].includes(d.Right) || !d.Why);
  assert.deepEqual(unsided.map((d) => `${d.Probe}.${d.Field}`), [], "no side or no reason");
});

test("every probe field is the same in pcsim and DOSBox-X, or a named difference", async () => {
  const names = Probes();
  assert.ok(names.length > 0, `no probes in ${ProbeDir()}`);
  const dosboxx = await RunProbesInDosBoxX(names);
  const unexplained = [], seen = new Set();
  for (const name of names) {
    const pcsim = RunProbeInPcsim(name), peer = dosboxx[name];
    assert.ok(pcsim.size > 0, `${name}: pcsim printed no fields`);
    for (const key of new Set([...pcsim.keys(), ...peer.keys()])) {
      const a = pcsim.get(key) ?? "(none)", b = peer.get(key) ?? "(none)";
      const range = ProbeRanges[`${name}.${key}`];
      if (range) {
        for (const [side, v] of [["pcsim", a], ["DOSBox-X", b]]) {
          const n = parseInt(v, 16);
          if (!(n >= range[0] && n <= range[1])) unexplained.push(`${name}.${key}: ${side} ${v} outside ${range}`);
        }
        continue;
      }
      if (a === b) continue;
      const known = ProbeDifferences.find((d) => d.Probe === name && d.Field === key);
      if (known && known.Pcsim === a && known.DosBoxX === b) {
        seen.add(known);
        continue;
      }
      unexplained.push(`${name}.${key}: pcsim ${a}, DOSBox-X ${b}`);
    }
  }
  const stale = ProbeDifferences.filter((d) => !seen.has(d)).map((d) => `${d.Probe}.${d.Field}`);
  assert.deepEqual(unexplained, [], "fields that differ with no named difference");
  assert.deepEqual(stale, [], "named differences that no longer show");
});
