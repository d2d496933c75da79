// pcsim's empty page-collection lock in unicorn's store path: it must actually be the one
// libunicorn calls, and code that rewrites itself must still run its new bytes. And the
// huge pages unicorn asks for its translated code, which pcsim declines.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "machine_rig.h"
#include "machine/unicorn_store_path.h"

namespace pcsim::test {
namespace {

TEST(StorePath, EveryStoreToRamTakesTheEmptyLock) {
  // mov cx,1000 / l: mov [0400h],cl / loop l / mov ax,4C00h / int 21h
  ProgramRig rig(std::vector<uint8_t>{0xB9, 0xE8, 0x03, 0x88, 0x0E, 0x00, 0x04, 0xE2, 0xFA, 0xB8,
                                      0x00, 0x4C, 0xCD, 0x21});
  // Applies only to the unicorn it was checked on; a newer one needs checking again
  // (its store path may be fixed, or its page locks may mean something).
  ASSERT_TRUE(StorePathShortcutApplies()) << "the loaded unicorn is not 2.0.1";
  const uint64_t before = StorePathShortcutCalls();
  ASSERT_EQ(rig.m->RunFrames(5), StopReason::Exited) << rig.m->StopDescription();
  EXPECT_EQ(rig.Byte(kDataBlock), 1);
  // Fewer calls than stores would mean libunicorn no longer binds to pcsim's lock.
  EXPECT_GE(StorePathShortcutCalls() - before, 1000u);
}

TEST(StorePath, RewrittenCodeRunsItsNewBytes) {
  // The second pass runs the instruction whose immediate the first pass rewrote, from a
  // translation made before the store: the store must still drop that translation.
  //      xor bx,bx
  // again: mov al,11h / mov [bx+0400h],al / inc bx / cmp bx,2 / je done
  //      mov byte [again+1],22h / jmp again
  // done: mov ax,4C00h / int 21h
  ProgramRig rig(std::vector<uint8_t>{0x31, 0xDB, 0xB0, 0x11, 0x88, 0x87, 0x00, 0x04, 0x43,
                                      0x83, 0xFB, 0x02, 0x74, 0x07, 0xC6, 0x06, 0x03, 0x00,
                                      0x22, 0xEB, 0xED, 0xB8, 0x00, 0x4C, 0xCD, 0x21});
  ASSERT_EQ(rig.m->RunFrames(5), StopReason::Exited) << rig.m->StopDescription();
  EXPECT_EQ(rig.Byte(kDataBlock), 0x11);
  EXPECT_EQ(rig.Byte(kDataBlock + 1), 0x22);
}

// The kilobytes of anonymous memory this process holds in huge pages.
long AnonHugePagesKiB() {
  std::ifstream smaps("/proc/self/smaps_rollup");
  for (std::string line; std::getline(smaps, line);) {
    if (line.rfind("AnonHugePages:", 0) == 0) return std::stol(line.substr(14));
  }
  return -1;
}

TEST(UnicornSetUp, TranslatedCodeSitsOnOrdinaryPages) {
  std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
  std::stringstream modeText;
  modeText << mode.rdbuf();
  if (modeText.str().find("[never]") != std::string::npos || modeText.str().empty())
    GTEST_SKIP() << "this kernel makes no huge pages";
  // A huge page for unicorn's code buffer costs zeroing 2 MiB, at times after compacting
  // memory, for the few hundred KiB of code a run translates.
  ProgramRig rig(std::vector<uint8_t>{0xB8, 0x00, 0x4C, 0xCD, 0x21});  // mov ax,4C00h / int 21h
  ASSERT_EQ(rig.m->RunFrames(5), StopReason::Exited) << rig.m->StopDescription();
  EXPECT_EQ(AnonHugePagesKiB(), 0);
}

}  // namespace
}  // namespace pcsim::test
