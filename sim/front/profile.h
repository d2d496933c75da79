// Instruction profile of the program running on a Machine: every instruction in the
// program's segment is counted, by function symbol, by frame (vertical retrace start to
// vertical retrace start), in the stretch between two raster passes and per raster row.
// It hooks every instruction and so makes the machine about 1.5 times slower; attach it
// only when asked. A string instruction with a repeat prefix counts once per iteration,
// as the processor spends time on each.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pcsim {

class Machine;

// Work done in one stretch of the run.
struct WorkSpan {
  uint64_t Instructions = 0;
  uint64_t PortAccesses = 0;  // IN and OUT instructions (each string iteration counts)
  uint64_t CodeBytes = 0;     // bytes of the instructions executed
};

// Minimum, median (the lower middle sample) and maximum of a set of counts.
struct Spread {
  size_t Samples = 0;
  uint64_t Min = 0, Median = 0, Max = 0;
};
Spread SpreadOf(std::vector<uint64_t> values);

// How long work takes on the slowest machine the program must keep pace on: a 16 MHz
// 386SX, with a cycles-per-instruction figure for the whole mix and a bus cost per port
// access on top (an ISA I/O cycle with the usual wait states, about 0.75 us, rounded up).
struct TimingModel {
  double ClockHz = 16.0e6;
  double CyclesPerInstruction = 8.0;
  double PortAccessMicros = 1.0;
  double Micros(const WorkSpan& w) const {
    return double(w.Instructions) * CyclesPerInstruction / ClockHz * 1e6 +
           double(w.PortAccesses) * PortAccessMicros;
  }
};

// The VGA's 400-line text timing: 800 dots of 25.175 MHz a scan line.
constexpr double kScanLineMicros = 800.0 / 25.175;

class InstructionProfile {
 public:
  struct FunctionCounts {
    std::string Name;           // demangled
    uint16_t Entry = 0;
    uint64_t Calls = 0;         // times the entry was reached as a call or jump
    uint64_t Self = 0;          // instructions inside the function's own code
    std::vector<uint64_t> PerCall;  // instructions of each finished call, callees included
  };

  InstructionProfile();
  ~InstructionProfile();
  InstructionProfile(const InstructionProfile&) = delete;
  InstructionProfile& operator=(const InstructionProfile&) = delete;

  // Starts counting on a machine that has its program and symbols loaded; rasterPass is
  // the function symbol of the program's raster pass. Returns false with a one-line
  // message when there are no symbols or the raster pass is missing. The machine must
  // outlive the profile's use of it.
  bool Attach(Machine& machine, const std::string& rasterPass, std::string& error);

  uint64_t Instructions() const;
  const std::vector<FunctionCounts>& Functions() const;
  const FunctionCounts* Function(const std::string& name) const;
  // Instructions of each whole frame, vertical retrace start to the next.
  const std::vector<uint64_t>& FrameInstructions() const;
  // From the return of the raster pass to its next call.
  const std::vector<WorkSpan>& FrameLoopWork() const;
  // From the DAC write of the last row of a pass (the last colour the beam needs) to the
  // first status read of the next pass: what must end before the next vertical retrace.
  const std::vector<WorkSpan>& BetweenPasses() const;
  // One raster row: from the instruction after one row's blue write up to and with the
  // next row's blue write, the polling loops left out.
  const std::vector<WorkSpan>& RasterRows() const;

  // The table pcsim --profile writes.
  std::string Table(const TimingModel& model = {}) const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace pcsim
