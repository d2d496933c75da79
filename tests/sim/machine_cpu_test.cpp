// Processor classes: what PUSHF/POPF show on each, and the instructions an 8086 or a 286
// does not have.
#include <algorithm>

#include "machine_rig.h"

namespace pcsim::test {
namespace {

constexpr uint16_t kMode = 0x400, kFlagsCleared = 0x402, kFlagsSet = 0x404, kEflagsBefore = 0x408,
                   kEflagsAc = 0x40C, kEflagsId = 0x410;
constexpr uint32_t kAc = 1u << 18, kId = 1u << 21;

struct FlagsCase {
  CpuClass Cpu;
  uint16_t HighBitsCleared;  // bits 12-15 read back after writing them 0
  uint16_t HighBitsSet;      // ... after writing them 1
  bool AcChanges, IdSticks;
};

// Test listings show the case, not its bytes.
inline void PrintTo(const FlagsCase& c, std::ostream* os) { *os << CpuClassName(c.Cpu); }

class MachineCpuFlags : public ::testing::TestWithParam<FlagsCase> {};

TEST_P(MachineCpuFlags, PushfPopfShowTheClass) {
  const FlagsCase& c = GetParam();
  ProgramRig rig("cpu_flags", MachineConfig{c.Cpu});
  bool has32 = c.Cpu != CpuClass::I8086 && c.Cpu != CpuClass::I286;
  rig.SetByte(kMode, has32 ? 1 : 0);
  ASSERT_EQ(rig.m->RunFrames(5), StopReason::Exited) << rig.m->StopDescription();
  EXPECT_EQ(rig.Word(kFlagsCleared) & 0xF000, c.HighBitsCleared);
  EXPECT_EQ(rig.Word(kFlagsSet) & 0xF000, c.HighBitsSet);
  if (!has32) return;
  uint32_t before = rig.Dword(kEflagsBefore);
  EXPECT_EQ(((rig.Dword(kEflagsAc) ^ before) & kAc) != 0, c.AcChanges);
  EXPECT_EQ((rig.Dword(kEflagsId) & kId) != 0, c.IdSticks);
}

INSTANTIATE_TEST_SUITE_P(Classes, MachineCpuFlags,
                         ::testing::Values(FlagsCase{CpuClass::I8086, 0xF000, 0xF000, false, false},
                                           FlagsCase{CpuClass::I286, 0x0000, 0x0000, false, false},
                                           FlagsCase{CpuClass::I386, 0x0000, 0x7000, false, false},
                                           FlagsCase{CpuClass::I486, 0x0000, 0x7000, true, false},
                                           FlagsCase{CpuClass::I586, 0x0000, 0x7000, true, true}),
                         [](const auto& info) {
                           return std::string("Cpu") + CpuClassName(info.param.Cpu);
                         });

TEST(MachineCpuFlags, InterruptFrameCarriesTheClassFlags) {
  // The FLAGS word of an interrupt frame shows bits 12-15 as PUSHF does.
  // mov ax,2560h; mov dx,0Eh; int 21h; int 60h; int 20h; handler: mov bp,sp;
  // mov ax,[bp+4]; mov [0400h],ax; iret
  const std::vector<uint8_t> code = {0xB8, 0x60, 0x25, 0xBA, 0x0E, 0x00, 0xCD, 0x21,
                                     0xCD, 0x60, 0xCD, 0x20, 0x90, 0x90, 0x89, 0xE5,
                                     0x8B, 0x46, 0x04, 0xA3, 0x00, 0x04, 0xCF};
  for (CpuClass cpu : {CpuClass::I8086, CpuClass::I286}) {
    ProgramRig rig(code, MachineConfig{cpu});
    ASSERT_EQ(rig.m->RunFrames(5), StopReason::Exited) << rig.m->StopDescription();
    EXPECT_EQ(rig.Word(0x400) & 0xF000, cpu == CpuClass::I8086 ? 0xF000 : 0x0000)
        << CpuClassName(cpu);
  }
}

struct GuardCase {
  const char* Name;
  CpuClass Cpu;
  std::vector<uint8_t> Instruction;
  const char* Missing;  // nullptr: the class has it
};

// Test listings show the case, not its bytes.
inline void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.Name; }

class MachineInstructionGuard : public ::testing::TestWithParam<GuardCase> {};

TEST_P(MachineInstructionGuard, StopsAtAnInstructionTheClassLacks) {
  const GuardCase& c = GetParam();
  // Two NOPs, the instruction, then int 20h.
  std::vector<uint8_t> code(c.Instruction.size() + 4, 0x90);
  std::copy(c.Instruction.begin(), c.Instruction.end(), code.begin() + 2);
  code[code.size() - 2] = 0xCD;
  code[code.size() - 1] = 0x20;
  ProgramRig rig(code, MachineConfig{c.Cpu});
  StopReason r = rig.m->RunFrames(5);
  if (!c.Missing) {
    EXPECT_EQ(r, StopReason::Exited) << rig.m->FaultReport();
    return;
  }
  ASSERT_EQ(r, StopReason::Fault);
  const std::string& report = rig.m->FaultReport();
  EXPECT_NE(report.find(c.Missing), std::string::npos) << report;
  EXPECT_NE(report.find(CpuClassName(c.Cpu)), std::string::npos) << report;
  EXPECT_NE(report.find("0B10:0002"), std::string::npos) << report;  // the instruction's address
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MachineInstructionGuard,
    ::testing::Values(
        GuardCase{"Pusha8086", CpuClass::I8086, {0x60, 0x61}, "PUSHA"},
        GuardCase{"PushImmediate8086", CpuClass::I8086, {0x6A, 0x05, 0x58}, "PUSH imm8"},
        GuardCase{"ShiftByImmediate8086", CpuClass::I8086, {0xC1, 0xE0, 0x02}, "shift"},
        GuardCase{"Enter8086", CpuClass::I8086, {0xC8, 0x00, 0x00, 0x00, 0xC9}, "ENTER"},
        GuardCase{"Outs8086", CpuClass::I8086, {0x6E}, "OUTS"},
        GuardCase{"Pusha286", CpuClass::I286, {0x60, 0x61}, nullptr},
        GuardCase{"OperandSize286", CpuClass::I286, {0x66, 0x40}, "operand-size"},
        GuardCase{"AddressSize286", CpuClass::I286, {0x67, 0x8B, 0x00}, "address-size"},
        GuardCase{"FsPrefix286", CpuClass::I286, {0x64, 0x8B, 0x07}, "FS"},
        GuardCase{"Movzx286", CpuClass::I286, {0x0F, 0xB6, 0xC0}, "0F B6"},
        GuardCase{"OperandSize386", CpuClass::I386, {0x66, 0x40}, nullptr}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace pcsim::test
