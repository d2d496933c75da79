// pcsim: runs a DOS program on the simulated PC and writes what was seen.
//
// Exit codes: the program's own; 124 when --frames ran out first; 125 on a simulator
// fault (unmapped access, unsupported instruction, CPU class fault, reboot); 2 for bad
// usage. The last line on stderr always says why the run ended.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include "machine.h"
#include "pcsim_options.h"
#include "profile.h"
#include "text_fields.h"
#include "video_recorder.h"
#ifdef PCSIM_HAVE_WINDOW
#include "window.h"
#endif

using namespace pcsim;

namespace {

constexpr int kExitFramesRanOut = 124;
constexpr int kExitSimulatorFault = 125;
constexpr int kExitUsage = 2;
constexpr int kExitWindowClosed = 130;  // the user closed the window before the program ended
constexpr uint64_t kNoFrameLimit = uint64_t(1) << 62;
// The program's function that plays one frame's raster rows: what --profile times.
constexpr const char* kRasterPass = "PlayRasterFrame";

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

int Usage(const std::string& message) {
  std::fprintf(stderr, "pcsim: %s\n", message.c_str());
  return kExitUsage;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out) throw UsageError("cannot write " + path);
}

uint16_t ResolveSymbol(const Machine& m, const std::string& name) {
  std::optional<Symbol> s = m.Symbols().Find(name);
  if (!s) throw UsageError("the program has no symbol " + name);
  return uint16_t(s->Value);
}

uint32_t ResolveArgument(const Machine& m, const std::string& arg) {
  std::string bare = arg[0] == '&' ? arg.substr(1) : arg;
  uint64_t v = 0;
  if (ParseUnsigned(bare, v)) return uint32_t(v);
  if (bare[0] == '-' && ParseUnsigned(bare.substr(1), v)) return uint32_t(-int64_t(v));
  return ResolveSymbol(m, bare);
}

std::string WatchValue(const Machine& m, uint16_t offset, uint16_t bytes) {
  if (bytes == 1 || bytes == 2 || bytes == 4) {
    uint32_t v = 0;
    for (uint16_t i = 0; i < bytes; ++i)
      v |= uint32_t(m.ReadByte(m.ProgramLinear(uint16_t(offset + i)))) << (8 * i);
    return std::to_string(v);
  }
  std::string s;
  for (uint16_t i = 0; i < bytes; ++i) s += Hex(m.ReadByte(m.ProgramLinear(uint16_t(offset + i))), 2);
  return s;
}

std::string FarText(const FarPointer& p) { return Hex(p.Segment, 4) + ":" + Hex(p.Offset, 4); }

int Run(const PcsimOptions& o) {
#ifdef PCSIM_HAVE_WINDOW
  if (std::string noDisplay; o.Window.Open && !WindowAvailable(noDisplay)) return Usage(noDisplay);
#endif
  Machine m(o.Machine);
  if (m.Finished()) {
    std::fprintf(stderr, "%s\n", m.FaultReport().c_str());
    return kExitSimulatorFault;
  }
  m.SetTraceEnabled(!o.TraceOut.empty());
  std::string error;
  if (!m.LoadProgram(o.Program, "", error)) return Usage(error);
  bool needSymbols = !o.Watches.empty() || o.Call.has_value() || !o.ProfileOut.empty();
  if (!m.LoadSymbols(o.Symbols, error) && needSymbols) return Usage(error);
  InstructionProfile profile;
  if (!o.ProfileOut.empty() && !profile.Attach(m, kRasterPass, error)) return Usage("--profile: " + error);

  // Everything named on the command line is resolved before the first instruction.
  struct ResolvedWatch {
    uint16_t Offset, Bytes;
  };
  std::vector<ResolvedWatch> watches;
  for (const Watch& w : o.Watches) {
    uint16_t bytes = w.Bytes;
    if (bytes == 0) {
      uint32_t size = m.Symbols().Find(w.Symbol) ? m.Symbols().Find(w.Symbol)->Size : 1;
      bytes = (size == 2 || size == 4) ? uint16_t(size) : 1;
    }
    watches.push_back({ResolveSymbol(m, w.Symbol), bytes});
  }
  uint16_t callAt = 0, afterAt = 0;
  std::vector<uint32_t> callArgs;
  if (o.Call) {
    callAt = ResolveSymbol(m, o.Call->Name);
    for (const std::string& a : o.Call->Arguments) callArgs.push_back(ResolveArgument(m, a));
    if (!o.After.empty()) afterAt = ResolveSymbol(m, o.After);
  }

  std::map<uint64_t, std::vector<std::string>> snaps;
  for (const Snapshot& s : o.Snaps) snaps[s.Frame].push_back(s.Path);
  std::ofstream watchOut;
  if (!o.WatchOut.empty()) {
    watchOut.open(o.WatchOut);
    if (!watchOut) return Usage("cannot write " + o.WatchOut);
    watchOut << "frame";
    for (const Watch& w : o.Watches) watchOut << ',' << w.Symbol;
    watchOut << '\n';
  }
  if (!o.RecordDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(o.RecordDir, ec);
    if (ec) return Usage("cannot create " + o.RecordDir + ": " + ec.message());
  }
  std::string outputError;
  m.AddFrameObserver([&](uint64_t frame, const Image& picture) {
    try {
      if (auto it = snaps.find(frame); it != snaps.end())
        for (const std::string& path : it->second) WritePng(picture, path);
      if (!o.RecordDir.empty()) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%06llu.png", static_cast<unsigned long long>(frame));
        WritePng(picture, o.RecordDir + name);
      }
    } catch (const std::exception& e) {
      if (outputError.empty()) outputError = e.what();
    }
    if (watchOut.is_open()) {
      watchOut << frame;
      for (const ResolvedWatch& w : watches) watchOut << ',' << WatchValue(m, w.Offset, w.Bytes);
      watchOut << '\n';
    }
  });
  VideoRecorder video;
  if (!o.Window.RecordVideo.empty()) {
    const Vga& vga = m.Video();
    if (!video.Open(o.Window.RecordVideo, vga.DotClockHz(), vga.DotsPerFrame(),
                    vga.FrameInProgress().Width, vga.FrameInProgress().Height, error))
      return Usage(error);
    m.AddFrameObserver([&](uint64_t, const Image& picture) { video.Add(picture); });
  }
  m.SetNumLockWrap(o.NumLockWrap);
  if (!o.Keys.empty()) m.SetKeyScript(o.Keys);

  // Frame numbers count from power-on, so the limit is an absolute frame.
  uint64_t limit = o.Frames.value_or(kNoFrameLimit);
  auto remaining = [&] { return limit > m.Frames() ? limit - m.Frames() : 0; };
  StopReason why = StopReason::None;
  bool windowClosed = false;
  std::string callReport;
  if (o.Call) {
    if (afterAt) {
      why = remaining() ? m.RunUntil(afterAt, remaining()) : StopReason::FrameLimit;
      if (why == StopReason::ReachedAddress && m.Frames() >= limit) why = StopReason::FrameLimit;
    } else {
      why = StopReason::ReachedAddress;
    }
    if (why == StopReason::ReachedAddress) {
      uint32_t result = 0;
      why = m.Call(callAt, callArgs, remaining(), result);
      if (why == StopReason::ReachedAddress)
        callReport = o.Call->Name + " returned " + std::to_string(result) + " (0x" + Hex(result, 8) + ")";
    } else if (why != StopReason::FrameLimit && !m.Finished()) {
      why = StopReason::FrameLimit;
    }
  } else if (o.Window.Open) {
#ifdef PCSIM_HAVE_WINDOW
    WindowOptions window;
    window.Scale = o.Window.Scale;
    window.Aspect = o.Window.Aspect;
    window.Title = "pcsim: " + o.Program.substr(o.Program.find_last_of('/') + 1);
    window.MaxFrames = remaining();
    WindowResult shown;
    if (!RunInWindow(m, window, shown, error)) return Usage(error);
    std::fprintf(stderr, "window: %llu frames, %.3f s simulated in %.3f s (%.3f frames/s)\n",
                 static_cast<unsigned long long>(shown.FramesShown), shown.SimulatedSeconds,
                 shown.WallSeconds,
                 shown.WallSeconds > 0 ? shown.FramesShown / shown.WallSeconds : 0.0);
    why = shown.Closed ? StopReason::None : shown.Stop;
    windowClosed = shown.Closed;
#else
    return Usage("--window: this pcsim was built without SDL2 (Debian package libsdl2-dev)");
#endif
  } else {
    why = m.RunFrames(remaining());
  }
  if (video.IsOpen() && m.Finished()) {
    // The video ends on the program's last screen, held for a second: the beam goes on
    // drawing what the program left in video memory.
    Vga& vga = m.Video();
    vga.SetFrameSink([&](uint64_t, const Image& picture) { video.Add(picture); });
    const uint64_t end = vga.FramesStarted() + 70;
    for (SimTime t = m.Now(); vga.FramesStarted() < end;) vga.AdvanceTo(t = vga.NextStatusChange(t));
  }
  if (video.IsOpen() && !video.Close(error) && outputError.empty()) outputError = error;

  // Outputs of the run, whatever ended it.
  if (!o.TextOut.empty()) {
    std::string text;
    for (const std::string& row : m.TextRows(25)) text += row + "\n";
    WriteFile(o.TextOut, text);
  }
  if (!o.ConsoleOut.empty()) WriteFile(o.ConsoleOut, m.ConsoleBytes());
  if (!o.ProfileOut.empty()) WriteFile(o.ProfileOut, profile.Table());
  if (!o.IvtOut.empty()) {
    VectorTable atExit = m.VectorsAtExit() ? *m.VectorsAtExit() : m.VectorsNow();
    std::string text;
    for (int v = 0; v < 256; ++v)
      text += Hex(v, 2) + " " + FarText(m.VectorsAtStart()[v]) + " " + FarText(atExit[v]) + "\n";
    WriteFile(o.IvtOut, text);
  }
  if (!o.TraceOut.empty()) {
    std::ofstream out(o.TraceOut);
    for (const PortAccess& p : m.PortTrace()) {
      char line[64];
      std::snprintf(line, sizeof line, "%llu.%03llu %s %03X %d %0*X\n",
                    static_cast<unsigned long long>(p.TimeNs / 1000),
                    static_cast<unsigned long long>(p.TimeNs % 1000), p.IsOut ? "out" : "in",
                    p.Port, p.Width, p.Width == 16 ? 4 : 2, p.Value);
      out << line;
    }
    if (!out) throw UsageError("cannot write " + o.TraceOut);
  }
  if (!outputError.empty()) return Usage(outputError);

  if (windowClosed) {
    std::fprintf(stderr, "window closed: the program had not ended after %llu frames\n",
                 static_cast<unsigned long long>(m.Frames()));
    return kExitWindowClosed;
  }
  switch (why) {
    case StopReason::Exited:
      std::fprintf(stderr, "exit code %d\n", m.ExitCode().value_or(0));
      return m.ExitCode().value_or(0) & 0xFF;
    case StopReason::ReachedAddress:
      std::fprintf(stderr, "%s\n", callReport.c_str());
      std::fprintf(stderr, "exit code 0\n");
      return 0;
    case StopReason::FrameLimit:
      std::fprintf(stderr, "frames ran out: %llu frames and the program has not ended\n",
                   static_cast<unsigned long long>(m.Frames()));
      return kExitFramesRanOut;
    case StopReason::Reboot:
      std::fprintf(stderr, "simulator fault: %s\n", m.StopDescription().c_str());
      return kExitSimulatorFault;
    case StopReason::Fault:
    case StopReason::None:
      std::fprintf(stderr, "%s\n", m.FaultReport().empty() ? "simulator fault: the run stopped"
                                                           : m.FaultReport().c_str());
      return kExitSimulatorFault;
  }
  return kExitSimulatorFault;
}

}  // namespace

int main(int argc, char** argv) {
  PcsimOptions options;
  std::string error;
  if (!ParsePcsimOptions(argc, argv, options, error)) return Usage(error);
  if (options.Help) {
    std::fputs(PcsimUsage().c_str(), stdout);
    return 0;
  }
  try {
    return Run(options);
  } catch (const UsageError& e) {
    return Usage(e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "simulator fault: %s\n", e.what());
    return kExitSimulatorFault;
  }
}
