// pcsim: runs a DOS program on the simulated PC and writes what was seen.
//
// Exit codes: the program's own; 124 when --frames ran out first; 125 on a simulator
// fault (unmapped access, unsupported instruction, CPU class fault, reboot); 2 for bad
// usage. The last line on stderr always says why the run ended.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>

#include "base/text_fields.h"
#include "front/image_ppm.h"
#include "front/key_script_player.h"
#include "front/output_file.h"
#include "front/pcsim_options.h"
#include "front/profile.h"
#include "front/raster_pass.h"
#include "front/video_recorder.h"
#include "machine/machine.h"
#ifdef PCSIM_HAVE_WINDOW
#include "front/window.h"
#endif

using namespace pcsim;

namespace {

constexpr int kExitFramesRanOut = 124;
constexpr int kExitSimulatorFault = 125;
constexpr int kExitUsage = 2;
constexpr int kExitWindowClosed = 130;  // the user closed the window before the program ended
constexpr uint64_t kNoFrameLimit = uint64_t(1) << 62;

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// The simulator cannot start at all; the message is the whole last line.
struct StartFault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One line whatever the message quotes: a control byte is shown as \xNN.
int Usage(const std::string& message) {
  std::fprintf(stderr, "pcsim: %s\n", Shown(message, message.size()).c_str());
  return kExitUsage;
}

void WriteFile(const char* option, const std::string& path, const std::string& bytes) {
  std::string error;
  if (!WriteOutputFile(option, path, bytes, error)) throw UsageError(error);
}

std::string FarText(const FarPointer& p) { return Hex(p.Segment, 4) + ":" + Hex(p.Offset, 4); }

// One run of the command: built from the options with every name resolved and every
// output opened, run, then its outputs written and its end reported.
class Session {
 public:
  explicit Session(const PcsimOptions& o) : o_(o), m_(o.Machine) {
    if (m_.Finished()) throw StartFault(m_.FaultReport());
    m_.SetTraceEnabled(!o_.TraceOut.empty());
    std::string error;
    if (!m_.LoadProgram(o_.Program, "", error)) throw UsageError(error);
    const bool needSymbols = !o_.Watches.empty() || o_.Call.has_value() || !o_.ProfileOut.empty();
    if (!m_.LoadSymbols(o_.Symbols, error) && needSymbols) throw UsageError(error);
    if (!o_.ProfileOut.empty() && !profile_.Attach(m_, error))
      throw UsageError("--profile: " + error);
    if (!o_.RasterPass.empty() && !rasterPass_.Attach(profile_, o_.RasterPass, error))
      throw UsageError("--raster-pass: " + error);
    ResolveNames();
    OpenFrameOutputs();
    // Drawing the scan lines is most of the host's work; skip it when no picture is read.
    m_.Video().SetRendering(!o_.Snaps.empty() || !o_.RecordDir.empty() ||
                            !o_.Window.RecordVideo.empty() || o_.Window.Open);
    // What a person watches shows the border; the pictures tests compare only when asked.
    m_.Video().SetBorder(o_.Border || !o_.Window.RecordVideo.empty() || o_.Window.Open);
    m_.SetNumLockWrap(o_.NumLockWrap);
    if (!o_.Keys.empty()) keys_ = std::make_unique<KeyScriptPlayer>(m_, o_.Keys);
  }

  void Run() {
    if (o_.Call)
      RunCall();
    else if (o_.Window.Open)
      RunWindow();
    else
      why_ = m_.RunFrames(Remaining());
    FinishVideo();
  }

  // Outputs of the run, whatever ended it.
  void WriteOutputs() {
    if (!o_.TextOut.empty()) {
      std::string text;
      for (const std::string& row : m_.TextRows(25)) text += row + "\n";
      WriteFile("--text-out", o_.TextOut, text);
    }
    if (!o_.ConsoleOut.empty()) WriteFile("--console-out", o_.ConsoleOut, m_.ConsoleBytes());
    if (!o_.ProfileOut.empty())
      WriteFile("--profile", o_.ProfileOut,
                profile_.Table() + (o_.RasterPass.empty() ? "" : rasterPass_.Table()));
    if (!o_.IvtOut.empty()) WriteFile("--ivt-out", o_.IvtOut, VectorText());
    if (!o_.TraceOut.empty()) WriteTrace();
    std::string error;
    if (watchOut_.IsOpen() && !watchOut_.Commit(error)) throw UsageError(error);
    if (!outputError_.empty()) throw UsageError(outputError_);
    if (!snaps_.empty()) {
      const auto& [frame, paths] = *snaps_.begin();
      throw UsageError("--snap " + std::to_string(frame) + ": the run ended at frame " +
                       std::to_string(m_.Frames()) + ", before it; " + ShownPath(paths[0]) +
                       " is not written");
    }
  }

  // The last line on stderr, and the exit code.
  int Report() const {
    if (windowClosed_) {
      std::fprintf(stderr, "window closed: the program had not ended after %llu frames\n",
                   static_cast<unsigned long long>(m_.Frames()));
      return kExitWindowClosed;
    }
    switch (why_) {
      case StopReason::Exited:
        std::fprintf(stderr, "exit code %d\n", m_.ExitCode().value_or(0));
        return m_.ExitCode().value_or(0) & 0xFF;
      case StopReason::ReachedAddress:
        std::fprintf(stderr, "%s\n", callReport_.c_str());
        std::fprintf(stderr, "exit code 0\n");
        return 0;
      case StopReason::FrameLimit:
        std::fprintf(stderr, "frames ran out: %llu frames and the program has not ended\n",
                     static_cast<unsigned long long>(m_.Frames()));
        return kExitFramesRanOut;
      case StopReason::Reboot:
        std::fprintf(stderr, "simulator fault: %s\n", m_.StopDescription().c_str());
        return kExitSimulatorFault;
      case StopReason::Fault:
      case StopReason::None:
        std::fprintf(stderr, "%s\n",
                     m_.FaultReport().empty() ? "simulator fault: the run stopped"
                                              : m_.FaultReport().c_str());
        return kExitSimulatorFault;
    }
    return kExitSimulatorFault;
  }

 private:
  struct ResolvedWatch {
    uint16_t Offset, Bytes;
  };

  uint16_t ResolveSymbol(const std::string& name) const {
    std::optional<Symbol> s = m_.Symbols().Find(name);
    if (!s) throw UsageError("the program has no symbol " + name);
    return uint16_t(s->Value);
  }

  uint32_t ResolveArgument(const std::string& arg) const {
    std::string bare = arg[0] == '&' ? arg.substr(1) : arg;
    uint64_t v = 0;
    if (ParseUnsigned(bare, v)) return uint32_t(v);
    if (bare[0] == '-' && ParseUnsigned(bare.substr(1), v)) return uint32_t(-int64_t(v));
    return ResolveSymbol(bare);
  }

  // Everything named on the command line is resolved before the first instruction.
  void ResolveNames() {
    for (const Watch& w : o_.Watches) {
      uint16_t bytes = w.Bytes;
      if (bytes == 0) {
        uint32_t size = m_.Symbols().Find(w.Symbol) ? m_.Symbols().Find(w.Symbol)->Size : 1;
        bytes = (size == 2 || size == 4) ? uint16_t(size) : 1;
      }
      watches_.push_back({ResolveSymbol(w.Symbol), bytes});
    }
    if (o_.Call) {
      callAt_ = ResolveSymbol(o_.Call->Name);
      for (const std::string& a : o_.Call->Arguments) callArgs_.push_back(ResolveArgument(a));
      if (!o_.After.empty()) afterAt_ = ResolveSymbol(o_.After);
    }
  }

  std::string WatchValue(uint16_t offset, uint16_t bytes) const {
    if (bytes == 1 || bytes == 2 || bytes == 4) {
      uint32_t v = 0;
      for (uint16_t i = 0; i < bytes; ++i)
        v |= uint32_t(m_.ReadByte(m_.ProgramLinear(uint16_t(offset + i)))) << (8 * i);
      return std::to_string(v);
    }
    std::string s;
    for (uint16_t i = 0; i < bytes; ++i)
      s += Hex(m_.ReadByte(m_.ProgramLinear(uint16_t(offset + i))), 2);
    return s;
  }

  // Pictures, the watch CSV and the video: everything written frame by frame.
  void OpenFrameOutputs() {
    for (const Snapshot& s : o_.Snaps) snaps_[s.Frame].push_back(s.Path);
    if (!o_.WatchOut.empty()) {
      std::string error;
      if (!watchOut_.Open("--watch-out", o_.WatchOut, error)) throw UsageError(error);
      std::string header = "frame";
      for (const Watch& w : o_.Watches) header += "," + w.Symbol;
      watchOut_.Write(header + "\n");
    }
    if (!o_.RecordDir.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(o_.RecordDir, ec);
      if (ec) throw UsageError("cannot create " + o_.RecordDir + ": " + ec.message());
    }
    m_.AddFrameObserver([this](uint64_t frame, const Image& picture) { OnFrame(frame, picture); });
    if (!o_.Window.RecordVideo.empty()) {
      const Vga& vga = m_.Video();
      std::string error;
      if (!video_.Open(o_.Window.RecordVideo, vga.DotClockHz(), vga.DotsPerFrame(),
                       vga.BorderedWidth(), vga.BorderedHeight(), error))
        throw UsageError(error);
      m_.AddFrameObserver(
          [this](uint64_t, const Image&) { video_.Add(m_.Video().BorderedPicture()); });
    }
  }

  void OnFrame(uint64_t frame, const Image& active) {
    const Image& picture = o_.Border ? m_.Video().BorderedPicture() : active;
    try {
      if (auto it = snaps_.find(frame); it != snaps_.end()) {
        const std::vector<std::string> paths = std::move(it->second);
        snaps_.erase(it);  // what is left at the end was never reached
        for (const std::string& path : paths) WritePng(picture, path);
      }
      if (!o_.RecordDir.empty()) {
        const std::string path = o_.RecordDir + "/" + RecordedFrameName(frame, o_.RecordRaw);
        if (o_.RecordRaw) {
          WritePpm(picture, path);
        } else {
          WritePng(picture, path);
        }
      }
    } catch (const std::exception& e) {
      if (outputError_.empty()) outputError_ = e.what();
    }
    if (watchOut_.IsOpen()) {
      std::string row = std::to_string(frame);
      for (const ResolvedWatch& w : watches_) row += "," + WatchValue(w.Offset, w.Bytes);
      watchOut_.Write(row + "\n");
    }
  }

  // Frame numbers count from power-on, so the limit is an absolute frame.
  uint64_t Remaining() const {
    const uint64_t limit = o_.Frames.value_or(kNoFrameLimit);
    return limit > m_.Frames() ? limit - m_.Frames() : 0;
  }

  // --call, after running to --after's symbol when one is given.
  void RunCall() {
    if (afterAt_) {
      why_ = Remaining() ? m_.RunUntil(afterAt_, Remaining()) : StopReason::FrameLimit;
      if (why_ == StopReason::ReachedAddress && Remaining() == 0) why_ = StopReason::FrameLimit;
    } else {
      why_ = StopReason::ReachedAddress;
    }
    if (why_ == StopReason::ReachedAddress) {
      uint32_t result = 0;
      why_ = m_.Call(callAt_, callArgs_, Remaining(), result);
      if (why_ == StopReason::ReachedAddress)
        callReport_ =
            o_.Call->Name + " returned " + std::to_string(result) + " (0x" + Hex(result, 8) + ")";
    } else if (why_ != StopReason::FrameLimit && !m_.Finished()) {
      why_ = StopReason::FrameLimit;
    }
  }

  void RunWindow() {
#ifdef PCSIM_HAVE_WINDOW
    WindowOptions window;
    window.Scale = o_.Window.Scale;
    window.Aspect = o_.Window.Aspect;
    window.Title = "pcsim: " + o_.Program.substr(o_.Program.find_last_of('/') + 1);
    window.MaxFrames = Remaining();
    WindowResult shown;
    std::string error;
    if (!RunInWindow(m_, window, shown, error)) throw UsageError(error);
    std::fprintf(stderr,
                 "window: %llu frames, %.3f s simulated in %.3f s (%.3f frames/s), %llu shown\n",
                 static_cast<unsigned long long>(shown.Frames), shown.SimulatedSeconds,
                 shown.WallSeconds, shown.WallSeconds > 0 ? shown.Frames / shown.WallSeconds : 0.0,
                 static_cast<unsigned long long>(shown.FramesShown));
    why_ = shown.Closed ? StopReason::None : shown.Stop;
    windowClosed_ = shown.Closed;
#else
    throw UsageError("--window: this pcsim was built without SDL2 (Debian package libsdl2-dev)");
#endif
  }

  void FinishVideo() {
    if (video_.IsOpen() && m_.Finished()) {
      // The video ends on the program's last screen, held for a second: the beam goes on
      // drawing what the program left in video memory.
      Vga& vga = m_.Video();
      vga.SetFrameSink([this](uint64_t, const Image& picture) { video_.Add(picture); });
      vga.RunUntilFrame(vga.FramesStarted() + 70, m_.Now());
    }
    std::string error;
    if (video_.IsOpen() && !video_.Close(error) && outputError_.empty()) outputError_ = error;
  }

  std::string VectorText() const {
    VectorTable atExit =
        m_.Record().VectorsAtExit() ? *m_.Record().VectorsAtExit() : m_.VectorsNow();
    std::string text;
    for (int v = 0; v < 256; ++v)
      text += Hex(v, 2) + " " + FarText(m_.Record().VectorsAtStart()[v]) + " " +
              FarText(atExit[v]) + "\n";
    return text;
  }

  void WriteTrace() const {
    OutputFile out;
    std::string error;
    if (!out.Open("--trace", o_.TraceOut, error)) throw UsageError(error);
    for (const PortAccess& p : m_.Record().PortTrace()) {
      char line[64];
      std::snprintf(line, sizeof line, "%llu.%03llu %s %03X %d %0*X\n",
                    static_cast<unsigned long long>(p.TimeNs / 1000),
                    static_cast<unsigned long long>(p.TimeNs % 1000), p.IsOut ? "out" : "in",
                    p.Port, p.Width, p.Width == 16 ? 4 : 2, p.Value);
      std::fputs(line, out.Stream());
    }
    if (!out.Commit(error)) throw UsageError(error);
  }

  const PcsimOptions& o_;
  Machine m_;
  std::unique_ptr<KeyScriptPlayer> keys_;
  InstructionProfile profile_;
  RasterPassAnalysis rasterPass_;
  std::vector<ResolvedWatch> watches_;
  uint16_t callAt_ = 0, afterAt_ = 0;
  std::vector<uint32_t> callArgs_;
  std::map<uint64_t, std::vector<std::string>> snaps_;
  OutputFile watchOut_;
  VideoRecorder video_;
  std::string outputError_;
  StopReason why_ = StopReason::None;
  bool windowClosed_ = false;
  std::string callReport_;
};

int Run(const PcsimOptions& o) {
#ifdef PCSIM_HAVE_WINDOW
  if (std::string noDisplay; o.Window.Open && !WindowAvailable(noDisplay)) return Usage(noDisplay);
#endif
  std::unique_ptr<Session> session;
  try {
    session = std::make_unique<Session>(o);
  } catch (const StartFault& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return kExitSimulatorFault;
  }
  session->Run();
  session->WriteOutputs();
  return session->Report();
}

}  // namespace

int main(int argc, char** argv) {
  // Past a file size limit a write fails with EFBIG instead of killing the process, so an
  // output cut short is reported and removed like any other failed write.
  std::signal(SIGXFSZ, SIG_IGN);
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
