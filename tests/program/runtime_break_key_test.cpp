// The break-key filter on interrupt 9 in front of the BIOS's keyboard handler, while
// the viewer's own handler is not installed (the opening): the press bytes of Ctrl+C,
// Ctrl+Break and Ctrl+Num Lock (these two with Alt as well), Ctrl+Alt+Del and the Pause
// key's 0xE1 bytes never reach the BIOS; every other byte does, so the BIOS keeps its
// shift state.
#include <string>
#include <vector>

#include "pc_facts.h"
#include "runtime_test_support.h"

namespace {

using pcsim::StopReason;
using ByteList = std::vector<uint8_t>;

class BreakKeyTest : public runtime_test::RuntimeTest {};

TEST_F(BreakKeyTest, OnlyTheBreakAndRebootPressBytesAreSwallowed) {
  struct Case {
    const char* Keys;
    ByteList Sent, Reaching;
  };
  const std::vector<Case> cases = {
      {"Ctrl+C", {0x1D, 0x2E, 0xAE, 0x9D}, {0x1D, 0xAE, 0x9D}},
      {"Ctrl+Break", {0x1D, 0x46, 0xC6, 0x9D}, {0x1D, 0xC6, 0x9D}},
      {"Ctrl+Break, enhanced",
       {0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D},
       {0x1D, 0xE0, 0xE0, 0xC6, 0x9D}},
      {"Ctrl+Alt+Del", {0x1D, 0x38, 0x53, 0xD3, 0xB8, 0x9D}, {0x1D, 0x38, 0xD3, 0xB8, 0x9D}},
      {"Ctrl+Alt+grey Del",
       {0x1D, 0x38, 0xE0, 0x53, 0xE0, 0xD3, 0xB8, 0x9D},
       {0x1D, 0x38, 0xE0, 0xE0, 0xD3, 0xB8, 0x9D}},
      {"Ctrl+Shift+Alt+Del",
       {0x1D, 0x2A, 0x38, 0x53, 0xD3, 0xB8, 0xAA, 0x9D},
       {0x1D, 0x2A, 0x38, 0xD3, 0xB8, 0xAA, 0x9D}},
      // Pause sends Ctrl+Num Lock behind its 0xE1 bytes: the older keyboards' Pause.
      {"Pause", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {0x1D, 0x9D, 0xC5}},
      {"Ctrl+Num Lock", {0x1D, 0x45, 0xC5, 0x9D}, {0x1D, 0xC5, 0x9D}},
      {"Right Ctrl+Num Lock", {0xE0, 0x1D, 0x45, 0xC5, 0xE0, 0x9D}, {0xE0, 0x1D, 0xC5, 0xE0, 0x9D}},
      {"Num Lock", {0x45, 0xC5}, {0x45, 0xC5}},
      // The BIOS pauses on Ctrl+Num Lock with Alt held too, and an 84-key keyboard's BIOS
      // breaks on Ctrl+Scroll Lock (no E0) with Alt held: the filter takes both forms.
      {"Ctrl+Alt+Num Lock", {0x1D, 0x38, 0x45, 0xC5, 0xB8, 0x9D}, {0x1D, 0x38, 0xC5, 0xB8, 0x9D}},
      {"Alt+Pause",
       {0x38, 0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, 0xB8},
       {0x38, 0x1D, 0x9D, 0xC5, 0xB8}},
      {"Right Alt+Pause",
       {0xE0, 0x38, 0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, 0xE0, 0xB8},
       {0xE0, 0x38, 0x1D, 0x9D, 0xC5, 0xE0, 0xB8}},
      {"Ctrl+Alt+Scroll Lock",
       {0x1D, 0x38, 0x46, 0xC6, 0xB8, 0x9D},
       {0x1D, 0x38, 0xC6, 0xB8, 0x9D}},
      {"Ctrl+Alt+Break, enhanced",
       {0x1D, 0x38, 0xE0, 0x46, 0xE0, 0xC6, 0xB8, 0x9D},
       {0x1D, 0x38, 0xE0, 0xE0, 0xC6, 0xB8, 0x9D}},
      {"Shift+Pause",
       {0x2A, 0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, 0xAA},
       {0x2A, 0x1D, 0x9D, 0xC5, 0xAA}},
      {"Alt+Del", {0x38, 0x53, 0xD3, 0xB8}, {0x38, 0x53, 0xD3, 0xB8}},
      {"Ctrl+Del", {0x1D, 0x53, 0xD3, 0x9D}, {0x1D, 0x53, 0xD3, 0x9D}},
      {"Ctrl+Alt+C", {0x1D, 0x38, 0x2E, 0xAE, 0xB8, 0x9D}, {0x1D, 0x38, 0x2E, 0xAE, 0xB8, 0x9D}},
      {"Alt+Scroll Lock", {0x38, 0x46, 0xC6, 0xB8}, {0x38, 0x46, 0xC6, 0xB8}},
      {"C, Scroll Lock, Del",
       {0x2E, 0xAE, 0x46, 0xC6, 0x53, 0xD3},
       {0x2E, 0xAE, 0x46, 0xC6, 0x53, 0xD3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Keys);
    Boot();
    RunTo("WaitRetraces");  // the opening: the filter is on interrupt 9, nothing in front
    ASSERT_EQ(M().VectorsNow()[0x09].Offset, Sym("BreakKeyFilter"));
    const size_t before = M().BiosKeyBytes().size();
    const size_t mark = M().Record().PortTrace().size();
    M().SendKeyBytes(c.Sent);
    ASSERT_EQ(RunFrames(20), StopReason::FrameLimit) << M().StopDescription();
    const ByteList& all = M().BiosKeyBytes();
    EXPECT_EQ(ByteList(all.begin() + long(before), all.end()), c.Reaching);
    // Nothing the BIOS does for the break, pause and reboot keys happens.
    for (const std::string& e : M().Record().Events())
      for (const char* action : {"reboot", "pause", "ctrl-break"})
        EXPECT_EQ(e.find(action), std::string::npos) << e;
    EXPECT_EQ(M().ReadByte(pc::kBdaBreakFlag), 0) << "the BIOS's Ctrl+Break flag";

    // Each swallowed byte is acknowledged by the filter itself: port 61h read, bit 7
    // pulsed high then low, and an end of interrupt.
    const size_t swallowed = c.Sent.size() - c.Reaching.size();
    std::vector<pcsim::PortAccess> acks;
    for (const pcsim::PortAccess& a : TraceSince(mark))
      if (a.Port == pc::kKeyboardControl || (a.Port == pc::kPicCommand && a.IsOut))
        acks.push_back(a);
    ASSERT_EQ(acks.size(), 4 * swallowed);
    for (size_t i = 0; i < acks.size(); i += 4) {
      EXPECT_FALSE(acks[i].IsOut);
      EXPECT_EQ(acks[i + 1].Value, acks[i].Value | 0x80);
      EXPECT_EQ(acks[i + 2].Value, acks[i].Value & 0x7F);
      EXPECT_EQ(acks[i + 3].Port, pc::kPicCommand);
      EXPECT_EQ(acks[i + 3].Value, pc::kEndOfInterrupt);
    }
  }
}

// Pause pressed while the found screen fades out: no BIOS pause, so the opening starts
// on the frame it starts on without the key, and a later Esc ends the viewer.
TEST_F(BreakKeyTest, PauseDuringTheFadeNeitherDelaysTheOpeningNorTakesTheLaterEsc) {
  auto OpeningFrame = [this](const std::string& keys) -> uint64_t {
    Boot();
    Keys(keys);
    for (uint64_t frame = 1; frame <= 400; ++frame) {
      if (RunFrames(1) != StopReason::FrameLimit) break;
      if (int16_t(Word("FadeStep")) == 1) return frame;
    }
    ADD_FAILURE() << "the opening did not start within 400 frames";
    return 0;
  };
  const uint64_t onTime = OpeningFrame("wait 300");
  EXPECT_EQ(onTime, 66u);
  EXPECT_EQ(OpeningFrame("wait 9; press pause; release pause; wait 300; tap esc"), onTime);
  EXPECT_EQ(RunFrames(600), StopReason::Exited) << M().StopDescription();
  EXPECT_EQ(M().ExitCode(), 0);
  for (const std::string& e : M().Record().Events())
    EXPECT_EQ(e.find("pause"), std::string::npos) << e;
}

}  // namespace
