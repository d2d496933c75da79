// Where pcsim and DOSBox-X answer a probe differently, each difference once: the probe,
// the field, both values, which side follows the documented behaviour, and why.
export const ProbeDifferences = [
  {
    Probe: "TIMER", Field: "channel2_out_counting", Pcsim: "00", DosBoxX: "20", Right: "pcsim",
    Why: "In mode 0 the 8254 drives its output low from the control word until the count runs " +
         "out; 1193 clocks cannot have passed between loading the count and the next IN of port 61h.",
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
