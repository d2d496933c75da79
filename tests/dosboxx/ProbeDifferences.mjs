// Where pcsim and DOSBox-X answer a probe differently, each difference once: the probe,
// the field, both values, which side follows the documented behaviour ("pcsim",
// "DOSBox-X", or "both" where the two machines are set up differently), and why.
export const ProbeDifferences = [
  {
    Probe: "TIMER", Field: "channel2_out_counting", Pcsim: "00", DosBoxX: "20", Right: "pcsim",
    Why: "In mode 0 the 8254 drives its output low from the control word until the count runs " +
         "out; 1193 clocks cannot have passed between loading the count and the next IN of port 61h.",
  },
  {
    Probe: "KEYBOARD", Field: "alt_tab", Pcsim: "A500", DosBoxX: "FFFF", Right: "pcsim",
    Why: "The enhanced keyboard's BIOS stores A500h for Alt+Tab; DOSBox-X stores no key for it.",
  },
  {
    Probe: "KEYBOARD", Field: "ctrl_printscreen", Pcsim: "7200", DosBoxX: "FFFF", Right: "pcsim",
    Why: "With Ctrl held, Print Screen is a key of its own: the BIOS stores 7200h (DOS takes it as " +
         "Ctrl+P, printer echo) and does not print the screen. DOSBox-X calls int 5 instead.",
  },
  {
    Probe: "KEYBOARD", Field: "int5_calls", Pcsim: "0001", DosBoxX: "0002", Right: "pcsim",
    Why: "The same Ctrl+Print Screen: only the plain Print Screen calls int 5.",
  },
  {
    Probe: "KEYBOARD", Field: "grey_ins_417", Pcsim: "80", DosBoxX: "00", Right: "pcsim",
    Why: "Insert's make code toggles the insert state, bit 7 of 0040:0017, as it stores 52E0h; " +
         "DOSBox-X sets the Insert-held bit of 0040:0018 on the make but toggles the state only " +
         "when the key goes up.",
  },
  {
    Probe: "KEYBOARD", Field: "grey_ins_again_417", Pcsim: "00", DosBoxX: "80", Right: "pcsim",
    Why: "The same toggle on the make: the second Insert turns the state off as its word comes; " +
         "DOSBox-X still shows the first Insert's toggle, made when that key went up.",
  },
  {
    Probe: "KEYBOARD", Field: "printscreen_status", Pcsim: "FF", DosBoxX: "00", Right: "pcsim",
    Why: "The BIOS's int 5 handler leaves 0050:0000 at 00h only when the screen went to the " +
         "printer; with no printer it fails and leaves FFh. DOSBox-X's handler leaves it untouched.",
  },
  {
    Probe: "KEYBOARD", Field: "ctrl_break", Pcsim: "0000", DosBoxX: "FFFF", Right: "DOSBox-X",
    Why: "The enhanced keyboard sends Break as E0 46 (Ctrl+Pause), and its BIOS takes 46 with Ctrl " +
         "as Break only after E0; a plain Ctrl+Scroll Lock (1D 46) toggles Scroll Lock. pcsim's BIOS " +
         "takes it as Break, as the 84-key keyboard's does: it stores 0000h.",
  },
  {
    Probe: "KEYBOARD", Field: "int1b_calls", Pcsim: "0001", DosBoxX: "0000", Right: "DOSBox-X",
    Why: "The same Ctrl+Scroll Lock: no Break, so no int 1Bh.",
  },
  {
    Probe: "KEYBOARD", Field: "bda_471_break", Pcsim: "80", DosBoxX: "00", Right: "DOSBox-X",
    Why: "The same Ctrl+Scroll Lock: no Break, so 0040:0071 bit 7 stays clear.",
  },
  {
    Probe: "KEYBOARD", Field: "at_end_417", Pcsim: "00", DosBoxX: "10", Right: "DOSBox-X",
    Why: "The same Ctrl+Scroll Lock toggles the Scroll Lock state, bit 4 of 0040:0017.",
  },
  {
    Probe: "DOS", Field: "dos_3f_cursor_after#2", Pcsim: "0B00", DosBoxX: "0A02", Right: "pcsim",
    Why: "3Fh on the console takes a whole line, up to Enter, into DOS's buffer and returns CX " +
         "bytes of it; DOSBox-X returns as soon as CX characters are typed, before the Enter. " +
         "The bytes the program gets are the same on both.",
  },
  {
    Probe: "DOS", Field: "dos_30_ax", Pcsim: "1606", DosBoxX: "0005", Right: "both",
    Why: "30h returns the version of the DOS that runs: pcsim's is 6.22 unless --dos-version says " +
         "otherwise, DOSBox-X's is 5.0. Both are DOS 5 or later, which is what a program asks.",
  },
  {
    Probe: "PLANAR", Field: "text_seq_04", Pcsim: "02", DosBoxX: "03", Right: "pcsim",
    Why: "Mode 3 sets the memory mode to 02h: extended memory, odd/even on, no chain 4; bit 0 " +
         "has no use on a VGA, and DOSBox-X sets it.",
  },
  {
    Probe: "PLANAR", Field: "text_gc_07", Pcsim: "00", DosBoxX: "0F", Right: "pcsim",
    Why: "Mode 3 leaves colour don't care at 00h (graphics modes set 0Fh); in text mode it has no effect.",
  },
];

// Fields whose value depends on where in the timer's period a run starts: both sides must
// fall inside the range.
export const ProbeRanges = {
  // 64 frames at 70.086 Hz are 16.6 periods of 65536 / 1.193182 MHz.
  "TIMER.ticks_in_64_frames": [16, 17],
  // Installed somewhere inside a period and removed at the third tick after.
  "TIMER.int1c_calls_in_3_ticks": [3, 4],
};
