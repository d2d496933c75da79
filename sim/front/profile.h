// Instruction profile of the program running on a Machine: every instruction in the
// program's segment is counted, by function symbol, by frame (vertical retrace start to
// vertical retrace start), in the stretch between two raster passes and per raster row.
// It hooks every instruction and so makes the machine about 1.5 times slower; attach it
// only when asked. A string instruction with a repeat prefix counts once per iteration,
// as the processor spends time on each. Every instruction is also charged the clocks it
// takes on a 386SX-16 and a 386DX-33 (ClockModel below).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pcsim {

class Machine;

// A 386 in real mode, clock by clock: each instruction costs the clocks of the processor's
// published counts for its form (register or memory operand, branch taken or not, string
// iterations), one clock for each prefix byte, and what the board adds: every data bus
// cycle takes 2 clocks plus the wait states (the counts assume none), a dword over a 16-bit
// bus is two cycles, and a port access waits for the ISA bus. Code comes through a
// 16-byte prefetch queue that the bus fills while it is free of data cycles and that a
// control transfer empties; an instruction waits while its bytes are not yet fetched. On
// a transfer the counts' "+m" (the components of the next instruction) is charged on top
// of the refill, on the safe side.
struct ClockModel {
  const char* Name;
  double ClockHz;
  int BusBytes;             // width of the data bus: 2 on the SX, 4 on the DX
  int WaitStates;           // per memory bus cycle
  double PortAccessMicros;  // one ISA I/O cycle with the usual wait states, rounded up
  int QueueBytes;
  int BusCycleClocks() const { return 2 + WaitStates; }
  // Clocks an I/O instruction waits beyond the zero-wait bus cycle its count holds.
  int PortWaitClocks() const { return int(PortAccessMicros * ClockHz / 1e6 + 0.999) - 2; }
  double Micros(uint64_t clocks) const { return double(clocks) / ClockHz * 1e6; }
};
// The slowest machine the program must keep pace on, and a fast one of the same family.
constexpr std::array<ClockModel, 2> kClockModels = {{
    {"386SX-16", 16.0e6, 2, 1, 1.0, 16},
    {"386DX-33", 33.0e6, 4, 1, 1.0, 16},
}};
constexpr size_t kClockModelCount = kClockModels.size();
using Clocks = std::array<uint64_t, kClockModelCount>;

// The clocks one instruction takes on a model with its bytes already in the queue and no
// transfer before it (first iteration of a repeat, port wait included); false for a form
// the model has no count for.
bool ExecutionClocks(const uint8_t* bytes, uint32_t size, const ClockModel& model,
                     uint32_t& clocks);

// Work done in one stretch of the run.
struct WorkSpan {
  uint64_t Instructions = 0;
  uint64_t PortAccesses = 0;  // IN and OUT instructions (each string iteration counts)
  uint64_t CodeBytes = 0;     // bytes of the instructions executed
  Clocks Clock{};             // per kClockModels entry, port waits included
};

// Minimum, median (the lower middle sample) and maximum of a set of counts.
struct Spread {
  size_t Samples = 0;
  uint64_t Min = 0, Median = 0, Max = 0;
};
Spread SpreadOf(std::vector<uint64_t> values);

// The flat model, kept beside the clock model for comparison: a 16 MHz 386SX with one
// cycles-per-instruction figure for the whole mix and a bus cost per port access on top
// (an ISA I/O cycle with the usual wait states, about 0.75 us, rounded up).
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
    std::string Name;  // demangled
    uint16_t Entry = 0;
    uint64_t Calls = 0;             // times the entry was reached as a call or jump
    uint64_t Self = 0;              // instructions inside the function's own code
    std::vector<uint64_t> PerCall;  // instructions of each finished call, callees included
    Clocks SelfClocks{};
    std::array<std::vector<uint64_t>, kClockModelCount> PerCallClocks;  // as PerCall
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
  const Clocks& TotalClocks() const;
  // Instruction forms the clock model has no count for, by their opcode bytes (a 0F
  // opcode as 0x0Fxx), with how often they ran; they were charged their fetch only.
  const std::map<uint32_t, uint64_t>& UnknownForms() const;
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
