// Beam timing as a program sees it through input status 1.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "vga_test_rig.h"

namespace pcsim::test {
namespace {

struct Edge {
  SimTime Time;
  uint8_t Before, After;
};

// Samples input status 1 every `step` ns over [from, to) and returns every change seen.
std::vector<Edge> SampleEdges(Vga& vga, SimTime from, SimTime to, SimTime step) {
  std::vector<Edge> edges;
  uint8_t last = vga.In(pc::kInputStatus1, from);
  for (SimTime t = from + step; t < to; t += step) {
    const uint8_t s = vga.In(pc::kInputStatus1, t);
    if (s != last) edges.push_back({t, last, s});
    last = s;
  }
  return edges;
}

struct ModeCase {
  const char* Name;
  bool EightDot;
  int Clock;         // misc output bits 2-3
  double LineNs;     // expected line period
  double DisplayNs;  // expected visible part of a line
};

// Test listings show the case, not its bytes.
inline void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.Name; }

class VgaTimingModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(VgaTimingModes, InputStatusFollowsTheBeamOverAFrame) {
  const ModeCase& m = GetParam();
  Mode3Vga vga;
  vga.Out(pc::kMiscOutputWrite,
          static_cast<uint8_t>((vga.In(pc::kMiscOutputRead, 0) & 0xF3) | m.Clock << 2), 0);
  vga.Out(pc::kSequencerIndex, 0x01, 0);
  vga.Out(pc::kSequencerData, m.EightDot ? 0x01 : 0x00, 0);

  // Two whole frames sampled every 10 ns.
  const SimTime from = 1000, to = 30'000'000;
  const auto edges = SampleEdges(vga, from, to, 10);

  std::vector<SimTime> retraceStarts, retraceEnds, displayStarts, displayEnds;
  for (const Edge& e : edges) {
    if (!(e.Before & 8) && (e.After & 8)) retraceStarts.push_back(e.Time);
    if ((e.Before & 8) && !(e.After & 8)) retraceEnds.push_back(e.Time);
    if ((e.Before & 1) && !(e.After & 1)) displayStarts.push_back(e.Time);
    if (!(e.Before & 1) && (e.After & 1)) displayEnds.push_back(e.Time);
  }
  ASSERT_GE(retraceStarts.size(), 2u);
  const double frameNs = static_cast<double>(retraceStarts[1] - retraceStarts[0]);
  EXPECT_NEAR(frameNs, 449 * m.LineNs, 20.0);
  EXPECT_NEAR(1e9 / frameNs, 70.09, 0.01);

  // Vertical retrace: lines 412 and 413.
  ASSERT_FALSE(retraceEnds.empty());
  SimTime end = 0;
  for (SimTime t : retraceEnds) {
    if (t > retraceStarts[0]) {
      end = t;
      break;
    }
  }
  EXPECT_NEAR(static_cast<double>(end - retraceStarts[0]), 2 * m.LineNs, 20.0);

  // Between two retrace starts, bit 0 drops exactly once per visible line: 400 lines.
  int visibleLines = 0;
  SimTime firstStart = 0, lastEnd = 0;
  for (SimTime t : displayStarts) {
    if (t > retraceStarts[0] && t < retraceStarts[1]) {
      if (visibleLines == 0) firstStart = t;
      ++visibleLines;
    }
  }
  for (SimTime t : displayEnds) {
    if (t > retraceStarts[0] && t < retraceStarts[1]) lastEnd = t;
  }
  EXPECT_EQ(visibleLines, 400);
  // From the retrace start at line 412 to display line 0: 449 - 412 lines.
  EXPECT_NEAR(static_cast<double>(firstStart - retraceStarts[0]), 37 * m.LineNs, 20.0);
  // The last visible line ends 400 lines minus the horizontal blank after the first starts.
  EXPECT_NEAR(static_cast<double>(lastEnd - firstStart), 399 * m.LineNs + m.DisplayNs, 20.0);

  // Every visible line: bit 0 low for the visible part, high for the rest of the line.
  for (size_t i = 0; i + 1 < displayStarts.size(); ++i) {
    const SimTime a = displayStarts[i], b = displayStarts[i + 1];
    if (a < firstStart || b > lastEnd) continue;
    EXPECT_NEAR(static_cast<double>(b - a), m.LineNs, 20.0) << "line " << i;
  }
  for (SimTime s : displayStarts) {
    if (s < firstStart || s > lastEnd) continue;
    for (SimTime e : displayEnds) {
      if (e > s) {
        EXPECT_NEAR(static_cast<double>(e - s), m.DisplayNs, 20.0);
        break;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, VgaTimingModes,
    ::testing::Values(ModeCase{"NineDot28Mhz", false, 1, 900e3 / 28.322, 720e3 / 28.322},
                      ModeCase{"EightDot25Mhz", true, 0, 800e3 / 25.175, 640e3 / 25.175}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(VgaTiming, NextStatusChangeIsExact) {
  // Chain NextStatusChange over two frames and compare with a 10 ns sampling of the port:
  // the same changes, each exactly at the first nanosecond the new value reads.
  Mode3Vga sampled;
  const SimTime from = 5000, to = 30'000'000;
  const auto edges = SampleEdges(sampled, from, to, 10);

  Mode3Vga vga;
  std::vector<SimTime> chain;
  SimTime t = from;
  uint8_t status = vga.In(pc::kInputStatus1, t);
  for (;;) {
    const SimTime next = vga.NextStatusChange(t);
    ASSERT_GT(next, t);
    if (next >= to - 10) break;
    EXPECT_EQ(vga.In(pc::kInputStatus1, next - 1), status) << "changed before " << next;
    const uint8_t after = vga.In(pc::kInputStatus1, next);
    EXPECT_NE(after, status) << "no change at " << next;
    chain.push_back(next);
    status = after;
    t = next;
  }
  ASSERT_EQ(chain.size(), edges.size());
  for (size_t i = 0; i < chain.size(); ++i) {
    // The sample that saw the change is the first one at or after the exact time.
    EXPECT_LE(chain[i], edges[i].Time);
    EXPECT_GT(chain[i] + 10, edges[i].Time);
  }
}

struct StatusChainCase {
  const char* Name;
  std::vector<std::pair<int, uint8_t>> Crtc;  // registers set before the run
  bool EightDot;
};

// Test listings show the case, not its bytes.
inline void PrintTo(const StatusChainCase& c, std::ostream* os) { *os << c.Name; }

class VgaStatusChain : public ::testing::TestWithParam<StatusChainCase> {};

TEST_P(VgaStatusChain, EveryChangeIsFoundAtItsFirstNanosecond) {
  // A line whose visible part fills it, a retrace at the last line and wrapping into the
  // next frame, a frame shorter than the display: chained next-change times must agree
  // with a 10 ns sampling of the port.
  const StatusChainCase& c = GetParam();
  const auto setUp = [&c](Vga& vga) {
    VgaBus bus(vga);
    for (const auto& [index, value] : c.Crtc) WriteCrtc(bus, index, value);
    if (c.EightDot) {
      vga.Out(pc::kSequencerIndex, 0x01, 0);
      vga.Out(pc::kSequencerData, 0x01, 0);
    }
  };
  Mode3Vga sampled;
  setUp(sampled);
  const SimTime from = 3000, to = 30'000'000;
  const auto edges = SampleEdges(sampled, from, to, 10);
  ASSERT_GE(edges.size(), 4u);

  Mode3Vga vga;
  setUp(vga);
  std::vector<SimTime> chain;
  for (SimTime t = from;;) {
    const SimTime next = vga.NextStatusChange(t);
    ASSERT_GT(next, t);
    if (next >= to - 10) break;
    ASSERT_NE(vga.In(pc::kInputStatus1, next - 1), vga.In(pc::kInputStatus1, next))
        << "no change at " << next;
    chain.push_back(next);
    t = next;
  }
  ASSERT_EQ(chain.size(), edges.size());
  for (size_t i = 0; i < chain.size(); ++i) {
    EXPECT_LE(chain[i], edges[i].Time) << "change " << i;
    EXPECT_GT(chain[i] + 10, edges[i].Time) << "change " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VgaStatusChain,
    ::testing::Values(
        // Horizontal display end at the horizontal total: bit 0 rises only below the display.
        StatusChainCase{"DisplayFillsTheLine", {{0x01, 0x5F + 5 - 1}}, false},
        // Retrace from the last line (448) into line 0 of the next frame.
        StatusChainCase{"RetraceWrapsIntoTheNextFrame", {{0x10, 0xC0}, {0x11, 0x82}}, true},
        // Vertical total 300 lines, display end 400: the display fills the frame.
        StatusChainCase{"DisplayLongerThanTheFrame", {{0x06, 0x2A}, {0x07, 0x1E}}, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// The first nanosecond at which dot `dots` since time 0 has been reached, in wide arithmetic.
SimTime FirstNsOfDot(unsigned __int128 dots, uint64_t clockHz) {
  return static_cast<SimTime>((dots * 1'000'000'000u + clockHz - 1) / clockHz);
}

TEST(VgaTiming, RetraceStartsAtItsExactNanosecondAfterMinutesOfRunning) {
  // Mode 3: 900 dots a line, 449 lines, retrace from line 412, 28.322 MHz. Frame k's
  // retrace starts at dot k * 404100 + 412 * 900; far past the point where time times
  // the dot clock overflows 64 bits (about 651 s) it still starts at that nanosecond.
  Mode3Vga vga;
  vga.SetRendering(false);
  for (const uint64_t k : {0ull, 1ull, 45'000ull, 46'000ull, 46'001ull}) {
    const SimTime start =
        FirstNsOfDot(static_cast<unsigned __int128>(k) * 404100 + 412 * 900, 28322000);
    vga.AdvanceTo(start - 1);
    EXPECT_EQ(vga.FramesStarted(), k) << "frame " << k;
    EXPECT_EQ(vga.In(pc::kInputStatus1, start - 1) & 0x08, 0) << "frame " << k;
    EXPECT_EQ(vga.NextStatusChange(start - 1), start) << "frame " << k;
    EXPECT_EQ(vga.In(pc::kInputStatus1, start) & 0x08, 0x08) << "frame " << k;
    EXPECT_EQ(vga.FramesStarted(), k + 1) << "frame " << k;
  }
}

// Without drawing, the VGA walks a frame's lines in one go; once drawing is switched on
// it must pick up at the beam: the line the beam is in and every line after it are drawn.
TEST(VgaTiming, DrawingSwitchedOnMidFrameDrawsFromTheBeamsLine) {
  VgaRig rig;
  rig.vga.SetRendering(false);
  rig.Out(pc::kDacWriteIndex, 0);  // the background of the blank cells: red
  for (const uint8_t c : {63, 0, 0}) rig.Out(pc::kDacData, c);
  // Mode 3: 404,100 dots a frame, 900 a line; dot 360 of line 200 in frame 3.
  const SimTime midLine200 = FirstNsOfDot(3 * 404100 + 200 * 900 + 360, 28322000);
  rig.vga.AdvanceTo(midLine200);
  rig.now = midLine200;
  rig.vga.SetRendering(true);
  const uint64_t frame = rig.vga.FramesStarted() + 1;
  rig.RunUntilFrame(frame);
  const Image& image = rig.frames.at(frame);
  for (const int y : {0, 199}) EXPECT_EQ(PixelAt(image, 100, y), (Rgb{0, 0, 0})) << "line " << y;
  for (const int y : {200, 201, 399})
    EXPECT_EQ(PixelAt(image, 100, y), (Rgb{255, 0, 0})) << "line " << y;
}

TEST(VgaTiming, TimingWithoutARetraceRunsOnWhileNothingIsDrawn) {
  VgaRig rig;
  rig.vga.SetRendering(false);
  rig.SetCrtcPort(0x11, 0x0E);  // write protection of registers 0-7 off
  rig.SetCrtcPort(0x07, static_cast<uint8_t>(rig.vga.Crtc(0x07) | 0x84));
  rig.SetCrtcPort(0x10, 0xFF);  // retrace start line 1023, past the 449 lines of a frame
  const uint64_t frames = rig.vga.FramesStarted();
  rig.vga.AdvanceTo(1'000'000'000);
  EXPECT_EQ(rig.vga.FramesStarted(), frames);
  EXPECT_EQ(rig.vga.In(pc::kInputStatus1, 1'000'000'000) & 0x08, 0);
}

TEST(VgaTiming, ALineIsDrawnAtTheNanosecondItsVisiblePartEnds) {
  // A DAC write one nanosecond before a line's display end colours that line; one at
  // the display end itself comes after the line was drawn (the next line's own write
  // then covers it).
  VgaRig rig;
  rig.RunUntilFrame(2);
  // Reading the port moves a VGA's time on, so the edges are checked on a twin.
  Mode3Vga twin;
  SimTime t = rig.now;
  const auto setEntry0 = [&rig](int y, SimTime at) {
    rig.vga.Out(pc::kDacWriteIndex, 0, at);
    rig.vga.Out(pc::kDacData, static_cast<uint8_t>(y & 63), at);
    rig.vga.Out(pc::kDacData, static_cast<uint8_t>(y >> 6), at);
    rig.vga.Out(pc::kDacData, 7, at);
  };
  for (int y = 0; y < 400; ++y) {
    // From inside line y's visible part, the next change of bit 0 is its display end.
    SimTime end = rig.vga.NextStatusChange(t);
    while ((twin.In(pc::kInputStatus1, end - 1) & 0x01) ||
           !(twin.In(pc::kInputStatus1, end) & 0x01)) {
      end = rig.vga.NextStatusChange(end);
    }
    setEntry0(y, end - 1);
    setEntry0(400 + y, end);
    t = end;
  }
  rig.RunUntilFrame(3);
  const Image& image = rig.frames.at(3);
  for (int y = 0; y < 400; ++y) {
    ASSERT_EQ(PixelAt(image, 100, y), (Rgb{Widen6To8(static_cast<uint8_t>(y & 63)),
                                           Widen6To8(static_cast<uint8_t>(y >> 6)), Widen6To8(7)}))
        << "scan line " << y;
  }
}

TEST(VgaTiming, BeamStaysInPlaceAcrossClockAndDotWidthChanges) {
  Mode3Vga vga;
  const double line28 = 900e9 / 28322000.0;
  // 100 dots into line 10 at 28.322 MHz.
  const SimTime t1 = static_cast<SimTime>(10 * line28 + 100e9 / 28322000.0) + 1;
  vga.Out(pc::kMiscOutputWrite, vga.In(pc::kMiscOutputRead, t1) & 0xF3, t1);  // 25.175 MHz
  // Still 9-dot: the visible part ends at dot 720, 620 dots of the slower clock later.
  const SimTime end1 = vga.NextStatusChange(t1);
  EXPECT_NEAR(static_cast<double>(end1 - t1), 620e9 / 25175000.0, 2.0);

  // Into the next line, 200 dots, then 8-dot characters: the display now ends at dot 640.
  const SimTime lineStart = vga.NextStatusChange(end1);
  const SimTime t2 = lineStart + static_cast<SimTime>(200e9 / 25175000.0) + 1;
  vga.Out(pc::kSequencerIndex, 0x01, t2);
  vga.Out(pc::kSequencerData, 0x01, t2);
  const SimTime end2 = vga.NextStatusChange(t2);
  EXPECT_NEAR(static_cast<double>(end2 - t2), 440e9 / 25175000.0, 2.0);
  // And the line is 800 dots long from its start.
  const SimTime next = vga.NextStatusChange(end2);
  EXPECT_NEAR(static_cast<double>(next - lineStart), 800e9 / 25175000.0, 2.0);

  // A full second later the frame count matches 70.09 Hz without a jump.
  vga.AdvanceTo(1'000'000'000);
  EXPECT_NEAR(static_cast<double>(vga.FramesStarted()), 70.09, 1.0);
}

TEST(VgaTiming, ShorterDisplayAfterFourteenLineRows) {
  Mode3Vga vga;
  VgaBus bus(vga);
  SetVgaTextRows(bus, 14);
  const auto edges = SampleEdges(vga, 0, 14'200'000, 50);
  int visible = 0;
  for (const Edge& e : edges) visible += (e.Before & 1) && !(e.After & 1);
  // Line 0 starts at time 0 while bit 0 is already low, so the count misses it.
  EXPECT_EQ(visible + 1, 392);
  EXPECT_EQ(vga.Crtc(0x12), 0x87);
  EXPECT_EQ(vga.Crtc(0x09) & 0x1F, 13);
}

}  // namespace
}  // namespace pcsim::test
