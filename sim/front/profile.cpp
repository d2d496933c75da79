#include "profile.h"

#include <cxxabi.h>
#include <unicorn/unicorn.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "machine.h"

namespace pcsim {

namespace {

constexpr uint16_t kDacWriteIndex = 0x3C8, kDacData = 0x3C9, kInputStatus1 = 0x3DA;
constexpr size_t kLongestPollLoop = 16;  // instructions; a longer repeat is not a poll

std::string Demangle(const std::string& name) {
  int status = 0;
  char* plain = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
  if (status != 0 || !plain) return name;
  std::string out = plain;
  std::free(plain);
  const std::string anonymous = "(anonymous namespace)::";
  if (out.rfind(anonymous, 0) == 0) out = out.substr(anonymous.size());
  return out;
}

std::string Row(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Row(const char* format, ...) {
  char buf[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return buf;
}

unsigned long long U(uint64_t v) { return static_cast<unsigned long long>(v); }

}  // namespace

Spread SpreadOf(std::vector<uint64_t> values) {
  Spread s;
  s.Samples = values.size();
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  s.Min = values.front();
  s.Median = values[(values.size() - 1) / 2];
  s.Max = values.back();
  return s;
}

struct InstructionProfile::State {
  std::string rasterPass;  // the function that plays one frame's raster rows
  // What an instruction does that the profile cares about, decoded once per offset.
  struct Decoded {
    bool Known = false;
    bool Return = false;
    bool In = false, Out = false;
    bool FixedPort = false;  // port in the instruction, else in DX
    uint8_t PortByte = 0;
    uint8_t Size = 0;
  };
  struct Frame {
    int Function;
    uint16_t Sp;
    uint64_t Start;  // instructions before the entry
  };

  Machine* machine = nullptr;
  uc_struct* uc = nullptr;
  uc_hook hook = 0;
  uint32_t base = 0;

  std::vector<FunctionCounts> functions;
  std::vector<int32_t> functionAt, entryAt;
  std::vector<Decoded> decoded;
  int outside = -1, pass = -1;

  uint64_t total = 0, frameStart = 0;
  std::vector<uint64_t> frameInstructions;
  std::vector<Frame> stack;
  bool pendingReturn = false;

  // Polling loops are found as they run: the same status read again with no other port
  // access in between makes every instruction between the two part of a loop.
  std::vector<uint8_t> pollLoop;
  int32_t lastStatusRead = -1;
  std::vector<uint16_t> sinceStatusRead;

  bool inPass = false, passPolled = false;
  int dacBytes = 0;
  bool rowOpen = false;
  std::vector<uint16_t> rowOffsets;
  bool loopOpen = false, betweenOpen = false;
  WorkSpan loopWork, betweenWork;
  std::vector<WorkSpan> frameLoop, between, rows;

  const Decoded& Decode(uint16_t offset, uint32_t size) {
    Decoded& d = decoded[offset];
    if (d.Known) return d;
    d.Known = true;
    d.Size = uint8_t(size);
    uint32_t at = base + offset;
    uint8_t op = machine->ReadByte(at);
    for (uint32_t i = 1; i < size && (op == 0x66 || op == 0x67 || op == 0xF2 || op == 0xF3 ||
                                      op == 0x26 || op == 0x2E || op == 0x36 || op == 0x3E ||
                                      op == 0x64 || op == 0x65);
         ++i)
      op = machine->ReadByte(at + i);
    switch (op) {
      case 0xC2: case 0xC3: case 0xCA: case 0xCB: case 0xCF:
        d.Return = true;
        break;
      case 0xE4: case 0xE5:
        d.In = d.FixedPort = true;
        d.PortByte = machine->ReadByte(at + size - 1);
        break;
      case 0xE6: case 0xE7:
        d.Out = d.FixedPort = true;
        d.PortByte = machine->ReadByte(at + size - 1);
        break;
      case 0xEC: case 0xED: case 0x6C: case 0x6D:
        d.In = true;
        break;
      case 0xEE: case 0xEF: case 0x6E: case 0x6F:
        d.Out = true;
        break;
      default:
        break;
    }
    return d;
  }

  uint16_t Reg16(int reg) const {
    uint16_t v = 0;
    uc_reg_read(uc, reg, &v);
    return v;
  }

  static void Add(WorkSpan& w, const Decoded& d) {
    ++w.Instructions;
    w.CodeBytes += d.Size;
    if (d.In || d.Out) ++w.PortAccesses;
  }

  void CloseRow() {
    WorkSpan w;
    for (uint16_t o : rowOffsets)
      if (!pollLoop[o]) Add(w, decoded[o]);
    rows.push_back(w);
    rowOffsets.clear();
  }

  void Returned() {
    uint16_t sp = Reg16(UC_X86_REG_SP);
    while (!stack.empty() && stack.back().Sp < sp) {
      const Frame f = stack.back();
      stack.pop_back();
      functions[f.Function].PerCall.push_back(total - f.Start);
      if (f.Function == pass) {
        inPass = false;
        rowOpen = false;
        rowOffsets.clear();
        loopOpen = true;
        loopWork = {};
      }
    }
  }

  void Entered(int function) {
    uint16_t sp = Reg16(UC_X86_REG_SP);
    // A jump back to a function's first instruction from inside it is a loop, not a call.
    if (!stack.empty() && stack.back().Function == function && stack.back().Sp == sp) return;
    stack.push_back({function, sp, total});
    ++functions[function].Calls;
    if (function == pass) {
      if (loopOpen) frameLoop.push_back(loopWork);
      loopOpen = false;
      inPass = true;
      passPolled = false;
      dacBytes = 0;
    }
  }

  void PortAccess(uint16_t offset, const Decoded& d) {
    uint16_t port = d.FixedPort ? d.PortByte : Reg16(UC_X86_REG_DX);
    if (d.In && port == kInputStatus1) {
      if (lastStatusRead == offset)
        for (uint16_t o : sinceStatusRead) pollLoop[o] = 1;
      lastStatusRead = offset;
      sinceStatusRead.clear();
      if (inPass && !passPolled) {
        passPolled = true;
        if (betweenOpen) between.push_back(betweenWork);
        betweenOpen = false;
      }
    } else {
      lastStatusRead = -1;
      sinceStatusRead.clear();
    }
    if (!inPass || !d.Out) return;
    if (port == kDacWriteIndex) {
      dacBytes = 0;
    } else if (port == kDacData && ++dacBytes == 3) {
      // The blue byte: the DAC takes the row's colour now.
      if (rowOpen) CloseRow();
      rowOpen = true;
      rowOffsets.clear();
      betweenOpen = true;
      betweenWork = {};
    }
  }

  void OnInstruction(uint64_t address, uint32_t size) {
    uint16_t offset = uint16_t(address - base);
    if (pendingReturn) {
      pendingReturn = false;
      Returned();
    }
    if (int32_t e = entryAt[offset]; e >= 0) Entered(e);
    const Decoded& d = Decode(offset, size);
    ++total;
    int32_t f = functionAt[offset];
    ++functions[f >= 0 ? f : outside].Self;
    if (loopOpen) Add(loopWork, d);
    if (betweenOpen) Add(betweenWork, d);
    if (rowOpen) rowOffsets.push_back(offset);
    if (lastStatusRead >= 0) {
      sinceStatusRead.push_back(offset);
      if (sinceStatusRead.size() > kLongestPollLoop) {
        lastStatusRead = -1;
        sinceStatusRead.clear();
      }
    }
    if (d.Return) pendingReturn = true;
    if (d.In || d.Out) PortAccess(offset, d);
  }

  static void Hook(uc_engine*, uint64_t address, uint32_t size, void* user) {
    static_cast<State*>(user)->OnInstruction(address, size);
  }
};

InstructionProfile::InstructionProfile() : s_(std::make_unique<State>()) {}

InstructionProfile::~InstructionProfile() {
  if (s_->uc && s_->hook) uc_hook_del(s_->uc, s_->hook);
}

bool InstructionProfile::Attach(Machine& machine, const std::string& rasterPass,
                                std::string& error) {
  State& s = *s_;
  if (s.uc) {
    error = "the profile is already attached";
    return false;
  }
  const ElfSymbols& symbols = machine.Symbols();
  if (symbols.Empty()) {
    error = "the profile needs the program's symbols";
    return false;
  }
  s.machine = &machine;
  s.rasterPass = rasterPass;
  s.uc = machine.Engine();
  s.base = machine.ProgramLinear(0);
  s.functionAt.assign(0x10000, -1);
  s.entryAt.assign(0x10000, -1);
  s.decoded.assign(0x10000, {});
  s.pollLoop.assign(0x10000, 0);

  std::vector<Symbol> code;
  for (const Symbol& sym : symbols.All())
    if (sym.IsFunction && sym.Value < 0x10000) code.push_back(sym);
  for (size_t i = 0; i < code.size(); ++i) {
    const Symbol& sym = code[i];
    if (s.entryAt[sym.Value] >= 0) continue;  // an alias of a function already named
    int index = int(s.functions.size());
    s.functions.push_back({Demangle(sym.Name), uint16_t(sym.Value), 0, 0, {}});
    s.entryAt[sym.Value] = index;
    if (sym.Name == rasterPass) s.pass = index;
    // Code without a size (assembly) reaches to the next function.
    uint32_t end = sym.Size ? sym.Value + sym.Size : (i + 1 < code.size() ? code[i + 1].Value : sym.Value + 1);
    for (uint32_t o = sym.Value; o < end && o < 0x10000; ++o)
      if (s.functionAt[o] < 0) s.functionAt[o] = index;
  }
  if (s.pass < 0) {
    error = "the program has no function " + rasterPass;
    return false;
  }
  s.outside = int(s.functions.size());
  s.functions.push_back({"(code outside any function)", 0, 0, 0, {}});

  if (uc_hook_add(s.uc, &s.hook, UC_HOOK_CODE, reinterpret_cast<void*>(&State::Hook), &s,
                  s.base, s.base + 0xFFFF) != UC_ERR_OK) {
    s.hook = 0;
    error = "the CPU emulator refused the instruction hook";
    return false;
  }
  // Code translated before now carries no hook call.
  uc_ctl_remove_cache(s.uc, s.base, s.base + 0x10000);
  machine.AddFrameObserver([&s](uint64_t, const Image&) {
    s.frameInstructions.push_back(s.total - s.frameStart);
    s.frameStart = s.total;
  });
  return true;
}

uint64_t InstructionProfile::Instructions() const { return s_->total; }

const std::vector<InstructionProfile::FunctionCounts>& InstructionProfile::Functions() const {
  return s_->functions;
}

const InstructionProfile::FunctionCounts* InstructionProfile::Function(const std::string& name) const {
  for (const FunctionCounts& f : s_->functions)
    if (f.Name == name) return &f;
  return nullptr;
}

const std::vector<uint64_t>& InstructionProfile::FrameInstructions() const {
  return s_->frameInstructions;
}
const std::vector<WorkSpan>& InstructionProfile::FrameLoopWork() const { return s_->frameLoop; }
const std::vector<WorkSpan>& InstructionProfile::BetweenPasses() const { return s_->between; }
const std::vector<WorkSpan>& InstructionProfile::RasterRows() const { return s_->rows; }

namespace {

template <typename Get>
Spread SpreadOfSpans(const std::vector<WorkSpan>& spans, Get get) {
  std::vector<uint64_t> v;
  v.reserve(spans.size());
  for (const WorkSpan& w : spans) v.push_back(get(w));
  return SpreadOf(std::move(v));
}

double MaxMicros(const std::vector<WorkSpan>& spans, const TimingModel& model) {
  double worst = 0;
  for (const WorkSpan& w : spans) worst = std::max(worst, model.Micros(w));
  return worst;
}

std::string SpanLines(const char* title, const std::vector<WorkSpan>& spans,
                      const TimingModel& model, double budgetMicros, const char* budgetName) {
  Spread in = SpreadOfSpans(spans, [](const WorkSpan& w) { return w.Instructions; });
  Spread ports = SpreadOfSpans(spans, [](const WorkSpan& w) { return w.PortAccesses; });
  uint64_t instructions = 0, bytes = 0;
  for (const WorkSpan& w : spans) {
    instructions += w.Instructions;
    bytes += w.CodeBytes;
  }
  std::string t = Row("%s: %zu samples\n", title, in.Samples);
  t += Row("  instructions   min %8llu  median %8llu  max %8llu\n", U(in.Min), U(in.Median),
           U(in.Max));
  t += Row("  port accesses  min %8llu  median %8llu  max %8llu\n", U(ports.Min),
           U(ports.Median), U(ports.Max));
  if (instructions)
    t += Row("  code bytes per instruction %.2f\n", double(bytes) / double(instructions));
  if (budgetMicros > 0 && in.Samples) {
    double worst = MaxMicros(spans, model);
    t += Row("  worst case %.1f us of %.1f us (%s): margin %.1f us, %.0f%% used\n", worst,
             budgetMicros, budgetName, budgetMicros - worst, 100.0 * worst / budgetMicros);
  }
  return t;
}

}  // namespace

std::string InstructionProfile::Table(const TimingModel& model) const {
  const State& s = *s_;
  std::string t = Row("instruction profile: %llu instructions, %zu frames\n", U(s.total),
                      s.frameInstructions.size());
  t += Row("timing model: %.0f MHz, %.1f cycles per instruction, %.2f us per port access\n\n",
           model.ClockHz / 1e6, model.CyclesPerInstruction, model.PortAccessMicros);

  std::vector<const FunctionCounts*> order;
  for (const FunctionCounts& f : s.functions)
    if (f.Self || f.Calls) order.push_back(&f);
  std::stable_sort(order.begin(), order.end(),
                   [](const FunctionCounts* a, const FunctionCounts* b) { return a->Self > b->Self; });
  t += Row("%-34s %8s %12s %10s %10s %10s\n", "function", "calls", "self instr", "min/call",
           "median", "max/call");
  for (const FunctionCounts* f : order) {
    Spread c = SpreadOf(f->PerCall);
    if (c.Samples)
      t += Row("%-34s %8llu %12llu %10llu %10llu %10llu\n", f->Name.c_str(), U(f->Calls),
               U(f->Self), U(c.Min), U(c.Median), U(c.Max));
    else
      t += Row("%-34s %8llu %12llu %10s %10s %10s\n", f->Name.c_str(), U(f->Calls), U(f->Self),
               "-", "-", "-");
  }
  t += "(per call: instructions from entry to return, callees included; '-': never returned)\n\n";

  Spread frames = SpreadOf(s.frameInstructions);
  t += Row("frames (vertical retrace start to the next): %zu samples\n", frames.Samples);
  t += Row("  instructions   min %8llu  median %8llu  max %8llu\n\n", U(frames.Min),
           U(frames.Median), U(frames.Max));
  t += SpanLines(("frame loop (" + s.rasterPass + " return to its next call)").c_str(), s.frameLoop, model, 0, "");
  t += "\n";
  t += SpanLines("between passes (last row's DAC write to the next pass's first status read)",
                 s.between, model, 62 * kScanLineMicros, "62 scan lines");
  t += "\n";
  t += SpanLines("raster row outside the polling loops (blue write to blue write)", s.rows, model,
                 kScanLineMicros, "one scan line");
  return t;
}

}  // namespace pcsim
