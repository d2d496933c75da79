// The instruction profile against a program counted by hand (data/profile_probe.asm):
// calls and instructions per call, the rows of a raster pass with their polling left
// out, and the stretch between two passes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "machine.h"
#include "profile.h"

namespace {

class ProfileProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream in(PROFILE_PROBE_BIN, std::ios::binary);
    ASSERT_TRUE(in) << "missing " << PROFILE_PROBE_BIN;
    std::vector<uint8_t> image{std::istreambuf_iterator<char>(in), {}};
    std::string error;
    ASSERT_TRUE(machine_.LoadSymbols(PROFILE_PROBE_ELF, error)) << error;
    machine_.LoadFlat(image, uint16_t(machine_.Symbols().Find("start")->Value), 0xFFFE);
    ASSERT_TRUE(profile_.Attach(machine_, "PlayRasterFrame", error)) << error;
    ASSERT_EQ(machine_.RunFrames(20), pcsim::StopReason::Exited) << machine_.StopDescription();
  }

  pcsim::Machine machine_;
  pcsim::InstructionProfile profile_;
};

TEST_F(ProfileProbe, CountsCallsAndInstructionsPerCall) {
  const auto* work = profile_.Function("Work");
  ASSERT_NE(work, nullptr);
  EXPECT_EQ(work->Calls, 3u);
  EXPECT_EQ(work->PerCall, (std::vector<uint64_t>{32, 32, 32}));
  EXPECT_EQ(work->Self, 96u);
  const auto* pass = profile_.Function("PlayRasterFrame");
  ASSERT_NE(pass, nullptr);
  EXPECT_EQ(pass->Calls, 3u);
  EXPECT_EQ(pass->PerCall.size(), 3u);
}

TEST_F(ProfileProbe, RowsLeaveThePollingLoopsOut) {
  // Rows 1..3 of each pass, blue write to blue write: dec, jnz (2), then mov, mov, out,
  // inc, mov, out, out, mov (8), and after the two polls mov, mov, out (3).
  ASSERT_EQ(profile_.RasterRows().size(), 3u * 3u);
  for (const pcsim::WorkSpan& row : profile_.RasterRows()) {
    EXPECT_EQ(row.Instructions, 2u + 8u + 3u);
    EXPECT_EQ(row.PortAccesses, 4u);
  }
}

TEST_F(ProfileProbe, BetweenPassesRunsFromTheLastBlueWriteToTheFirstStatusRead) {
  // dec, jnz, sti, ret; loop, call, Work's 32, call; cli, mov, in.
  ASSERT_EQ(profile_.BetweenPasses().size(), 2u);
  for (const pcsim::WorkSpan& w : profile_.BetweenPasses()) {
    EXPECT_EQ(w.Instructions, 4u + 3u + 32u + 3u);
    EXPECT_EQ(w.PortAccesses, 1u);
  }
  // From the return of the pass to its next call: loop, call, Work's 32, call.
  ASSERT_EQ(profile_.FrameLoopWork().size(), 2u);
  for (const pcsim::WorkSpan& w : profile_.FrameLoopWork()) EXPECT_EQ(w.Instructions, 35u);
}

}  // namespace
