#!/usr/bin/env python3
"""Writes src/content/info.txt, the release info text the viewer shows.

The words, the block-letter banners and the row layout live here; the
output is the committed source the content compiler reads. Each output line
is "2|text" (body text) or "3|text" (banners and the contents heading).

    python3 tools/content/make_info.py [OUT]    (default src/content/info.txt)

The script checks its own result and refuses to write a text that does not
fit: row count, row tags, width, character set and justified prose.
"""
import os
import sys

ROWS = 166
WIDTH = 80
PROSE_LEFT = 2
PROSE_RIGHT = 77
PROSE_WIDTH = PROSE_RIGHT - PROSE_LEFT + 1
BANNER_ROWS = ({2, 3, 4, 5, 6, 7, 8, 9, 13}
               | set(range(24, 28)) | set(range(40, 44)) | set(range(58, 62))
               | set(range(78, 82)) | set(range(98, 102)) | set(range(112, 116))
               | set(range(128, 132)) | set(range(152, 156)))
ALLOWED = set(chr(c) for c in range(0x20, 0x7F)) | set("█▄▌▐▀─═∙·≈■¿")

# Cell-level drawing alphabet for the block letters: one code per cell.
CELL = {'#': '█', 'T': '▀', 'L': '▄', '[': '▌', ']': '▐', '.': ' '}

# Title letters: 5 cells wide, 8 rows high (16 half-block pixel rows).
TITLE_FONT = {
    'O': ["L###L", "#[.]#", "#[.]#", "#[.]#", "#[.]#", "#[.]#", "#[.]#", "T###T"],
    'B': ["####L", "#[.]#", "#[.]#", "####T", "#[.]#", "#[.]#", "#[.]#", "####T"],
    'S': ["L####", "#[...", "#[...", "T###L", "...]#", "...]#", "...]#", "####T"],
    'I': ["]###[", ".]#[.", ".]#[.", ".]#[.", ".]#[.", ".]#[.", ".]#[.", "]###["],
    'D': ["####L", "#[.]#", "#[.]#", "#[.]#", "#[.]#", "#[.]#", "#[.]#", "####T"],
    'A': ["L###L", "#[.]#", "#[.]#", "#####", "#[.]#", "#[.]#", "#[.]#", "#[.]#"],
    'N': ["##..#", "##..#", "##L.#", "#T#.#", "#.#.#", "#.TL#", "#..##", "#..##"],
    'F': ["#####", "#[...", "#[...", "####.", "#[...", "#[...", "#[...", "#[..."],
    'L': ["#[...", "#[...", "#[...", "#[...", "#[...", "#[...", "#[...", "#####"],
    'U': ["#[.]#", "#[.]#", "#[.]#", "#[.]#", "#[.]#", "#[.]#", "#[.]#", "T###T"],
    'X': ["##.##", "]#.#[", ".###.", ".]#[.", ".]#[.", ".###.", "]#.#[", "##.##"],
}

# Section banner letters: 4 rows high (8 half-block pixel rows), widths vary.
BANNER_FONT = {
    'A': ["L###L", "#[.]#", "#####", "#[.]#"],
    'C': ["L####", "#[...", "#[...", "T####"],
    'D': ["####L", "#[.]#", "#[.]#", "####T"],
    'E': ["#####", "##LL.", "##TT.", "#####"],
    'G': ["L####", "#[.LL", "#[.]#", "T###T"],
    'H': ["#[.]#", "##L##", "##T##", "#[.]#"],
    'I': ["###", "]#[", "]#[", "###"],
    'M': ["##L.L##", "#[T#T]#", "#[...]#", "#[...]#"],
    'N': ["##..#", "#T#.#", "#.#L#", "#..##"],
    'O': ["L###L", "#[.]#", "#[.]#", "T###T"],
    'R': ["####L", "#[.]#", "####T", "#[.]#"],
    'S': ["L####", "##LL.", ".TT##", "####T"],
    'T': ["#####", ".]#[.", ".]#[.", ".]#[."],
    'U': ["#[.]#", "#[.]#", "#[.]#", "T###T"],
    'W': ["#[...]#", "#[...]#", "#[L#L]#", "T##T##T"],
    'Y': ["#[.]#", "T###T", ".]#[.", ".]#[."],
}


def Spell(font, word, height):
    rows = [""] * height
    for i, ch in enumerate(word):
        glyph = font[ch]
        for r in range(height):
            rows[r] += (" " if i else "") + "".join(CELL[c] for c in glyph[r])
    return rows


def Centre(text, width=WIDTH):
    return " " * ((width - len(text)) // 2) + text


def Justify(paragraph):
    """Lines of a paragraph, each from PROSE_LEFT; all but the last end at PROSE_RIGHT."""
    words = paragraph.split()
    lines, current = [], []
    for word in words:
        if current and len(" ".join(current + [word])) > PROSE_WIDTH:
            lines.append(current)
            current = [word]
        else:
            current.append(word)
    lines.append(current)
    out = []
    for n, line in enumerate(lines):
        if n == len(lines) - 1 or len(line) == 1:
            text = " ".join(line)
        else:
            gaps = len(line) - 1
            spare = PROSE_WIDTH - sum(len(w) for w in line)
            # Wider gaps alternate between the left and right end of a line so
            # the spaces do not pile up on one side of the column.
            widths = [spare // gaps] * gaps
            extra = spare - sum(widths)
            order = list(range(gaps)) if n % 2 == 0 else list(reversed(range(gaps)))
            for g in order[:extra]:
                widths[g] += 1
            text = line[0]
            for w, word in zip(widths, line[1:]):
                text += " " * w + word
        out.append(" " * PROSE_LEFT + text)
    return out


def Prose(*paragraphs):
    lines = []
    for p in paragraphs:
        lines += Justify(p)
    return lines


def Leader(left, right, right_column, indent=PROSE_LEFT):
    """left, a run of middle dots, then right starting at right_column."""
    head = " " * indent + left + " "
    dots = right_column - 1 - len(head)
    if dots < 3:
        raise SystemExit("leader too short for: " + left)
    return head + "·" * dots + " " + right


def Bullet(text, indent=4):
    return " " * indent + "∙ " + text


def SectionBanner(word):
    rows = Spell(BANNER_FONT, word, 4)
    n = len(rows[0])
    start = (WIDTH - n) // 2
    out = []
    for r, row in enumerate(rows):
        if r == 2:
            left = " ■" + "▄" * (start - 4) + "  "
            right = "  " + "▄" * (PROSE_RIGHT - (start + n + 2) + 1) + "■"
            out.append(left + row + right)
        else:
            out.append(" " * start + row)
    return out


def Spaced(word):
    return " ".join(word)


def Dotted(text):
    return "  ".join("∙" + "∙".join(word) + "∙" for word in text.split())


# ---------------------------------------------------------------- the text

TOC = [
    ("A", "Intro", "what PRiSMaTiCBaNDS is, and why it glows"),
    ("B", "Usage", "starting it, the keys, and leaving again"),
    ("C", "System", "what your machine needs, and where it ran"),
    ("D", "Crew", "the five of obsidianflux and who did what"),
    ("E", "History", "from a sketch on a timetable to release"),
    ("F", "Greets", "hellos to the groups that kept us going"),
    ("G", "Inside", "how the bars, the split and the scroll work"),
    ("H", "Contact", "our board, our post box, and how to join"),
]

INTRO = Prose(
    "Welcome to PRiSMaTiCBaNDS, the first info viewer made by obsidianflux. "
    "What you are reading is the program and its manual in one: a small "
    "executable that carries this text inside it, shows it on a clean 80 "
    "column screen in a font of its own, and paints three soft bars of "
    "red, green and blue behind the words while you read. No file to load, "
    "nothing to set up, nothing to install: copy it, type its name, done.",
    "We wrote it because every release needs an info file, and most info "
    "files end up being read in a grey font on a black screen with whatever "
    "viewer happens to be at hand. A release deserves better than that. "
    "This is our answer: a text that glows, pulses and scrolls as smoothly "
    "as the hardware allows, and a frame for all the words we will put out "
    "from now on. So scroll slowly, read on, and keep an eye on the bars.",
)

USAGE = Prose(
    "Start the viewer from the DOS prompt by typing its name and pressing "
    "Enter; it takes no arguments and reads no files. First it looks at the "
    "machine: without a 386, a VGA or DOS 5 it says so in one line, rings "
    "the bell and returns to the prompt. Otherwise the screen fades to "
    "black, the text fades in and the blue panel slides up into its place.",
    "Hold the Down arrow to scroll towards the end and the Up arrow to "
    "scroll back; keys 8 and 2 on the numeric keypad do the same. The text "
    "moves one row per display frame while you hold the key, some seventy "
    "rows a second, and the whole text goes by in about two seconds. With "
    "two keys held down, the one you pressed last decides the direction.",
    "Press Esc, on its own, to leave: the standard text mode returns, three "
    "credit lines appear at the top of the screen and you are back at the "
    "prompt. Ctrl+C, Ctrl+Break and the reset keys are locked out while the "
    "viewer runs, so a slip of the hand cannot leave the screen in a mess.",
)

SYSTEM_BEFORE = Prose(
    "PRiSMaTiCBaNDS is small, but it talks to the display hardware directly "
    "and counts every scan line, so it asks a little more of your machine "
    "than a plain text viewer would. It checks the first three lines of "
    "this table for itself each time it starts, and refuses politely:",
)

SYSTEM_TABLE_HEAD = "  Part         Needs at least            Seen running on"
SYSTEM_TABLE = [
    ("Processor", "a 386", "386 at 16, 25 and 40 MHz, 486 at 33"),
    ("Display", "a VGA, colour or mono", "five different VGA cards"),
    ("System", "DOS 5.0", "DOS 5.0 and 6.0, from disk and floppy"),
    ("Memory", "64 KB free", "boot floppies with no drivers at all"),
    ("Keyboard", "arrows or keypad", "all nine keyboards we could find"),
]

SYSTEM_AFTER = Prose(
    "The bars follow the beam, so the effect looks the same on a slow 386 "
    "and a fast 486: only the refresh of the VGA sets the pace. Inside a "
    "multitasking shell the bars may shake or tear; plain DOS is best.",
)

CREW_INTRO = Prose(
    "obsidianflux is a small crew of five, spread over three towns and one "
    "very slow mail box. We meet on our board most nights and in somebody's "
    "cellar twice a year. For this release, this is who did what:",
)

CREW = [
    ("Zq.MoRPH", "code and timing",
     "wrote the viewer and counted every scan line of the bars, twice"),
    ("RoLLo DuSK", "idea, text and organising",
     "dreamt the viewer up, wrote most of these words and keeps us together"),
    ("QuiBBLe", "font and logo",
     "drew the 8x14 font pixel by pixel, the panel logo and its round corners"),
    ("SiLT", "testing",
     "ran every build on nine machines and found the keyboard bug first"),
    ("VeLLuM", "board and mail",
     "runs ThE GLaSS KiLN, our home board, and answers the letters we forget"),
]

CREW_CLOSING = "  We are looking for a musician and a graphician: see section H."

HISTORY_BEFORE = Prose(
    "The idea is older than the group. RoLLo DuSK drew the bars on the back "
    "of a bus timetable in the autumn of 1993; Zq.MoRPH had the first steady "
    "version on screen on a cold night in January, and the rest was tuning.",
)

HISTORY_ENTRY = "  18.06.1994   PRiSMaTiCBaNDS 1.0, the first public release"
HISTORY_BULLETS = [
    "166 rows of text, three bars, a sliding panel and a new font",
    "our first release: everything before it was only practice",
]

HISTORY_AFTER = Prose(
    "Next on the list are a music routine, a second font and a version that "
    "reads its text from disk. Do not hold your breath, but watch the board.",
)

GREETS_INTRO = Prose(
    "Greetings fly out to everybody who ever sent us a letter, a disk or a "
    "kind word, and to the groups and friends below in particular. If your "
    "name is missing, we owe you one: call the board, complain loudly, and "
    "you will be in the next release. In no particular order, with respect:",
)

GREETS = [
    "KoBaLT TiDE ≈ PaLe ANViL ≈ ThE RuST CHoiR ≈ GRaVeL HYMN",
    "MoTH.CuRVe ≈ CiNDeR LooM ≈ TWiN FeRRuLe ≈ QuaRTZ oTTeR",
    "VeLVeT LaTHe ≈ BRaSS HeRoN ≈ STaTiC oRCHaRD ≈ SoDiuM BaY",
    "iRoN LuLLaBY ≈ PaPeR CoMeT ≈ HoLLoW ReeD ≈ TiN CaTHeDRaL",
    "SaLT eNGiNe ≈ LuMeN FeRRY ≈ GReY HaRBouR ≈ FRoST aBaCuS",
    "oXiDe GaRDeN ≈ WaX oRBiT ≈ MiCa LaNTeRN ≈ NiNTH SeXTaNT",
    "all sysops who carry our files ≈ and you, for reading",
]

INSIDE_BEFORE = Prose(
    "For the curious, a look under the bonnet. Nothing you see is drawn "
    "into video memory. The bars are a single colour, palette entry 0, the "
    "background of every character on this page, changed on each scan line "
    "as the beam sweeps down: the program waits for the vertical retrace, "
    "then follows the display enable signal for 350 lines with interrupts "
    "off. In numbers:",
)

INSIDE_TABLE = [
    ("Screen", "80 columns of 8 dot characters, 14 scan lines per row"),
    ("Text", "166 rows, all of it in video memory from the start"),
    ("Font", "256 glyphs of 8x14, lowercase drawn as small capitals"),
    ("Bars", "red, green and blue, 128 lines high, on sine paths"),
    ("Bar cycle", "255 frames, about 3.6 seconds down and up again"),
    ("Banners", "one colour, pulsing yellow to green and back in 1.8 s"),
    ("Scrolling", "one row per frame by the start address, no copying"),
    ("Frame rate", "about 70 a second, paced by the retrace alone"),
]

INSIDE_AFTER = Prose(
    "The panel at the bottom is the other half of the trick. The line "
    "compare register tells the VGA to start again at the top of video "
    "memory from a chosen scan line on, so the panel stays put while the "
    "window above it scrolls; in the opening that line climbs one scan line "
    "per frame, and that is all the slide is. The logo is 22 redrawn glyphs.",
)

CONTACT_BEFORE = Prose(
    "Want our next release first, need help, or want to join? We look for "
    "a musician and a graphician who are not afraid of sixteen colours. "
    "Call our home board or write the old way; every letter gets an answer.",
)

CONTACT_ENTRY = ("ThE GLaSS KiLN", "+1 555 0142, open from dusk to dawn")
CONTACT_BULLETS = [
    "sysop VeLLuM, 2400 to 14400 baud, all obsidianflux releases first",
    "post: obsidianflux, c/o RoLLo DuSK, Post Box 166, Kestrelmoor",
]

CONTACT_AFTER = Prose(
    "Thank you for reading all the way down to here. Now press Esc, spread "
    "the word, and see you in the next release. obsidianflux, summer 1994.",
)


def Build():
    rows = []  # (tag, text)
    problems = []
    done = []

    def Add(tag, lines):
        for line in lines:
            rows.append((tag, line))

    def Section(word, body):
        first, last = SECTION_BODIES["ABCDEFGH"[len(done)]]
        done.append(word)
        Add(3, SectionBanner(word))
        if len(body) != last - first + 1:
            problems.append(f"section {word}: {len(body)} body rows, want {last - first + 1}")
            problems.extend("  | " + line for line in body)
        Add(2, body)

    Add(2, [""])
    Add(2, [Centre("∙·∙·∙ ───═══  " + Spaced("PROUDLY") + "  ═══─── ∙·∙·∙")])
    Add(3, ["    " + r for r in Spell(TITLE_FONT, "OBSIDIANFLUX", 8)])
    Add(2, [Centre(Dotted("PRESENTS PRISMATICBANDS"))])
    half = "·∙·" + "─" * 12 + "═" * 20
    Add(2, ["   " + half + "─··─" + half[::-1]])
    Add(2, [""])
    Add(3, [Centre("───═══  " + Spaced("CONTENTS") + "  ═══───")])
    Add(2, [""])
    Add(2, [Leader(f"{letter}. {title}", summary, 28) for letter, title, summary in TOC])
    Add(2, [""])

    Section("INTRO", INTRO)
    Section("USAGE", USAGE)

    table = [SYSTEM_TABLE_HEAD, "  " + "─" * 76]
    table += [f"  {a:<12} {b:<25} {c}" for a, b, c in SYSTEM_TABLE]
    Section("SYSTEM", SYSTEM_BEFORE + [""] + table + [""] + SYSTEM_AFTER)

    crew = []
    for handle, role, what in CREW:
        crew.append(Leader(handle, role, 28))
        crew.append("      " + what)
    Section("CREW", CREW_INTRO + [""] + crew + [""] + [CREW_CLOSING])

    Section("HISTORY", HISTORY_BEFORE + [""] + [HISTORY_ENTRY]
            + [Bullet(b, 15) for b in HISTORY_BULLETS] + [""] + HISTORY_AFTER)

    Section("GREETS", GREETS_INTRO + [""] + [Centre(g) for g in GREETS])

    inside = [f"    {a:<12} {b}" for a, b in INSIDE_TABLE]
    Section("INSIDE", INSIDE_BEFORE + [""] + inside + [""] + INSIDE_AFTER)

    Section("CONTACT", CONTACT_BEFORE + [""] + [Leader(*CONTACT_ENTRY, 28)]
            + [Bullet(b, 6) for b in CONTACT_BULLETS] + [""] + CONTACT_AFTER)
    return rows, problems


# Body rows of each section (after its banner) and which of them are prose.
SECTION_BODIES = {
    "A": (28, 39), "B": (44, 57), "C": (62, 77), "D": (82, 97),
    "E": (102, 111), "F": (116, 127), "G": (132, 151), "H": (156, 165),
}


def Check(rows):
    problems = []
    if len(rows) != ROWS:
        problems.append(f"{len(rows)} rows, want {ROWS}")
    for i, (tag, text) in enumerate(rows):
        want = 3 if i in BANNER_ROWS else 2
        if tag != want:
            problems.append(f"row {i}: tag {tag}, want {want}")
        text = text.rstrip(" ")
        if len(text) > WIDTH:
            problems.append(f"row {i}: {len(text)} columns")
        bad = set(text) - ALLOWED
        if bad:
            problems.append(f"row {i}: characters {sorted(bad)!r}")
    return problems


def ProseReport(rows):
    """Rows of the prose blocks, for a look at where lines end."""
    for i, (tag, text) in enumerate(rows):
        t = text.rstrip(" ")
        if tag == 2 and len(t) > 60 and t[:PROSE_LEFT] == "  " and t[PROSE_LEFT] != " ":
            yield i, len(t) - 1


def Main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "..", "..", "src", "content", "info.txt")
    rows, problems = Build()
    problems = problems or Check(rows)
    if problems:
        for p in problems:
            print("make_info: " + p, file=sys.stderr)
        raise SystemExit(1)
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        for tag, text in rows:
            f.write(f"{tag}|{text.rstrip(' ')}\n")
    print(f"wrote {out}: {len(rows)} rows")


if __name__ == "__main__":
    Main()
