// Time budgets of the frame loop on the slowest machine it must keep pace on, a 16 MHz
// 386SX, from the instruction profile of a whole session on the shipped binary: the
// work between two raster passes must end well before the next vertical retrace, and
// one raster row, its polling aside, well inside one scan line. Each test prints its
// margin.
//
// The timing model (sim/profile.h): 8 cycles per instruction for the whole mix plus 1 us
// of ISA bus time per port access. Why 8: the 386 clock counts of this code's common
// instructions in real mode are 2 to 7 (MOV 2/4, ALU with memory 6/7, PUSH 2, POP 4,
// taken jumps 7+, CALL 7+, RET 10+), and on the SX every fetch and data access goes over a
// 16-bit bus, typically with one wait state (3 clocks a bus cycle). The -m16 code carries
// operand-size prefixes and 32-bit stack slots, so an instruction is about 3-4 bytes
// (the profile prints the measured figure), which alone is 2 bus cycles, about 6 clocks,
// of prefetch; 8 leaves room for the data cycles on top.
#include "pcsim_fixture.h"
#include "profile.h"

#include <cstdio>

namespace {

using pcsim::kScanLineMicros;
using pcsim::TimingModel;
using pcsim::WorkSpan;

// The VGA's 400-line text timing leaves 62 scan lines between the last row of a pass
// (line 350) and the start of the vertical retrace (line 412).
constexpr double kBetweenPassesMicros = 62 * kScanLineMicros;
// "Well inside": the share of each window the estimate may take, leaving the rest for
// slower boards, wait states and the keyboard interrupt landing in the stretch.
constexpr double kShareAllowed = 0.5;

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
  void RunSession() {
    Boot();
    std::string error;
    ASSERT_TRUE(profile_.Attach(M(), error)) << error;
    Keys(kSession);
    ASSERT_EQ(RunFrames(kSessionFrames), pcsim::StopReason::Exited) << M().StopDescription();
    ASSERT_EQ(M().ExitCode(), 0);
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
    RecordProperty(std::string(what) + " margin us", std::to_string(allowed - worst.Micros));
    EXPECT_LE(worst.Micros, allowed) << what << " breaks its budget by "
                                     << worst.Micros - allowed << " us";
  }

  pcsim::InstructionProfile profile_;
};

TEST_F(FrameBudgetTest, WorkBetweenTwoRasterPassesEndsWellBeforeTheNextRetrace) {
  RunSession();
  // One span per pass after the first, none lost: the profile saw the whole loop.
  const auto* pass = profile_.Function("PlayRasterFrame");
  ASSERT_NE(pass, nullptr);
  ASSERT_GT(pass->Calls, 300u);
  EXPECT_EQ(profile_.BetweenPasses().size(), pass->Calls - 1);
  ExpectWithin("between raster passes", profile_.BetweenPasses(), kBetweenPassesMicros);
}

TEST_F(FrameBudgetTest, RasterRowOutsideItsPollingFitsWellInsideOneScanLine) {
  RunSession();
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

TEST_F(FrameBudgetTest, EveryFrameOfTheLoopHasItsRasterPass) {
  // On pcsim's faster processor the loop must never miss a retrace either: each pass
  // starts in the frame after the previous one.
  RunSession();
  const auto* pass = profile_.Function("PlayRasterFrame");
  ASSERT_NE(pass, nullptr);
  for (size_t i = 1; i < pass->PerCall.size(); ++i) {
    // A pass waits for the retrace and sends 350 rows: less than two frames of work.
    EXPECT_LT(pass->PerCall[i], 2 * pass->PerCall[0] + 1) << "pass " << i;
  }
  std::printf("%s", profile_.Table().c_str());
}

}  // namespace
