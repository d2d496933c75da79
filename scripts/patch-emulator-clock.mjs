// Lets a host replace the emulator's clock: DOSBox-X's glue file gets one call at the top of
// syncSleep, where the core asks to wait, so a test can advance time only as emulated time
// passes and every run gives the same frames. A no-op unless the host defines
// globalThis.EmulatedClockSleep. Runs after `npm ci`; refuses any glue file it was not made for.
import { createHash } from "node:crypto";
import { readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

// usage: node scripts/patch-emulator-clock.mjs [GLUE_FILE]  (default: the installed one)
const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const glue = process.argv[2] ?? join(root, "node_modules", "emulators", "dist", "wdosbox-x.js");
const Pristine = "83e8b6258fb2bf36f4eb1257dffd6df0b5401db250e251abcab41cc28672b182";  // emulators 8.4.2
const Hooks = [
  ["function syncSleep(ms,nonSkippable){", "if(globalThis.EmulatedClockSleep?.(ms,nonSkippable,Asyncify.state))return;"],
];
const Unpatch = (t) => Hooks.reduce((t, [anchor, hook]) => t.replace(anchor + hook, anchor), t);
const Patch = (t) => Hooks.reduce((t, [anchor, hook]) => t.replace(anchor, anchor + hook), t);

const Sha256 = (text) => createHash("sha256").update(text).digest("hex");
let text;
try {
  text = readFileSync(glue, "utf8");
} catch {
  console.error(`patch-emulator-clock: ${glue} is missing; run npm ci first`);
  process.exit(1);
}
if (Hooks.every(([anchor, hook]) => text.includes(anchor + hook))) {
  if (Sha256(Unpatch(text)) !== Pristine) {
    console.error(`patch-emulator-clock: ${glue} carries the hook but is not emulators 8.4.2's file`);
    process.exit(1);
  }
  process.exit(0);
}
if (Sha256(text) !== Pristine) {
  console.error(`patch-emulator-clock: ${glue} is not the file of emulators 8.4.2 (sha256 ${Sha256(text)}); ` +
                `the clock hook was made for that version only`);
  process.exit(1);
}
writeFileSync(glue, Patch(text));
console.log("patch-emulator-clock: emulated-clock hook added to emulators/dist/wdosbox-x.js");
