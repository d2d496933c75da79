// Every way a DOSBox-X frame of the viewer's session may differ from pcsim's frame of the
// same moment, in one place. Each is named, and everything else must match pixel for pixel.
//
// 1. The found screen (9-dot text, before the program switches to 8 dots) is drawn in each
//    machine's own BIOS font (pcsim's has other glyph shapes, small capitals for lower case),
//    so there each character cell is compared by what the fade changes: which cells show
//    text and in which colours, and the colour of the rest. The cursor blinks at each
//    machine's own phase, so its cell is left out.
// 2. Height: DOSBox-X hands on 392 lines of the 8-dot screen (28 rows of 14), pcsim 400.
//    Lines 392..399 are not compared.
// 3. One dot to the left: DOSBox-X reads Horizontal Pixel Panning 0 with the 9-dot meaning
//    (shift one dot) whenever the attribute controller's line-graphics bit is set, although
//    the sequencer draws 8-dot characters, for which 0 means no shift. pcsim is right: the
//    VGA's panning count follows the character width. So DOSBox-X's dot x is pcsim's dot
//    x + 1, and its dot 639, shifted in from the cell after column 79, is not compared.
// 4. Only for the page, which runs at the host's pace: the moment is found by the bars
//    (one period is 255 frames), and the banner colour, whose pulse has a period of 126
//    frames, must be one colour on the yellow-to-green path wherever pcsim shows its own
//    banner colour, not that same colour (option anyPulse).

import { createHash } from "node:crypto";

export const Width8 = 640, Height8 = 392;

// Compares one DOSBox-X frame with pcsim's. found: {rows: [text], cursor: [row, col]}
// describes the found screen. Returns {differing, box, sample}: differing dots or cells, 0 when equal.
export function Compare(dosboxx, pcsim, found, { anyPulse = false } = {}) {
  if (dosboxx.width === 720 && pcsim.width === 720 && dosboxx.height === 400 && pcsim.height === 400) {
    return Cells(dosboxx, pcsim, found.cursor);
  }
  if (dosboxx.width === Width8 && dosboxx.height === Height8 && pcsim.width === 640 && pcsim.height === 400) {
    const sourceX = (x) => (x === 639 ? -1 : x + 1);
    return anyPulse ? AnyPulse(dosboxx, pcsim, sourceX) : Pixels(dosboxx, pcsim, Width8, Height8, sourceX);
  }
  return { differing: dosboxx.width * dosboxx.height, box: null,
           sample: `sizes differ: DOSBox-X ${dosboxx.width}x${dosboxx.height}, pcsim ${pcsim.width}x${pcsim.height}` };
}

// The banner colour of an 8-dot frame: the commonest colour (r, 255, 0) with r below 255,
// or yellow itself when no other shows (the pulse starts at yellow).
function PulseColour(p) {
  const count = new Map();
  for (let i = 0; i < p.rgb.length; i += 3) {
    if (p.rgb[i + 1] === 255 && p.rgb[i + 2] === 0) count.set(p.rgb[i], (count.get(p.rgb[i]) ?? 0) + 1);
  }
  let best = -1, most = 0;
  for (const [r, n] of count) if (n > most) { best = r; most = n; }
  return best;
}

function AnyPulse(a, b, sourceX) {
  const pulse = PulseColour(b);
  let own = -1, differing = 0, sample = "";
  const box = [Width8, Height8, -1, -1];
  for (let y = 0; y < Height8; ++y) {
    for (let x = 0; x < Width8; ++x) {
      const bx = sourceX(x);
      if (bx < 0) continue;
      const i = (y * a.width + x) * 3, j = (y * b.width + bx) * 3;
      let same;
      if (b.rgb[j] === pulse && b.rgb[j + 1] === 255 && b.rgb[j + 2] === 0) {
        if (own < 0 && a.rgb[i + 1] === 255 && a.rgb[i + 2] === 0) own = a.rgb[i];
        same = a.rgb[i] === own && a.rgb[i + 1] === 255 && a.rgb[i + 2] === 0;
      } else {
        same = a.rgb[i] === b.rgb[j] && a.rgb[i + 1] === b.rgb[j + 1] && a.rgb[i + 2] === b.rgb[j + 2];
      }
      if (same) continue;
      if (!differing++) {
        sample = `first at (${x},${y}): page ${a.rgb.slice(i, i + 3).join(",")}, pcsim ${b.rgb.slice(j, j + 3).join(",")}`;
      }
      box[0] = Math.min(box[0], x); box[1] = Math.min(box[1], y);
      box[2] = Math.max(box[2], x); box[3] = Math.max(box[3], y);
    }
  }
  return { differing, box: differing ? box : null, sample };
}

// Per 9 x 16 cell: the sorted set of colours it shows.
function Cells(a, b, cursor) {
  let differing = 0, sample = "";
  const box = [80, 25, -1, -1];
  const colours = (p, row, col) => {
    const set = new Set();
    for (let y = row * 16; y < row * 16 + 16; ++y) {
      for (let x = col * 9; x < col * 9 + 9; ++x) {
        const i = (y * 720 + x) * 3;
        set.add((p.rgb[i] << 16) | (p.rgb[i + 1] << 8) | p.rgb[i + 2]);
      }
    }
    return [...set].sort((u, v) => u - v).map((c) => c.toString(16).padStart(6, "0")).join(" ");
  };
  for (let row = 0; row < 25; ++row) {
    for (let col = 0; col < 80; ++col) {
      if (row === cursor[0] && col === cursor[1]) continue;
      const ca = colours(a, row, col), cb = colours(b, row, col);
      if (ca === cb) continue;
      if (!differing++) sample = `first cell at row ${row}, column ${col}: DOSBox-X shows ${ca}, pcsim ${cb}`;
      box[0] = Math.min(box[0], col); box[1] = Math.min(box[1], row);
      box[2] = Math.max(box[2], col); box[3] = Math.max(box[3], row);
    }
  }
  return { differing, box: differing ? box : null, sample };
}

// A key of the dots that Compare looks at in an 8-dot frame, in pcsim's places: equal keys
// mean frames that Compare finds equal. For a search among many frames.
export function Key8(picture) {
  const fromPcsim = picture.height === 400;
  const bytes = Buffer.alloc(639 * Height8 * 3);
  for (let y = 0; y < Height8; ++y) {
    const start = (y * 640 + (fromPcsim ? 1 : 0)) * 3;
    picture.rgb.copy(bytes, y * 639 * 3, start, start + 639 * 3);
  }
  return createHash("sha1").update(bytes).digest("hex");
}

// sourceX(x, y): the pcsim dot that DOSBox-X's dot (x, y) must equal, or -1 to skip it.
function Pixels(a, b, width, height, sourceX) {
  let differing = 0, sample = "";
  const box = [width, height, -1, -1];
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const bx = sourceX(x, y);
      if (bx < 0) continue;
      const i = (y * a.width + x) * 3, j = (y * b.width + bx) * 3;
      if (a.rgb[i] === b.rgb[j] && a.rgb[i + 1] === b.rgb[j + 1] && a.rgb[i + 2] === b.rgb[j + 2]) continue;
      if (!differing++) {
        sample = `first at (${x},${y}): DOSBox-X ${a.rgb.slice(i, i + 3).join(",")}, pcsim ${b.rgb.slice(j, j + 3).join(",")}`;
      }
      box[0] = Math.min(box[0], x); box[1] = Math.min(box[1], y);
      box[2] = Math.max(box[2], x); box[3] = Math.max(box[3], y);
    }
  }
  return { differing, box: differing ? box : null, sample };
}
