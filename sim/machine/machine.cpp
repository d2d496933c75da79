#include "machine/machine.h"
#include "firmware/system_bios.h"
#include "firmware/bios_data_area.h"
#include "firmware/cpu_regs.h"

#include <sys/prctl.h>
#include <unicorn/unicorn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cp437/cp437.h"
#include "base/text_fields.h"
#include "machine/x86_decoder.h"

namespace pcsim {

namespace {

// Executed code costs about what a 486 at 33 MHz takes for it; port accesses go over
// the ISA bus and cost a microsecond each.
constexpr SimTime kNsPerCodeByte = 15;
constexpr SimTime kIoNs = 1000;
// Devices that keep their own time (VGA, typematic) are brought up to date this often.
constexpr SimTime kTickNs = 20000;
constexpr uint64_t kNoUntil = 0xFFFFFFFFull;

// unicorn reserves 1 GiB for translated code and asks the kernel for huge pages there, so
// its first store zeroes a whole 2 MiB page, and where memory is fragmented the kernel
// compacts memory first, which stalls start-up for milliseconds. A run translates a few
// hundred KiB of code: ordinary pages serve it as fast. The setting holds for the whole
// process, so no huge page is made for any later fault either.
void UseOrdinaryPagesOnly() { prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0); }

}  // namespace

namespace {
constexpr int kRegIds[] = {UC_X86_REG_EAX, UC_X86_REG_EBX,   UC_X86_REG_ECX, UC_X86_REG_EDX,
                           UC_X86_REG_ESI, UC_X86_REG_EDI,   UC_X86_REG_EBP, UC_X86_REG_ESP,
                           UC_X86_REG_EIP, UC_X86_REG_EFLAGS};
constexpr int kSegIds[] = {UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES,
                           UC_X86_REG_SS, UC_X86_REG_FS, UC_X86_REG_GS};
}  // namespace

// Trampolines from unicorn's C callbacks into the machine.
struct MachineHooks {
  static void Observed(uc_engine*, uint64_t address, uint32_t size, void* code) {
    static_cast<Machine::ObservedCode*>(code)->Observer(uint32_t(address), size);
  }
  static void Block(uc_engine*, uint64_t address, uint32_t size, void* m) {
    static_cast<Machine*>(m)->OnBlock(address, size);
  }
  static void Guard(uc_engine*, uint64_t address, uint32_t, void* m) {
    static_cast<Machine*>(m)->OnCodeGuard(address);
  }
  static void Rom(uc_engine*, uint64_t address, uint32_t, void* m) {
    static_cast<Machine*>(m)->OnRomCode(address);
  }
  static void Interrupt(uc_engine*, uint32_t number, void* m) {
    static_cast<Machine*>(m)->OnInterrupt(number);
  }
  static uint32_t In(uc_engine*, uint32_t port, int size, void* m) {
    return static_cast<Machine*>(m)->OnPortIn(uint16_t(port), size);
  }
  static void Out(uc_engine*, uint32_t port, int size, uint32_t value, void* m) {
    static_cast<Machine*>(m)->OnPortOut(uint16_t(port), size, value);
  }
  static uint64_t TextRead(uc_engine*, uint64_t offset, unsigned size, void* m) {
    return static_cast<Machine*>(m)->OnTextRead(uint32_t(offset), size);
  }
  static void TextWrite(uc_engine*, uint64_t offset, unsigned size, uint64_t value, void* m) {
    static_cast<Machine*>(m)->OnTextWrite(uint32_t(offset), size, value);
  }
  static uint64_t WindowRead(uc_engine*, uint64_t offset, unsigned size, void* m) {
    return static_cast<Machine*>(m)->OnWindowRead(uint32_t(offset), size);
  }
  static void WindowWrite(uc_engine*, uint64_t offset, unsigned size, uint64_t value, void* m) {
    static_cast<Machine*>(m)->OnWindowWrite(uint32_t(offset), size, value);
  }
  static bool Unmapped(uc_engine*, uc_mem_type type, uint64_t address, int size, int64_t, void* m) {
    return static_cast<Machine*>(m)->OnUnmapped(int(type), address, size);
  }
  static bool Invalid(uc_engine*, void* m) { return static_cast<Machine*>(m)->OnInvalidOpcode(); }
};

Machine::Machine(const MachineConfig& config)
    : config_(config), fixedEflags_(FixedEflagsBits(config.Cpu)), vga_(std::make_unique<Vga>()) {
  ram_.assign(kRamSize, 0);
  rom_.assign(kRomSize, 0);
  UseOrdinaryPagesOnly();
  if (uc_open(UC_ARCH_X86, UC_MODE_16, &uc_) != UC_ERR_OK) {
    uc_ = nullptr;
    faultReport_ = "the CPU emulator could not be opened";
    stop_ = StopReason::Fault;
    return;
  }
  MapMemory();
  vga_->SetFrameSink([this](uint64_t frame, const Image& picture) { OnFrame(frame, picture); });
  WireRomCode();
  PowerOn();
}

Machine::~Machine() {
  if (uc_) uc_close(uc_);
}

void Machine::MapMemory() {
  uc_mem_map_ptr(uc_, 0, kRamSize, UC_PROT_ALL, ram_.data());
  // Text memory is a device region: a store there must first draw the lines the beam has
  // finished, and a region of its own spares every other store a hook look-up.
  uc_mmio_map(uc_, kTextBase, Vga::TextMemorySize, &MachineHooks::TextRead, this,
              &MachineHooks::TextWrite, this);
  // Every access to the planar window goes through the graphics controller's latches.
  uc_mmio_map(uc_, kVgaWindowBase, kVgaWindowSize, &MachineHooks::WindowRead, this,
              &MachineHooks::WindowWrite, this);
  uc_mem_map_ptr(uc_, kRomBase, rom_.size(), UC_PROT_READ | UC_PROT_EXEC, rom_.data());

  uc_hook h;
  uc_hook_add(uc_, &h, UC_HOOK_BLOCK, reinterpret_cast<void*>(&MachineHooks::Block), this, 1, 0);
  uc_hook_add(uc_, &h, UC_HOOK_CODE, reinterpret_cast<void*>(&MachineHooks::Rom), this,
              kRomBase + kStubBase, kRomBase + kServedCodeEnd - 1);
  if (config_.Cpu == CpuClass::I8086 || config_.Cpu == CpuClass::I286)
    uc_hook_add(uc_, &h, UC_HOOK_CODE, reinterpret_cast<void*>(&MachineHooks::Guard), this, 1, 0);
  uc_hook_add(uc_, &h, UC_HOOK_INTR, reinterpret_cast<void*>(&MachineHooks::Interrupt), this, 1, 0);
  uc_hook_add(uc_, &h, UC_HOOK_INSN, reinterpret_cast<void*>(&MachineHooks::In), this, 1, 0,
              UC_X86_INS_IN);
  uc_hook_add(uc_, &h, UC_HOOK_INSN, reinterpret_cast<void*>(&MachineHooks::Out), this, 1, 0,
              UC_X86_INS_OUT);
  uc_hook_add(uc_, &h, UC_HOOK_MEM_UNMAPPED | UC_HOOK_MEM_PROT,
              reinterpret_cast<void*>(&MachineHooks::Unmapped), this, 1, 0);
  uc_hook_add(uc_, &h, UC_HOOK_INSN_INVALID, reinterpret_cast<void*>(&MachineHooks::Invalid), this,
              1, 0);
}

Machine::ObserverId Machine::AddInstructionObserver(uint32_t first, uint32_t last,
                                                    InstructionObserver observer) {
  ObservedCode& code = instructionObservers_.emplace_back();
  code.First = first;
  code.Last = last;
  code.Observer = std::move(observer);
  uc_hook hook = 0;
  if (uc_hook_add(uc_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&MachineHooks::Observed), &code,
                  first, last) != UC_ERR_OK) {
    instructionObservers_.pop_back();
    return 0;
  }
  code.Hook = hook;
  code.Id = nextObserverId_++;
  // Code translated before now carries no call to the new hook.
  uc_ctl_remove_cache(uc_, first, uint64_t(last) + 1);
  return code.Id;
}

void Machine::RemoveInstructionObserver(ObserverId id) {
  for (auto it = instructionObservers_.begin(); it != instructionObservers_.end(); ++it) {
    if (it->Id != id) continue;
    uc_hook_del(uc_, it->Hook);
    uc_ctl_remove_cache(uc_, it->First, uint64_t(it->Last) + 1);
    instructionObservers_.erase(it);
    return;
  }
}

// ---- memory ----

uint8_t Machine::ReadByte(uint32_t linear) const {
  if (linear < kRamSize) return ram_[linear];
  if (linear >= kTextBase && linear < kTextBase + Vga::TextMemorySize)
    return vga_->TextWindowDecodes() ? vga_->TextMemory()[linear - kTextBase] : 0xFF;
  if (linear >= kVgaWindowBase && linear < kVgaWindowBase + kVgaWindowSize)
    return vga_->ReadWindow(linear - kVgaWindowBase, now_);
  if (linear >= kRomBase && linear < kRomBase + rom_.size()) return rom_[linear - kRomBase];
  return 0xFF;
}

void Machine::WriteByte(uint32_t linear, uint8_t value) {
  if (linear < kRamSize) {
    ram_[linear] = value;
  } else if (linear >= kTextBase && linear < kTextBase + Vga::TextMemorySize) {
    if (!vga_->TextWindowDecodes()) return;
    vga_->BeforeTextMemoryWrite(now_);
    vga_->TextMemory()[linear - kTextBase] = value;
  } else if (linear >= kVgaWindowBase && linear < kVgaWindowBase + kVgaWindowSize) {
    vga_->WriteWindow(linear - kVgaWindowBase, value, now_);
  } else if (linear >= kRomBase && linear < kRomBase + rom_.size()) {
    rom_[linear - kRomBase] = value;
  }
}

uint16_t Machine::ReadWord(uint32_t linear) const {
  return uint16_t(ReadByte(linear) | ReadByte(linear + 1) << 8);
}

void Machine::WriteWord(uint32_t linear, uint16_t value) {
  WriteByte(linear, uint8_t(value));
  WriteByte(linear + 1, uint8_t(value >> 8));
}

VectorTable Machine::VectorsNow() const {
  VectorTable t;
  for (int i = 0; i < 256; ++i) t[i] = {ReadWord(i * 4), ReadWord(i * 4 + 2)};
  return t;
}

uint64_t Machine::Frames() const { return vga_->FramesStarted(); }

bool Machine::Finished() const {
  return stop_ == StopReason::Exited || stop_ == StopReason::Fault || stop_ == StopReason::Reboot;
}

std::vector<std::string> Machine::TextRows(int rows) const {
  std::vector<std::string> out;
  uint32_t start = uint32_t(vga_->Crtc(0x0C)) << 8 | vga_->Crtc(0x0D);
  const uint8_t* text = vga_->TextMemory();
  for (int r = 0; r < rows; ++r) {
    std::string line;
    for (int c = 0; c < 80; ++c) {
      uint32_t cell = (start + uint32_t(r) * 80 + c) * 2 % Vga::TextMemorySize;
      line += cp437::ToUtf8(text[cell]);
    }
    out.push_back(line);
  }
  return out;
}

// ---- registers and stack ----

CpuRegs Machine::ReadRegs() const {
  Regs r;
  void* wide[] = {&r.Eax, &r.Ebx, &r.Ecx, &r.Edx, &r.Esi,
                  &r.Edi, &r.Ebp, &r.Esp, &r.Eip, &r.Eflags};
  void* segs[] = {&r.Cs, &r.Ds, &r.Es, &r.Ss, &r.Fs, &r.Gs};
  uc_reg_read_batch(uc_, const_cast<int*>(kRegIds), wide, 10);
  uc_reg_read_batch(uc_, const_cast<int*>(kSegIds), segs, 6);
  return r;
}

uint32_t Machine::ReadRegister(GeneralRegister r) const {
  uint32_t v = 0;
  uc_reg_read(uc_, kRegIds[size_t(r)], &v);  // kRegIds begins with the eight in this order
  return v;
}

void Machine::WriteRegs(const Regs& in, bool withCodePointer) {
  Regs r = in;
  void* segs[] = {&r.Ds, &r.Es, &r.Ss, &r.Fs, &r.Gs};
  void* wide[] = {&r.Eax, &r.Ebx, &r.Ecx, &r.Edx, &r.Esi, &r.Edi, &r.Ebp, &r.Esp, &r.Eflags};
  static const int segIds[] = {UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS, UC_X86_REG_FS,
                               UC_X86_REG_GS};
  static const int wideIds[] = {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX,
                                UC_X86_REG_EDX, UC_X86_REG_ESI, UC_X86_REG_EDI,
                                UC_X86_REG_EBP, UC_X86_REG_ESP, UC_X86_REG_EFLAGS};
  uc_reg_write_batch(uc_, const_cast<int*>(segIds), segs, 5);
  uc_reg_write_batch(uc_, const_cast<int*>(wideIds), wide, 9);
  if (withCodePointer) {
    uc_reg_write(uc_, UC_X86_REG_CS, &r.Cs);
    uc_reg_write(uc_, UC_X86_REG_EIP, &r.Eip);
  }
}

void Machine::Push16(uint16_t value) {
  uint16_t ss, sp;
  uc_reg_read(uc_, UC_X86_REG_SS, &ss);
  uc_reg_read(uc_, UC_X86_REG_SP, &sp);
  sp = uint16_t(sp - 2);
  WriteWord(uint32_t(ss) * 16 + sp, value);
  uc_reg_write(uc_, UC_X86_REG_SP, &sp);
}

uint16_t Machine::Pop16() {
  uint16_t ss, sp;
  uc_reg_read(uc_, UC_X86_REG_SS, &ss);
  uc_reg_read(uc_, UC_X86_REG_SP, &sp);
  uint16_t v = ReadWord(uint32_t(ss) * 16 + sp);
  sp = uint16_t(sp + 2);
  uc_reg_write(uc_, UC_X86_REG_SP, &sp);
  return v;
}

// Real-mode interrupt entry: FLAGS, CS, IP pushed, IF and TF cleared, CS:IP from the IVT.
void Machine::EnterInterrupt(uint8_t number, uint16_t returnIp) {
  uint32_t eflags;
  uint16_t cs;
  uc_reg_read(uc_, UC_X86_REG_EFLAGS, &eflags);
  uc_reg_read(uc_, UC_X86_REG_CS, &cs);
  Push16(PushedFlags(config_.Cpu, uint16_t(eflags)));
  Push16(cs);
  Push16(returnIp);
  eflags &= ~(kIf | kTf);
  uc_reg_write(uc_, UC_X86_REG_EFLAGS, &eflags);
  uint16_t seg = ReadWord(number * 4u + 2), off = ReadWord(number * 4u);
  uint32_t eip = off;
  uc_reg_write(uc_, UC_X86_REG_CS, &seg);
  uc_reg_write(uc_, UC_X86_REG_EIP, &eip);
}

// Inside a BIOS stub: the stub's own IRET will take this frame, so the CPU continues at
// segment:offset with these flags. The frame the stub was entered with stays below it.
void Machine::ReturnVia(uint16_t segment, uint16_t offset, uint16_t flags) {
  Push16(flags);
  Push16(segment);
  Push16(offset);
}

// Sets or clears a flag in the FLAGS word of the IRET frame on top of the stack, which is
// how a BIOS or DOS service returns CF and ZF.
void Machine::SetStackedFlag(uint16_t mask, bool on) {
  uint16_t ss, sp;
  uc_reg_read(uc_, UC_X86_REG_SS, &ss);
  uc_reg_read(uc_, UC_X86_REG_SP, &sp);
  uint32_t at = uint32_t(ss) * 16 + uint16_t(sp + 4);
  uint16_t f = ReadWord(at);
  WriteWord(at, on ? uint16_t(f | mask) : uint16_t(f & ~mask));
}

// ---- stopping ----

void Machine::Stop(StopReason reason, const std::string& description) {
  stop_ = reason;
  stopDescription_ = description;
  if (uc_) uc_emu_stop(uc_);
}

std::string Machine::DescribeAddress(uint16_t cs, uint32_t ip) const {
  uint32_t linear = uint32_t(cs) * 16 + ip;
  std::string s = "linear 0x" + Hex(linear, 5) + " (" + Hex(cs, 4) + ":" + Hex(ip, 4);
  if (cs == loadSegment_ && !symbols_.Empty()) {
    std::string near = DescribeOffset(symbols_, ip);
    if (!near.empty()) s += ", " + near;
  } else if (cs == kBiosSegment) {
    s += ", BIOS";
  }
  return s + ")";
}

// The one place a fault is reported: the first report is kept, later ones are dropped.
void Machine::FaultAt(const std::string& what, uint16_t cs, uint32_t ip) {
  if (stop_ == StopReason::Fault) return;
  faultReport_ = "simulator fault: " + what + " at " + DescribeAddress(cs, ip & 0xFFFF);
  Stop(StopReason::Fault, faultReport_);
}

void Machine::Fault(const std::string& what) {
  uint16_t cs = 0;
  uint32_t eip = 0;
  if (uc_) {
    uc_reg_read(uc_, UC_X86_REG_CS, &cs);
    uc_reg_read(uc_, UC_X86_REG_EIP, &eip);
  }
  FaultAt(what, cs, eip);
}

void Machine::Fault(const std::string& what, uint32_t linear) {
  Fault(what + " (address 0x" + Hex(linear, 5) + ")");
}

void Machine::CaptureExitVectors() {
  if (!record_.HasVectorsAtExit()) record_.SetVectorsAtExit(VectorsNow());
}

void Machine::Terminate(int code, const std::string& how) {
  exitCode_ = code;
  CaptureExitVectors();
  Stop(StopReason::Exited, how.empty() ? "exit code " + std::to_string(code)
                                       : how + ", exit code " + std::to_string(code));
}

// ---- running ----

StopReason Machine::RunFrames(uint64_t frames) {
  if (frames == 0) return Finished() ? stop_ : StopReason::FrameLimit;
  return Run(std::nullopt, frames);
}

StopReason Machine::RunUntil(uint16_t offset, uint64_t maxFrames) {
  return Run(ProgramLinear(offset), maxFrames);
}

StopReason Machine::Call(uint16_t offset, const std::vector<uint32_t>& args, uint64_t maxFrames,
                         uint32_t& result) {
  result = 0;
  if (Finished()) return stop_;
  const Regs saved = ReadRegs();
  Regs r = saved;
  uint16_t sp = saved.Ss == loadSegment_ ? saved.Sp() : entrySp_;
  r.Cs = r.Ds = r.Es = r.Ss = loadSegment_;
  r.Fs = r.Gs = loadSegment_;
  // The return lands on the last byte of the segment, which never holds code.
  constexpr uint16_t kReturnOffset = 0xFFFF;
  auto pushDword = [&](uint32_t v) {
    sp = uint16_t(sp - 4);
    uint32_t at = uint32_t(loadSegment_) * 16 + sp;
    WriteWord(at, uint16_t(v));
    WriteWord(at + 2, uint16_t(v >> 16));
  };
  for (size_t i = args.size(); i-- > 0;) pushDword(args[i]);
  pushDword(kReturnOffset);
  r.Esp = sp;
  r.Eip = offset;
  WriteRegs(r, true);
  StopReason why = Run(ProgramLinear(kReturnOffset), maxFrames);
  if (why == StopReason::ReachedAddress) {
    uc_reg_read(uc_, UC_X86_REG_EAX, &result);
    WriteRegs(saved, true);
  }
  return why;
}

StopReason Machine::Run(std::optional<uint32_t> untilLinear, uint64_t maxFrames) {
  if (!uc_ || Finished()) return stop_;
  // Unicorn bakes the until address into the blocks it translates and caches blocks by
  // address only, so blocks from a run with another until address would ignore this
  // one's or halt where this run must not. Dropping them costs a flush of the whole
  // translation cache, so it is done only when the address changes.
  uint64_t until = untilLinear ? *untilLinear : kNoUntil;
  if (until != translatedUntil_) {
    uc_ctl_remove_cache(uc_, ProgramLinear(0), ProgramLinear(0) + 0x10000);
    translatedUntil_ = until;
  }
  stop_ = StopReason::None;
  stopDescription_.clear();
  frameLimit_ = maxFrames ? Frames() + maxFrames : 0;
  int idleReturns = 0;
  while (stop_ == StopReason::None) {
    if (breakNow_) {
      breakNow_ = false;
      RaiseDosBreak(false);
    }
    if (irqRequested_) {
      irqRequested_ = false;
      DeliverIrq();
    }
    uint16_t cs;
    uint32_t eip;
    uc_reg_read(uc_, UC_X86_REG_CS, &cs);
    uc_reg_read(uc_, UC_X86_REG_EIP, &eip);
    uint32_t begin = uint32_t(cs) * 16 + (eip & 0xFFFF);
    if (untilLinear && begin == *untilLinear) {
      Stop(StopReason::ReachedAddress, "reached 0x" + Hex(begin, 5));
      break;
    }
    blockStopLinear_.reset();
    uc_err err = uc_emu_start(uc_, begin, untilLinear ? *untilLinear : kNoUntil, 0, 0);
    if (blockStopLinear_) {
      uc_reg_read(uc_, UC_X86_REG_CS, &cs);
      uint32_t ip = uint32_t(*blockStopLinear_ - uint32_t(cs) * 16) & 0xFFFF;
      uc_reg_write(uc_, UC_X86_REG_EIP, &ip);
      blockStopLinear_.reset();
    }
    if (stop_ != StopReason::None) break;
    if (err != UC_ERR_OK) {
      Fault(std::string("CPU error: ") + uc_strerror(err));
      break;
    }
    if (irqRequested_ || breakNow_) {
      idleReturns = 0;
      continue;
    }
    uc_reg_read(uc_, UC_X86_REG_CS, &cs);
    uc_reg_read(uc_, UC_X86_REG_EIP, &eip);
    uint32_t pc = uint32_t(cs) * 16 + (eip & 0xFFFF);
    if (untilLinear && pc == *untilLinear) continue;  // stops at the top of the loop
    if (pc > 0 && ReadByte(pc - 1) == 0xF4) {
      // HLT: the CPU sleeps until an interrupt; without one it would sleep forever.
      uint32_t eflags;
      uc_reg_read(uc_, UC_X86_REG_EFLAGS, &eflags);
      if (!(eflags & kIf)) {
        Fault("HLT with interrupts disabled");
        break;
      }
      now_ = std::max(now_ + kIoNs, std::min(vga_->NextStatusChange(now_), nextIrq0_));
      SlowTick();
      UpdateIrqWanted();
      if (irqWanted_) irqRequested_ = true;
      continue;
    }
    if (++idleReturns > 1000) {
      Fault("the CPU stopped for no reason");
      break;
    }
  }
  return stop_;
}

// ---- hooks ----

void Machine::OnBlock(uint64_t address, uint32_t size) {
  // Runs before every translation block: the common case is the clock moving on, so the
  // rarer work sits in functions of its own, out of this path.
  now_ += SimTime(size) * kNsPerCodeByte;
  // POPF ends a translation block, so a block that follows one is where its result
  // shows first: bits this class cannot change are put back there.
  if (fixedEflags_ && address > 0 && address <= kRamSize && ram_[address - 1] == 0x9D)
    PutBackFixedEflags();
  if (now_ >= nextTick_) SlowTick();
  if (breakNow_ || stop_ != StopReason::None || irqWanted_) StopBeforeBlock(address, size);
}

void Machine::PutBackFixedEflags() {
  uint32_t eflags;
  uc_reg_read(uc_, UC_X86_REG_EFLAGS, &eflags);
  if (eflags & fixedEflags_) {
    eflags &= ~fixedEflags_;
    uc_reg_write(uc_, UC_X86_REG_EFLAGS, &eflags);
  }
}

void Machine::StopBeforeBlock(uint64_t address, uint32_t size) {
  // STI lets the next instruction run before an interrupt is taken; unicorn ends a
  // block after STI, so the block after one waits for the next.
  bool stiShadow = address > 0 && address <= kRamSize && ram_[address - 1] == 0xFB;
  bool stop = breakNow_ || stop_ != StopReason::None;
  if (irqWanted_ && !stiShadow) {
    uint32_t eflags;
    uc_reg_read(uc_, UC_X86_REG_EFLAGS, &eflags);
    if (eflags & kIf) {
      irqRequested_ = true;
      stop = true;
    }
  }
  if (stop) {
    // A stop here keeps the block from running, but unicorn's EIP may still be that of
    // an earlier block that jumped straight into this one: the run loop puts this
    // block's address into EIP.
    blockStopLinear_ = address;
    now_ -= SimTime(size) * kNsPerCodeByte;  // it is charged when it runs
    uc_emu_stop(uc_);
  }
}

// The processor raises interrupt 6 with IP on the instruction; a program that put a
// handler there gets it, otherwise the run stops with a fault.
bool Machine::OnInvalidOpcode() {
  if (ReadWord(6 * 4 + 2) == kBiosSegment) {
    Fault("invalid instruction");
    return false;
  }
  uint32_t eip;
  uc_reg_read(uc_, UC_X86_REG_EIP, &eip);
  EnterInterrupt(6, uint16_t(eip));
  return true;
}

void Machine::OnCodeGuard(uint64_t address) {
  if (pendingPushfFix_) {
    pendingPushfFix_ = false;
    WriteWord(pushfFixLinear_, PushedFlags(config_.Cpu, ReadWord(pushfFixLinear_)));
  }
  if (address >= kRomBase) return;  // our own BIOS
  uint8_t bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = ReadByte(uint32_t(address) + i);
  if (std::optional<std::string> missing = MissingInstruction(config_.Cpu, bytes, 8)) {
    // Inside a code hook unicorn's EIP is not yet the instruction's offset, so the
    // address comes from the hook itself.
    uint16_t cs;
    uc_reg_read(uc_, UC_X86_REG_CS, &cs);
    FaultAt("the " + std::string(CpuClassName(config_.Cpu)) + " has no " + *missing, cs,
            uint32_t(address - uint32_t(cs) * 16));
    return;
  }
  // A PUSHF (without an operand-size prefix: this class would have faulted on it above).
  if (const InstructionHead head = DecodeHead(bytes, sizeof bytes); head.Opcode == 0x9C) {
    uint16_t ss, sp;
    uc_reg_read(uc_, UC_X86_REG_SS, &ss);
    uc_reg_read(uc_, UC_X86_REG_SP, &sp);
    pendingPushfFix_ = true;
    pushfFixLinear_ = uint32_t(ss) * 16 + uint16_t(sp - 2);
  }
}

void Machine::OnInterrupt(uint32_t number) {
  uint16_t cs;
  uint32_t eip;
  uc_reg_read(uc_, UC_X86_REG_CS, &cs);
  uc_reg_read(uc_, UC_X86_REG_EIP, &eip);
  uint16_t ip = uint16_t(eip);
  uint32_t linear = uint32_t(cs) * 16 + ip;
  // Software interrupts arrive with IP after the instruction, exceptions with IP on the
  // faulting instruction.
  bool software = (ReadByte(linear - 2) == 0xCD && ReadByte(linear - 1) == number) ||
                  (number == 3 && ReadByte(linear - 1) == 0xCC) ||
                  (number == 4 && ReadByte(linear - 1) == 0xCE);
  now_ += 200;
  if (!software) {
    if (number == 0) {
      if (config_.Cpu == CpuClass::I8086) {
        uint8_t bytes[8];
        for (int i = 0; i < 8; ++i) bytes[i] = ReadByte(linear + i);
        ip = uint16_t(ip + DivideInstructionLength(bytes, 8));
      }
    } else if (number != 1 && ReadWord(number * 4u + 2) == kBiosSegment) {
      // Nobody but the BIOS's do-nothing stub is there: an IRET would restart the
      // faulting instruction for ever. (A single-step trap comes after its instruction.)
      Fault(number == 6 ? std::string("invalid opcode")
                        : "CPU exception " + std::to_string(number));
      return;
    }
  }
  EnterInterrupt(uint8_t(number), ip);
}

uint32_t Machine::OnPortIn(uint16_t port, int size) {
  // A word or dword access reads the ports from the lowest up, as the bus does.
  uint32_t value = DeviceIn(port);
  for (int i = 1; i < size; ++i) value |= uint32_t(DeviceIn(uint16_t(port + i))) << (8 * i);
  if (traceEnabled_) TracePort(port, size * 8, false, uint16_t(value));
  if (port == 0x3DA && size == 1) {
    // Polling loops read the same value many times; nothing can change it before the
    // beam's next status change, so the clock moves there.
    if (value == last3da_) now_ = std::max(now_, vga_->NextStatusChange(now_));
    last3da_ = uint8_t(value);
  }
  now_ += kIoNs;
  return value;
}

void Machine::OnPortOut(uint16_t port, int size, uint32_t value) {
  DeviceOut(port, uint8_t(value));
  for (int i = 1; i < size; ++i) DeviceOut(uint16_t(port + i), uint8_t(value >> (8 * i)));
  if (traceEnabled_) TracePort(port, size * 8, true, uint16_t(value));
  now_ += kIoNs;
}

// Called only while the trace is on: a run without one pays no call per access.
void Machine::TracePort(uint16_t port, int width, bool isOut, uint16_t value) {
  uint16_t cs;
  uc_reg_read(uc_, UC_X86_REG_CS, &cs);
  record_.AddPortAccess({now_, port, uint8_t(width), isOut, value, cs == kBiosSegment});
}

uint64_t Machine::OnTextRead(uint32_t offset, unsigned size) {
  if (!vga_->TextWindowDecodes()) return ~uint64_t(0) >> (64 - 8 * size);
  uint64_t value = 0;
  for (unsigned i = 0; i < size && offset + i < Vga::TextMemorySize; ++i)
    value |= uint64_t(vga_->TextMemory()[offset + i]) << (8 * i);
  return value;
}

void Machine::OnTextWrite(uint32_t offset, unsigned size, uint64_t value) {
  if (!vga_->TextWindowDecodes()) return;
  vga_->BeforeTextMemoryWrite(now_);
  for (unsigned i = 0; i < size && offset + i < Vga::TextMemorySize; ++i)
    vga_->TextMemory()[offset + i] = uint8_t(value >> (8 * i));
}

uint64_t Machine::OnWindowRead(uint32_t offset, unsigned size) {
  uint64_t value = 0;
  for (unsigned i = 0; i < size; ++i)
    value |= uint64_t(vga_->ReadWindow(offset + i, now_)) << (8 * i);
  return value;
}

void Machine::OnWindowWrite(uint32_t offset, unsigned size, uint64_t value) {
  for (unsigned i = 0; i < size; ++i)
    vga_->WriteWindow(offset + i, uint8_t(value >> (8 * i)), now_);
}

bool Machine::OnUnmapped(int type, uint64_t address, int) {
  const char* what = "memory access";
  switch (type) {
    case UC_MEM_READ_UNMAPPED:
      what = "read of unmapped memory";
      break;
    case UC_MEM_WRITE_UNMAPPED:
      what = "write to unmapped memory";
      break;
    case UC_MEM_FETCH_UNMAPPED:
      what = "code fetch from unmapped memory";
      break;
    case UC_MEM_WRITE_PROT:
      what = "write to the BIOS ROM";
      break;
    default:
      break;
  }
  Fault(what, uint32_t(address));
  return false;
}

void Machine::SlowTick() {
  vga_->AdvanceTo(now_);
  keyboard_.Tick(now_);
  if (now_ >= nextIrq0_) {
    // The 8259 latches the edge; periods passed while it was still requested are lost,
    // as on the hardware.
    pic_.Raise(0);
    nextIrq0_ = pit_.NextIrq0(now_);
    UpdateIrqWanted();
  }
  nextTick_ = now_ + kTickNs;
}

void Machine::OnFrame(uint64_t frame, const Image& picture) {
  for (auto& [id, observer] : frameObservers_) observer(frame, picture);
  if (frameLimit_ && frame >= frameLimit_ && stop_ == StopReason::None) {
    // A frame mostly starts inside a port hook, where unicorn's EIP is still the start
    // of the block: stopping there would run part of the block again on resuming. The
    // next block start stops instead (OnBlock), where EIP is exact.
    stop_ = StopReason::FrameLimit;
    stopDescription_ = "frame limit reached";
  }
}

// ---- devices ----

Machine::ObserverId Machine::AddFrameObserver(FrameObserver observer) {
  frameObservers_.emplace_back(nextObserverId_, std::move(observer));
  return nextObserverId_++;
}

void Machine::RemoveFrameObserver(ObserverId id) {
  std::erase_if(frameObservers_, [id](const auto& entry) { return entry.first == id; });
}

void Machine::SendKeyBytes(const std::vector<uint8_t>& bytes) {
  kbc_.Send(bytes);
  UpdateKeyboardLine();
}

void Machine::PressKey(const KeyInfo& key) { keyboard_.Press(key, now_); }

void Machine::ReleaseKey(const KeyInfo& key) { keyboard_.Release(key); }

uint8_t Machine::DeviceIn(uint16_t port) {
  if (Vga::HandlesPort(port)) return vga_->In(port, now_);
  switch (port) {
    case 0x20:
      return pic_.ReadCommand();
    case 0x21:
      return pic_.ReadMask();
    case 0x60: {
      uint8_t v = kbc_.ReadData();
      UpdateKeyboardLine();
      return v;
    }
    case 0x40:
    case 0x41:
    case 0x42:
      return pit_.ReadCounter(port - 0x40, now_);
    case 0x61:
      // Port B reads back its speaker bits; bit 4 is the refresh toggle, bit 5 the
      // output of timer channel 2.
      return uint8_t((kbc_.PortB() & 0x0F) | (Pit::RefreshToggle(now_) ? 0x10 : 0) |
                     (pit_.Output2(now_) ? 0x20 : 0));
    case 0x64:
      return kbc_.ReadStatus();
    default:
      return 0xFF;
  }
}

void Machine::DeviceOut(uint16_t port, uint8_t value) {
  if (Vga::HandlesPort(port)) {
    vga_->Out(port, value, now_);
    return;
  }
  switch (port) {
    case 0x20:
      pic_.WriteCommand(value);
      UpdateKeyboardLine();
      break;
    case 0x21:
      pic_.WriteMask(value);
      UpdateIrqWanted();
      break;
    case 0x40:
    case 0x41:
    case 0x42:
      pit_.WriteCounter(port - 0x40, value, now_);
      nextIrq0_ = pit_.NextIrq0(now_);
      break;
    case 0x43:
      pit_.WriteControl(value, now_);
      nextIrq0_ = pit_.NextIrq0(now_);
      break;
    case 0x61:
      kbc_.WritePortB(value);
      pit_.SetGate2(value & 0x01, now_);
      break;
    default:
      break;  // no device: the write goes nowhere
  }
}

// The controller hands the keyboard's next byte over only once the previous one has
// been read and its interrupt has ended; each byte raises IRQ 1 once.
void Machine::UpdateKeyboardLine() {
  if (!kbc_.OutputFull() && !pic_.InService(1) && !pic_.Requested(1) && kbc_.LoadNext())
    pic_.Raise(1);
  UpdateIrqWanted();
}

void Machine::UpdateIrqWanted() { irqWanted_ = pic_.Deliverable() >= 0; }

void Machine::DeliverIrq() {
  int irq = pic_.Deliverable();
  if (irq < 0) return;
  uint32_t eflags;
  uc_reg_read(uc_, UC_X86_REG_EFLAGS, &eflags);
  if (!(eflags & kIf)) return;
  pic_.Acknowledge(irq);
  uint32_t eip;
  uc_reg_read(uc_, UC_X86_REG_EIP, &eip);
  EnterInterrupt(uint8_t(8 + irq), uint16_t(eip));
  UpdateIrqWanted();
}

// ---- BIOS and DOS entry ----

void Machine::CallVideoBios() {
  Regs r = ReadRegs();
  const size_t call = record_.AddServiceCall(
      {now_, 0x10, r.Ax(), uint16_t(r.Ebx), uint16_t(r.Ecx), uint16_t(r.Edx), true});
  vga_->AdvanceTo(now_);
  const bool known = video_.Service(r);
  record_.SetServiceKnown(call, known);
  if (known) WriteRegs(r);
}

void Machine::CallService(uint8_t vector, const std::function<bool(CpuRegs&)>& service) {
  Regs r = ReadRegs();
  const size_t call = record_.AddServiceCall({now_, vector, r.Ax(), r.Bx(), r.Cx(), r.Dx(), true});
  record_.SetServiceKnown(call, service(r));
}

void Machine::CallDos() {
  Regs r = ReadRegs();
  const size_t call = record_.AddServiceCall({now_, 0x21, r.Ax(), r.Bx(), r.Cx(), r.Dx(), true});
  vga_->AdvanceTo(now_);
  const bool known = dos_.Service(r);
  record_.SetServiceKnown(call, known);
}

void Machine::WireRomCode() {
  auto stub = [this](uint8_t vector, std::function<void()> serve) {
    romCode_.emplace(StubOffset(vector), std::move(serve));
  };
  // The CPU's own interrupts and the BIOS.
  stub(0x00, [this] { dos_.DivideOverflow(); });  // DOS's own divide error handler
  stub(0x05, [this] {
    CallService(0x05, [this](CpuRegs&) {
      keyboardBios_.PrintScreen();
      return true;
    });
  });
  stub(0x09, [this] { keyboardBios_.Interrupt(); });
  stub(0x10, [this] { CallVideoBios(); });
  stub(0x11, [this] {
    Regs r = ReadRegs();
    EquipmentList(link_, r);
    WriteRegs(r);
  });
  stub(0x12, [this] {
    Regs r = ReadRegs();
    MemorySize(link_, r);
    WriteRegs(r);
  });
  stub(0x15, [this] {
    CallService(0x15, [this](CpuRegs& r) { return keyboardBios_.SystemService(r); });
  });
  stub(0x16,
       [this] { CallService(0x16, [this](CpuRegs& r) { return keyboardBios_.Service(r); }); });
  stub(0x1A, [this] {
    CallService(0x1A, [this](CpuRegs& r) {
      if (!timerBios_.Service(r)) return false;
      WriteRegs(r);
      return true;
    });
  });
  // DOS.
  stub(0x1B, [this] { dos_.BreakHook(); });
  stub(0x20, [this] { dos_.TerminateProgram(); });
  stub(0x21, [this] { CallDos(); });
  stub(0x23, [this] { dos_.DefaultBreak(); });
  stub(0x24, [this] { dos_.DefaultCriticalError(); });
  // Where the firmware comes back to.
  for (uint16_t at : {kDosReturnFrom24, kDosReturnFrom23})
    romCode_.emplace(at, [this, at] {
      if (dos_.Resume(at)) CallDos();
    });
  romCode_.emplace(kPauseLoopExit, [this] { keyboardBios_.LeavePause(); });
  romCode_.emplace(kKeyInterceptReturn, [this] { keyboardBios_.InterceptReturned(); });
  romCode_.emplace(kSysReqReturn, [this] { keyboardBios_.SysReqReturned(); });
}

void Machine::OnRomCode(uint64_t address) {
  const uint16_t offset = uint16_t(address - kRomBase);
  if (auto served = romCode_.find(offset); served != romCode_.end()) {
    served->second();
  } else if (offset >= kStubBase && offset < StubOffset(0xFF) + 2 && !(offset & 1)) {
    // Nothing serves the vector: the stub returns at once, and the call is kept as one
    // that did nothing.
    CallService(uint8_t((offset - kStubBase) / 2), [](CpuRegs&) { return false; });
  }
}

// ---- what the firmware reaches through its link ----

void Machine::FirmwareLink::EndOfInterrupt() {
  m_.pic_.WriteCommand(0x20);
  m_.UpdateKeyboardLine();
}

void Machine::FirmwareLink::InterruptAtCurrentInstruction(uint8_t vector) {
  uint32_t eip;
  uc_reg_read(m_.uc_, UC_X86_REG_EIP, &eip);
  m_.EnterInterrupt(vector, uint16_t(eip));
}

}  // namespace pcsim
