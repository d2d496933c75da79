// Time budgets of the frame loop on the slowest machine it must keep pace on, a 16 MHz
// 386SX, from the instruction profile of a whole session on the shipped binary: the
// work between two raster passes must end well before the next vertical retrace, and
// one raster row, its polling aside, well inside one scan line. Each test prints its
// margin.
//
// The timing model (sim/front/profile.h): 8 cycles per instruction for the whole mix plus 1 us
// of ISA bus time per port access. Why 8: the 386 clock counts of this code's common
// instructions in real mode are 2 to 7 (MOV 2/4, ALU with memory 6/7, PUSH 2, POP 4,
// taken jumps 7+, CALL 7+, RET 10+), and on the SX every fetch and data access goes over a
// 16-bit bus, typically with one wait state (3 clocks a bus cycle). The -m16 code carries
// operand-size prefixes and 32-bit stack slots, so an instruction is about 3-4 bytes
// (the profile prints the measured figure), which alone is 2 bus cycles, about 6 clocks,
// of prefetch; 8 leaves room for the data cycles on top.
#include "pcsim_fixture.h"
#include "profile.h"

#include <algorithm>
#include <cstdio>

namespace {

using pcsim::kScanLineMicros;
using pcsim::TimingModel;
using pcsim::WorkSpan;

// The VGA's 400-line text timing leaves 62 scan lines between the last row of a pass
// (line 350) and the start of the vertical retrace (line 412).
constexpr double kBetweenPassesMicros = 62 * kScanLineMicros;
// "Well inside": the estimate may take three quarters of each window. The last quarter
// (about 490 us between passes, 8 us of a row) is headroom for what the count leaves out:
// DRAM refresh cycles, boards with more wait states, slower I/O decoding on the card.
constexpr double kShareAllowed = 0.75;

// The whole session a user sees: the opening, Down held to the end of the text, Up held
// back to the top, Esc. Every kind of frame (idle, scrolling, start and end of a scroll)
// is in it.
constexpr const char* kSession =
    "wait 160; hold down 170; wait 5; hold up 170; wait 5; tap esc";
constexpr uint64_t kSessionFrames = 1200;

struct Worst {
  double Micros = 0;
  WorkSpan Span;
};

Worst WorstOf(const std::vector<WorkSpan>& spans, const TimingModel& model) {
  Worst w;
  for (const WorkSpan& s : spans)
    if (model.Micros(s) >= w.Micros) w = {model.Micros(s), s};
  return w;
}

double BytesPerInstruction(const std::vector<WorkSpan>& spans) {
  uint64_t in = 0, bytes = 0;
  for (const WorkSpan& s : spans) {
    in += s.Instructions;
    bytes += s.CodeBytes;
  }
  return in ? double(bytes) / double(in) : 0;
}

class FrameBudgetTest : public ProgramTest {
 protected:
  // Runs the session with the profile attached; records the red bar's phase and the top
  // row at every vertical retrace start.
  void RunSession() {
    Boot();
    std::string error;
    ASSERT_TRUE(profile_.Attach(M(), "PlayRasterFrame", error)) << error;
    const uint32_t phase = M().ProgramLinear(Sym("BarPhase"));
    const uint32_t topRow = M().ProgramLinear(Sym("TopRow"));
    M().AddFrameObserver([&, phase, topRow](uint64_t, const pcsim::Image&) {
      phases_.push_back(M().ReadWord(phase));
      topRows_.push_back(M().ReadWord(topRow));
    });
    Keys(kSession);
    ASSERT_EQ(RunFrames(kSessionFrames), pcsim::StopReason::Exited) << M().StopDescription();
    ASSERT_EQ(M().ExitCode(), 0);
    // The budgets cover scrolling frames too: the window went to the end and back (a loop
    // at half the frame rate gets only halfway).
    EXPECT_EQ(*std::max_element(topRows_.begin(), topRows_.end()), 146);
    EXPECT_EQ(topRows_.back(), 4);
  }

  void ExpectWithin(const char* what, const std::vector<WorkSpan>& spans, double windowMicros) {
    ASSERT_FALSE(spans.empty()) << what << ": nothing measured";
    const TimingModel model;
    Worst worst = WorstOf(spans, model);
    double allowed = windowMicros * kShareAllowed;
    std::printf(
        "%s: worst %llu instructions + %llu port accesses = %.1f us on a 16 MHz 386SX "
        "(%.2f code bytes an instruction); allowed %.1f us of %.1f us; margin %.1f us\n",
        what, static_cast<unsigned long long>(worst.Span.Instructions),
        static_cast<unsigned long long>(worst.Span.PortAccesses), worst.Micros,
        BytesPerInstruction(spans), allowed, windowMicros, allowed - worst.Micros);
    std::string key = std::string(what) + " margin us";
    std::replace(key.begin(), key.end(), ' ', '_');  // an XML attribute name
    RecordProperty(key, std::to_string(allowed - worst.Micros));
    EXPECT_LE(worst.Micros, allowed) << what << " breaks its budget by "
                                     << worst.Micros - allowed << " us";
  }

  pcsim::InstructionProfile profile_;
  std::vector<uint16_t> phases_, topRows_;
};

TEST_F(FrameBudgetTest, WorkBetweenTwoRasterPassesEndsWellBeforeTheNextRetrace) {
  ASSERT_NO_FATAL_FAILURE(RunSession());
  // One span per pass after the first, none lost: the profile saw the whole loop.
  const auto* pass = profile_.Function("PlayRasterFrame");
  ASSERT_NE(pass, nullptr);
  ASSERT_GT(pass->Calls, 100u);
  EXPECT_EQ(profile_.BetweenPasses().size(), pass->Calls - 1);
  // Each stretch holds the frame's DrawBars call whole.
  const auto* bars = profile_.Function("DrawBars");
  ASSERT_NE(bars, nullptr);
  uint64_t least = profile_.BetweenPasses()[0].Instructions;
  for (const WorkSpan& w : profile_.BetweenPasses()) least = std::min(least, w.Instructions);
  EXPECT_GE(least, pcsim::SpreadOf(bars->PerCall).Max);
  ExpectWithin("between raster passes", profile_.BetweenPasses(), kBetweenPassesMicros);
}

TEST_F(FrameBudgetTest, RasterRowOutsideItsPollingFitsWellInsideOneScanLine) {
  ASSERT_NO_FATAL_FAILURE(RunSession());
  const auto* pass = profile_.Function("PlayRasterFrame");
  ASSERT_NE(pass, nullptr);
  // Rows 1..349 of every pass; row 0 follows the wait for the retrace.
  EXPECT_EQ(profile_.RasterRows().size(), (pass->Calls) * 349u);
  for (const WorkSpan& row : profile_.RasterRows()) {
    // Index, red, green, blue: the four DAC writes of a row, the status reads left out.
    ASSERT_EQ(row.PortAccesses, 4u);
  }
  ExpectWithin("raster row", profile_.RasterRows(), kScanLineMicros);
}

TEST_F(FrameBudgetTest, BarsMoveOneStepAtEveryRetraceOfTheLoop) {
  // pcsim's own view of the same limit: a frame loop that missed a retrace would leave
  // the red bar's phase unchanged for a frame. From the first frame of the loop to the
  // last one before Esc, each retrace start finds it one step further (255 wraps to 1).
  ASSERT_NO_FATAL_FAILURE(RunSession());
  size_t first = 0;
  while (first < phases_.size() && phases_[first] == 0) ++first;
  size_t last = phases_.size() - 1;
  while (last > first && phases_[last] == phases_[last - 1]) --last;  // after Esc
  ASSERT_GT(last - first, 350u) << "the loop ran too few frames to judge";
  for (size_t i = first + 1; i <= last; ++i)
    ASSERT_EQ(phases_[i], phases_[i - 1] % 255 + 1) << "frame " << i << " of the session";
  std::printf("%s", profile_.Table().c_str());
}

}  // namespace
