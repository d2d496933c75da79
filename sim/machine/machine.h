// The PC that runs BANDS.EXE: unicorn's 16-bit CPU, 640 KiB of RAM, the VGA, the
// keyboard controller and interrupt controller, and a BIOS and DOS whose interrupt
// handlers sit at F000:xxxx as tiny stubs that run C++ when the CPU reaches them.
//
// Time is simulated only: code costs a little per byte executed, every port access
// 1 us. A Machine is a self-contained object; create a fresh one per run.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <string>
#include <vector>

#include "firmware/bios_rom.h"
#include "firmware/cpu_regs.h"
#include "firmware/dos_services.h"
#include "firmware/keyboard_bios.h"
#include "firmware/timer_bios.h"
#include "firmware/video_bios.h"
#include "machine/cpu_class.h"
#include "machine/elf_symbols.h"
#include "machine/keyboard.h"
#include "machine/keyboard_controller.h"
#include "machine/pic.h"
#include "machine/pit.h"
#include "machine/run_record.h"
#include "vga/vga.h"

struct uc_struct;

namespace pcsim {

struct MachineConfig {
  CpuClass Cpu = CpuClass::I486;
  MachineType Video = MachineType::Vga;
  uint8_t DosMajor = 6, DosMinor = 22;
};

enum class StopReason {
  None,            // not stopped (yet)
  FrameLimit,      // the requested number of frames has started
  Exited,          // the program ended through DOS
  ReachedAddress,  // RunUntil's address or Call's return was reached
  Fault,           // the simulator could not go on: see FaultReport()
  Reboot,          // Ctrl+Alt+Del reached the BIOS
};

class Machine {
 public:
  explicit Machine(const MachineConfig& config = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Loads an MZ file behind a PSP as DOS does; commandTail is what follows the name
  // ("" for none). Returns false with a one-line message naming the file.
  bool LoadProgram(const std::string& exePath, const std::string& commandTail, std::string& error);
  // Loads a flat image at loadSegment:0 with CS=DS=ES=SS=loadSegment, IP=entry, SP=sp.
  void LoadFlat(const std::vector<uint8_t>& image, uint16_t entry, uint16_t sp);
  bool LoadSymbols(const std::string& elfPath, std::string& error);
  const ElfSymbols& Symbols() const { return symbols_; }

  // Running. Each returns why it stopped; after Exited, Fault or Reboot nothing runs any
  // more. maxFrames bounds every run: the run stops with FrameLimit when that many
  // further frames have started.
  StopReason RunFrames(uint64_t frames);
  StopReason RunUntil(uint16_t offset, uint64_t maxFrames);  // CS = program segment
  // Calls a program function (cdecl, 32-bit argument slots, near 32-bit return) and runs
  // until it returns; the result is EAX. Registers and stack are put back afterwards.
  StopReason Call(uint16_t offset, const std::vector<uint32_t>& args, uint64_t maxFrames,
                  uint32_t& result);
  // Ends the current run at the next block start, as a frame limit does (for a front end
  // such as the window, from a frame observer); the run can be resumed.
  void StopRun(const std::string& why) {
    if (stop_ != StopReason::None) return;
    stop_ = StopReason::FrameLimit;
    stopDescription_ = why;
  }
  StopReason LastStop() const { return stop_; }
  bool Finished() const;  // exited, faulted or rebooted
  const std::string& FaultReport() const { return faultReport_; }
  std::optional<int> ExitCode() const { return exitCode_; }
  const std::string& StopDescription() const { return stopDescription_; }

  // Memory, by linear address (RAM and BIOS ROM; text memory at B8000).
  uint8_t ReadByte(uint32_t linear) const;
  void WriteByte(uint32_t linear, uint8_t value);
  uint16_t ReadWord(uint32_t linear) const;
  void WriteWord(uint32_t linear, uint16_t value);
  uint16_t ProgramSegment() const { return loadSegment_; }
  uint16_t PspSegment() const { return pspSegment_; }
  uint32_t ProgramLinear(uint16_t offset) const { return uint32_t(loadSegment_) * 16 + offset; }

  // Devices and records.
  Vga& Video() { return *vga_; }
  // The I/O ports as the firmware reaches them: at the present, untraced, costing no time.
  // For a test or tool that sets a device up from outside the program.
  PortBus& FirmwarePorts() { return link_; }
  SimTime Now() const { return now_; }
  uint64_t Frames() const;
  // The run's record: port trace, service calls, events, vectors at start and exit.
  const RunRecord& Record() const { return record_; }
  void SetTraceEnabled(bool on) { traceEnabled_ = on; }  // the port trace (on by default)
  const std::string& ConsoleBytes() const { return dos_.ConsoleBytes(); }
  VectorTable VectorsNow() const;
  const std::vector<uint8_t>& BiosKeyBytes() const { return keyboardBios_.Bytes(); }
  // The BIOS's idea of the screen: rows x 80 cells from the CRTC start address.
  std::vector<std::string> TextRows(int rows = 25) const;

  // Observers of frames and of instructions, each removed by the id its adding returned.
  using ObserverId = uint64_t;

  // Instruments such as a profiler: the observer runs before each instruction whose first
  // byte lies at linear addresses first..last, with the instruction's address and length;
  // a repeated string instruction comes once per iteration and once more to find its
  // count zero. Each costs a call per instruction: add one only when asked. Returns 0
  // when the CPU refused the hook.
  using InstructionObserver = std::function<void(uint32_t linear, uint32_t size)>;
  ObserverId AddInstructionObserver(uint32_t first, uint32_t last, InstructionObserver observer);
  void RemoveInstructionObserver(ObserverId id);
  // One general register now; inside an instruction observer, as the instruction finds it.
  enum class GeneralRegister : uint8_t { Eax, Ebx, Ecx, Edx, Esi, Edi, Ebp, Esp };
  uint32_t ReadRegister(GeneralRegister r) const;

  // Frames: called at every vertical retrace start with the finished picture.
  // Observers run in the order they were added; none may add or remove one while it runs.
  using FrameObserver = std::function<void(uint64_t frame, const Image& picture)>;
  ObserverId AddFrameObserver(FrameObserver observer);
  void RemoveFrameObserver(ObserverId id);

  // Keyboard: what a finger on a key does (typematic repeat included), or raw scan codes.
  void PressKey(const KeyInfo& key);
  void ReleaseKey(const KeyInfo& key);
  void SendKeyBytes(const std::vector<uint8_t>& bytes);
  void SetNumLockWrap(bool on) { keyboard_.SetNumLockWrap(on); }

  // DOS error paths. The next DOS call of that function raises int 24h with the given
  // critical error code; the next DOS call (or the current instruction) raises int 23h.
  void FailNextDosCall(uint8_t function, uint8_t errorCode) {
    dos_.FailNextCall(function, errorCode);
  }
  void RaiseBreakAtNextDosCall() { dos_.RaiseBreakAtNextCall(); }
  void RaiseBreakNow() { breakNow_ = true; }

 private:
  friend struct MachineHooks;
  using Regs = CpuRegs;

  // machine.cpp: engine, memory, time, run loop, dispatch
  void MapMemory();
  StopReason Run(std::optional<uint32_t> untilLinear, uint64_t maxFrames);
  void Stop(StopReason reason, const std::string& description);
  void Fault(const std::string& what);
  void FaultAt(const std::string& what, uint16_t cs, uint32_t ip);
  void Fault(const std::string& what, uint32_t linear);
  std::string DescribeAddress(uint16_t cs, uint32_t ip) const;
  void OnBlock(uint64_t address, uint32_t size);
  void PutBackFixedEflags();
  void StopBeforeBlock(uint64_t address, uint32_t size);
  void OnCodeGuard(uint64_t address);
  void OnInterrupt(uint32_t number);
  bool OnInvalidOpcode();
  void OnRomCode(uint64_t address);
  uint32_t OnPortIn(uint16_t port, int size);
  void OnPortOut(uint16_t port, int size, uint32_t value);
  uint64_t OnTextRead(uint32_t offset, unsigned size);
  void OnTextWrite(uint32_t offset, unsigned size, uint64_t value);
  uint64_t OnWindowRead(uint32_t offset, unsigned size);
  void OnWindowWrite(uint32_t offset, unsigned size, uint64_t value);
  bool OnUnmapped(int type, uint64_t address, int size);
  void SlowTick();
  void OnFrame(uint64_t frame, const Image& picture);
  uint8_t DeviceIn(uint16_t port);
  void DeviceOut(uint16_t port, uint8_t value);
  void TracePort(uint16_t port, int width, bool isOut, uint16_t value);
  void UpdateKeyboardLine();
  void UpdateIrqWanted();
  void DeliverIrq();
  void Push16(uint16_t value);
  uint16_t Pop16();
  void EnterInterrupt(uint8_t number, uint16_t returnIp);
  void ReturnVia(uint16_t segment, uint16_t offset, uint16_t flags);
  Regs ReadRegs() const;
  // CS:IP are written only outside emulation (a service inside a hook must not move them).
  void WriteRegs(const Regs& r, bool withCodePointer = false);
  void SetStackedFlag(uint16_t mask, bool on);
  void CaptureExitVectors();
  void Terminate(int code, const std::string& how);

  // machine_loader.cpp: power-on; the program is loaded by DOS (firmware/dos_exec.h)
  void PowerOn();

  // int 10h and int 21h: the registers of the call through the firmware, and the call's
  // record.
  void CallVideoBios();
  void CallDos();
  // A BIOS service that reads and writes the CPU itself; false when it has no such
  // function.
  void CallService(uint8_t vector, const std::function<bool(CpuRegs&)>& service);
  void RaiseDosBreak(bool fromDosCall) { dos_.RaiseBreak(fromDosCall); }
  // What runs when the CPU reaches an address of the ROM's served code: every stub with
  // a service, and the points the firmware returns through.
  void WireRomCode();
  std::unordered_map<uint16_t, std::function<void()>> romCode_;

  static constexpr uint32_t kRomBase = 0xF0000;
  static constexpr uint32_t kRamSize = 0xA0000;
  static constexpr uint32_t kTextBase = 0xB8000;
  // The VGA's A0000 window (the graphics controller's 64 KiB map).
  static constexpr uint32_t kVgaWindowBase = 0xA0000, kVgaWindowSize = 0x10000;

  MachineConfig config_;
  uint32_t fixedEflags_ = 0;  // FLAGS bits this CPU class cannot change, put back after POPF
  uc_struct* uc_ = nullptr;
  std::vector<uint8_t> ram_, rom_;
  std::unique_ptr<Vga> vga_;
  // Memory, the clock and the CPU as the BIOS's and DOS's services see them, and what
  // the machine does for them.
  class FirmwareLink final : public CpuBus, public KeyboardBiosHost, public DosHost {
   public:
    explicit FirmwareLink(Machine& m) : m_(m) {}
    uint8_t ReadByte(uint32_t linear) const override { return m_.ReadByte(linear); }
    void WriteByte(uint32_t linear, uint8_t value) override { m_.WriteByte(linear, value); }
    uint8_t In(uint16_t port) override { return m_.DeviceIn(port); }
    void Out(uint16_t port, uint8_t value) override { m_.DeviceOut(port, value); }
    SimTime Now() const override { return m_.now_; }
    CpuRegs ReadRegs() const override { return m_.ReadRegs(); }
    void WriteRegs(const CpuRegs& r) override { m_.WriteRegs(r); }
    void Push16(uint16_t value) override { m_.Push16(value); }
    uint16_t Pop16() override { return m_.Pop16(); }
    void ReturnVia(uint16_t segment, uint16_t offset, uint16_t flags) override {
      m_.ReturnVia(segment, offset, flags);
    }
    void SetStackedFlag(uint16_t mask, bool on) override { m_.SetStackedFlag(mask, on); }
    void Event(const std::string& what) override { m_.record_.AddEvent(what); }
    uint8_t ReadKeyboardData() override { return m_.kbc_.ReadData(); }
    void EndOfInterrupt() override;
    void Reboot(const std::string& why) override { m_.Stop(StopReason::Reboot, why); }
    void InterruptAtCurrentInstruction(uint8_t vector) override;
    void Terminate(int code, const std::string& how) override { m_.Terminate(code, how); }
    void Fault(const std::string& what) override { m_.Fault(what); }

   private:
    Machine& m_;
  };
  FirmwareLink link_{*this};
  VideoBios video_{link_, config_.Video};
  Pic pic_;
  Pit pit_;
  KeyboardController kbc_;
  ElfSymbols symbols_;

  uint64_t translatedUntil_ = 0xFFFFFFFFull;  // the until address of the cached blocks
  std::optional<uint64_t> blockStopLinear_;   // the block a block-hook stop kept from running
  SimTime now_ = 0;
  SimTime nextTick_ = 0;
  SimTime nextIrq0_ = 0;  // the timer's next rising output, when IRQ 0 is raised
  uint8_t last3da_ = 0xFF;
  bool irqWanted_ = false;
  bool irqRequested_ = false;
  bool pendingPushfFix_ = false;
  uint32_t pushfFixLinear_ = 0;

  StopReason stop_ = StopReason::None;
  std::string stopDescription_, faultReport_;
  uint64_t frameLimit_ = 0;
  std::optional<int> exitCode_;

  uint16_t pspSegment_ = 0x0B00, loadSegment_ = 0x0B10, envSegment_ = 0x0A00;
  uint16_t entryCs_ = 0, entryIp_ = 0, entrySs_ = 0, entrySp_ = 0;

  bool traceEnabled_ = true;
  RunRecord record_;
  std::vector<std::pair<ObserverId, FrameObserver>> frameObservers_;
  ObserverId nextObserverId_ = 1;  // frame and instruction observers alike
  struct ObservedCode {
    ObserverId Id = 0;
    size_t Hook = 0;  // the CPU's hook handle
    uint32_t First = 0, Last = 0;
    InstructionObserver Observer;
  };
  std::list<ObservedCode> instructionObservers_;  // the CPU holds pointers to them

  KeyboardBios keyboardBios_{link_, link_};
  TimerBios timerBios_{link_};
  DosServices dos_{link_, link_, video_, {config_.DosMajor, config_.DosMinor, pspSegment_}};
  bool breakNow_ = false;  // int 23h at the program's instruction, from the run loop

  // The keyboard, with its typematic repeat.
  Keyboard keyboard_{[this](const std::vector<uint8_t>& bytes) { SendKeyBytes(bytes); }};
};

}  // namespace pcsim
