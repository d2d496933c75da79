// The project's own simulator, run through its command line, and its pictures read back.
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const { PNG } = require("pngjs");

export function BuildDir() {
  const dir = process.env.BANDS_BUILD_DIR;
  if (!dir) throw new Error("BANDS_BUILD_DIR is not set (the CMake build folder with pcsim and BANDS.EXE)");
  return dir;
}

export const PcsimPath = () => process.env.PCSIM || join(BuildDir(), "pcsim");
export const ProgramPath = () => process.env.BANDS_EXE || join(BuildDir(), "BANDS.EXE");

// Runs pcsim on the shipped program; returns {status, stdout, stderr}.
export function RunPcsim(args) {
  const r = spawnSync(PcsimPath(), [ProgramPath(), ...args], { encoding: "utf8", maxBuffer: 1 << 26 });
  if (r.error) throw new Error(`pcsim did not start: ${r.error.message}`);
  return r;
}

// The same, in the background: resolves with {status, stderr} once pcsim has ended.
export function RunPcsimInBackground(args) {
  return new Promise((ok, fail) => {
    const child = spawn(PcsimPath(), [ProgramPath(), ...args], { stdio: ["ignore", "ignore", "pipe"] });
    let stderr = "";
    child.stderr.setEncoding("utf8");
    child.stderr.on("data", (d) => (stderr += d));
    child.on("error", (e) => fail(new Error(`pcsim did not start: ${e.message}`)));
    child.on("close", (status, signal) => ok({ status: status ?? signal, stderr }));
  });
}

export function TempDir(tag) {
  return mkdtempSync(join(tmpdir(), `bands-${tag}-`));
}

export const RemoveDir = (dir) => rmSync(dir, { recursive: true, force: true });

// A picture: width, height and packed RGB bytes.
export function ReadPng(file) {
  const png = PNG.sync.read(readFileSync(file));
  const rgb = Buffer.alloc(png.width * png.height * 3);
  for (let i = 0, j = 0; i < png.data.length; i += 4, j += 3) {
    rgb[j] = png.data[i];
    rgb[j + 1] = png.data[i + 1];
    rgb[j + 2] = png.data[i + 2];
  }
  return { width: png.width, height: png.height, rgb };
}

export function WritePng(file, picture) {
  const png = new PNG({ width: picture.width, height: picture.height });
  for (let i = 0, j = 0; j < picture.rgb.length; i += 4, j += 3) {
    png.data[i] = picture.rgb[j];
    png.data[i + 1] = picture.rgb[j + 1];
    png.data[i + 2] = picture.rgb[j + 2];
    png.data[i + 3] = 255;
  }
  require("node:fs").writeFileSync(file, PNG.sync.write(png));
}

// A binary PPM as pcsim writes it: "P6\n<width> <height>\n255\n" and the RGB bytes.
export function ReadPpm(file) {
  const bytes = readFileSync(file);
  const header = /^P6\n(\d+) (\d+)\n255\n/.exec(bytes.subarray(0, 32).toString("latin1"));
  if (!header) throw new Error(`${file}: not a binary PPM`);
  const width = Number(header[1]), height = Number(header[2]);
  const rgb = bytes.subarray(header[0].length);
  if (rgb.length !== width * height * 3) throw new Error(`${file}: ${rgb.length} bytes for ${width}x${height}`);
  return { width, height, rgb };
}

// Frame N of a --record-raw (PPM) or --record (PNG) folder, or null past the end of the run.
export function RecordedFrame(dir, n) {
  const name = join(dir, `frame_${String(n).padStart(6, "0")}`);
  if (existsSync(`${name}.ppm`)) return ReadPpm(`${name}.ppm`);
  return existsSync(`${name}.png`) ? ReadPng(`${name}.png`) : null;
}
