// Builds the static page folder: the page, DOSBox-X in WebAssembly with its glue from npm,
// the shipped BANDS.EXE and the batch and settings that run it. Any static web server can
// serve the folder; nothing in it refers to another host.
// usage: node web/BuildPage.mjs BUILD_DIR OUT_DIR
import { copyFileSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { RunBatch } from "./RunBatch.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, "..");
const [buildDir, outDir] = process.argv.slice(2);
if (!buildDir || !outDir) {
  console.error("usage: node web/BuildPage.mjs BUILD_DIR OUT_DIR");
  process.exit(2);
}
const dist = join(root, "node_modules", "emulators", "dist");
const sources = [
  [join(here, "index.html"), "index.html"],
  [join(here, "viewer.css"), "viewer.css"],
  [join(here, "viewer.js"), "viewer.js"],
  [join(here, "dosbox.conf"), "dosbox.conf"],
  [join(buildDir, "BANDS.EXE"), "BANDS.EXE"],
  [join(buildDir, "tests", "dosbox", "helpers", "WAITKEY.COM"), "WAITKEY.COM"],
  [join(dist, "emulators.js"), "emulators/emulators.js"],
  [join(dist, "wdosbox-x.js"), "emulators/wdosbox-x.js"],
  [join(dist, "wdosbox-x.wasm"), "emulators/wdosbox-x.wasm"],
  [join(root, "node_modules", "emulators", "LICENSE"), "emulators/LICENSE"],
];
for (const [from] of sources) {
  if (!existsSync(from)) {
    console.error(`BuildPage: ${from} is missing` +
                  (from.includes("node_modules") ? " (build the node_modules target, which runs npm ci)" : " (build first)"));
    process.exit(1);
  }
}
mkdirSync(join(outDir, "emulators"), { recursive: true });
for (const [from, to] of sources) copyFileSync(from, join(outDir, to));
// The exit screen stays until a key: WAITKEY holds the batch, so no prompt is written under it.
writeFileSync(join(outDir, "RUN.BAT"), RunBatch({ before: ["CLS"], end: ["WAITKEY"] }));
const version = JSON.parse(readFileSync(join(root, "node_modules", "emulators", "package.json"), "utf8")).version;
writeFileSync(join(outDir, "emulators", "VERSION"), `emulators ${version} (npm), GPL-2.0\n`);
console.log(`page built in ${outDir}`);
