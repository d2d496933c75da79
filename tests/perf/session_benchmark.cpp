// A whole session of BANDS.EXE on pcsim, as a user would run it: the opening, Down held
// to the end of the info text, Up held back to the top, Esc. The figure that matters is
// simulated_s_per_s, simulated seconds per wall second (the session is about 7.4 s of
// simulated time; DOSBox runs it in real time).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "machine.h"
#include "profile.h"

namespace {

constexpr const char* kSession = "wait 160; hold down 170; wait 5; hold up 170; wait 5; tap esc";
constexpr uint64_t kMaxFrames = 1200;

enum class Mode { Plain, Profiled };

void Session(benchmark::State& state, Mode mode) {
  std::vector<pcsim::ScriptStep> steps;
  std::string error;
  if (!pcsim::ParseKeyScript(kSession, steps, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  double simulated = 0;
  uint64_t frames = 0;
  for (auto _ : state) {
    pcsim::Machine m;
    if (!m.LoadProgram(PCSIM_BANDS_EXE, "", error) || !m.LoadSymbols(PCSIM_BANDS_ELF, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    // The recorded port trace is what tests read; a benchmark of the test bench keeps it.
    pcsim::InstructionProfile profile;
    if (mode == Mode::Profiled && !profile.Attach(m, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    m.SetKeyScript(steps);
    if (m.RunFrames(kMaxFrames) != pcsim::StopReason::Exited || m.ExitCode() != 0) {
      state.SkipWithError(("the session did not end with exit code 0: " + m.StopDescription()).c_str());
      return;
    }
    simulated += double(m.Now()) / 1e9;
    frames += m.Frames();
  }
  state.counters["simulated_s_per_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
  state.counters["frames_per_s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  state.counters["simulated_s"] =
      benchmark::Counter(simulated, benchmark::Counter::kAvgIterations);
}

BENCHMARK_CAPTURE(Session, plain, Mode::Plain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Session, profiled, Mode::Profiled)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
