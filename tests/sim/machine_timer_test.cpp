// The 8254 timer, IRQ 0 through the 8259 and the BIOS's int 8 handler behind it, int 1Ah's
// tick count and a program's int 1Ch hook, driven by timer.asm.
#include "machine_rig.h"
#include "pc_facts.h"

namespace pcsim::test {
namespace {

// timer.asm's data block.
constexpr uint16_t kTicksBefore = 0x400, kTicksAfter = 0x402, kCountFirst = 0x404,
                   kCountSecond = 0x406, kRefreshFlips = 0x408, kOut2AtStart = 0x40A,
                   kOut2AtEnd = 0x40B, kOut2Polls = 0x40C, kSetCx = 0x40E, kSetDx = 0x410,
                   kAfterCx = 0x412, kAfterDx = 0x414, kAfterFlag = 0x416, kSecondFlag = 0x417,
                   kCount1C = 0x418;

class MachineTimer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    rig_ = new ProgramRig("timer");
    stop_ = rig_->m->RunFrames(400);
  }
  static void TearDownTestSuite() {
    delete rig_;
    rig_ = nullptr;
  }
  void SetUp() override { ASSERT_EQ(stop_, StopReason::Exited) << rig_->m->StopDescription(); }
  static ProgramRig* rig_;
  static StopReason stop_;
};
ProgramRig* MachineTimer::rig_ = nullptr;
StopReason MachineTimer::stop_ = StopReason::None;

TEST_F(MachineTimer, TheTickCountMovesAtEighteenPointTwoHertz) {
  // 64 frames at 70.086 Hz are 0.913 s: 16.6 periods of 65536 / 1.193182 MHz.
  const int ticks = rig_->Word(kTicksAfter) - rig_->Word(kTicksBefore);
  EXPECT_GE(ticks, 16);
  EXPECT_LE(ticks, 17);
}

TEST_F(MachineTimer, ChannelZeroCountsDownInStepsOfTwo) {
  const uint16_t first = rig_->Word(kCountFirst), second = rig_->Word(kCountSecond);
  EXPECT_EQ(first % 2, 0) << first;  // mode 3 takes two off at every clock
  EXPECT_EQ(second % 2, 0) << second;
  EXPECT_NE(first, second);
  // 20 LOOPs and two port pairs are some microseconds, far less than a half period.
  EXPECT_LT(uint16_t(first - second), 200) << first << " then " << second;
}

TEST_F(MachineTimer, PortBRefreshBitToggles) {
  // 200 reads of 1 us each span about 13 refresh periods of 15 us.
  EXPECT_GE(rig_->Word(kRefreshFlips), 10);
  EXPECT_LE(rig_->Word(kRefreshFlips), 16);
}

TEST_F(MachineTimer, ChannelTwoOutputRisesAtTheEndOfItsCount) {
  EXPECT_EQ(rig_->Byte(kOut2AtStart) & 0x20, 0) << "mode 0's output is low while it counts";
  EXPECT_EQ(rig_->Byte(kOut2AtEnd) & 0x20, 0x20);
  // 1193 clocks are 1 ms; each poll is an IN (1 us) and a few instructions.
  EXPECT_GT(rig_->Word(kOut2Polls), 700);
  EXPECT_LT(rig_->Word(kOut2Polls), 1000);
}

TEST_F(MachineTimer, Int1AReadsTheCountItSetAndFlagsMidnightOnce) {
  EXPECT_EQ(rig_->Word(kSetCx), 0x0018);
  EXPECT_EQ(rig_->Word(kSetDx), 0x00AF);
  // The next tick is the 1800B0h-th of the day: the count starts over.
  EXPECT_EQ(rig_->Word(kAfterCx), 0);
  EXPECT_EQ(rig_->Word(kAfterDx), 0);
  EXPECT_EQ(rig_->Byte(kAfterFlag), 1);
  EXPECT_EQ(rig_->Byte(kSecondFlag), 0) << "reading the count clears the midnight flag";
}

TEST_F(MachineTimer, TheProgramsInt1CHandlerRunsOnceATick) {
  // Installed just after one int 1Ah read and removed at the third tick after it.
  EXPECT_GE(rig_->Word(kCount1C), 3);
  EXPECT_LE(rig_->Word(kCount1C), 4);
  EXPECT_EQ(rig_->m->Record().VectorsAtExit()->at(0x1C), rig_->m->Record().VectorsAtStart()[0x1C]);
}

TEST_F(MachineTimer, EveryServiceItCalledExists) {
  EXPECT_TRUE(rig_->m->Record().UnknownServices().empty());
}

TEST(MachineTimerIrq, TheBiosHandlerEndsEachInterruptAndIsRunByTheCpu) {
  // sti; hlt; jmp back: a program that only waits.
  ProgramRig rig(std::vector<uint8_t>{0xFB, 0xF4, 0xEB, 0xFD});
  ASSERT_EQ(rig.m->RunFrames(140), StopReason::FrameLimit);  // two seconds
  const uint32_t ticks = rig.m->ReadWord(pc::kBdaTimerTicks);
  EXPECT_GE(ticks, 36u);
  EXPECT_LE(ticks, 37u);
  int biosEois = 0;
  for (const PortAccess& a : rig.m->Record().PortTrace()) {
    EXPECT_TRUE(a.FromBios);
    if (a.IsOut && a.Port == pc::kPicCommand && a.Value == pc::kEndOfInterrupt) ++biosEois;
  }
  EXPECT_EQ(biosEois, int(ticks));
}

TEST(MachineTimerIrq, MaskedAtTheControllerTheTimerRaisesNoInterrupt) {
  // in al,21h; or al,1; out 21h,al; sti; hlt; jmp back to the hlt
  ProgramRig rig(std::vector<uint8_t>{0xE4, 0x21, 0x0C, 0x01, 0xE6, 0x21, 0xFB, 0xF4, 0xEB, 0xFD});
  ASSERT_EQ(rig.m->RunFrames(70), StopReason::FrameLimit) << rig.m->StopDescription();
  EXPECT_EQ(rig.m->ReadWord(pc::kBdaTimerTicks), 0);
  for (const PortAccess& a : rig.m->Record().PortTrace()) EXPECT_FALSE(a.FromBios);
}

TEST(MachineUnknownServices, AVectorReachingTheDefaultStubIsRecorded) {
  // int 15h AX=8800h (extended memory size); mov ah,2; int 1Ah; mov ah,0; int 1Ah; int 20h
  ProgramRig rig(std::vector<uint8_t>{0xB8, 0x00, 0x88, 0xCD, 0x15, 0xB4, 0x02, 0xCD, 0x1A, 0xB4,
                                      0x00, 0xCD, 0x1A, 0xCD, 0x20});
  ASSERT_EQ(rig.m->RunFrames(5), StopReason::Exited) << rig.m->StopDescription();
  const std::vector<ServiceCall> unknown = rig.m->Record().UnknownServices();
  ASSERT_EQ(unknown.size(), 2u);
  EXPECT_EQ(unknown[0].Interrupt, 0x15);
  EXPECT_EQ(unknown[0].Ax, 0x8800);
  EXPECT_EQ(unknown[1].Interrupt, 0x1A);
  EXPECT_EQ(unknown[1].Ax >> 8, 0x02);  // the clock chip's time: not served here
}

}  // namespace
}  // namespace pcsim::test
