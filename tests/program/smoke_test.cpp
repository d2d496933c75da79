// The whole program on pcsim: it boots, plays its opening, and Esc ends it cleanly.
#include "pcsim_fixture.h"

TEST_F(ProgramTest, EscAfterTheOpeningEndsWithExitCodeZero) {
  Boot();
  Keys("wait 200; tap esc");
  pcsim::StopReason r = RunFrames(600);
  ASSERT_EQ(r, pcsim::StopReason::Exited) << M().StopDescription();
  EXPECT_EQ(M().ExitCode(), 0);
  // Nothing reached the console through DOS: the credit lines go to the screen.
  EXPECT_EQ(M().ConsoleBytes(), "");
}
