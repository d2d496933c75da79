// int 16h on the BIOS's key buffer, with keys typed by a key script: the enhanced
// keyboard's words through functions 10h/11h, the 84-key view of them through 00h/01h,
// and the shift flags through 02h and 12h. Driven by key_reader.asm.
#include <algorithm>

#include "machine_rig.h"
#include "pc_facts.h"

namespace pcsim::test {
namespace {

// key_reader.asm's data block.
constexpr uint16_t kReadFunction = 0x400, kPeekFunction = 0x401, kWanted = 0x402, kCount = 0x403,
                   kWaitingAtStart = 0x404, kWaitingAtEnd = 0x405, kFlags02 = 0x406, kDelay = 0x407,
                   kFlags12 = 0x408, kLeftWaiting = 0x40A, kKeys = 0x40C;

struct ReadCase {
  const char* Name;
  uint8_t Function;  // 00h or 10h
  const char* Script;
  std::vector<uint16_t> Words;
};

inline void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.Name; }

class MachineKeyServices : public ::testing::TestWithParam<ReadCase> {};

TEST_P(MachineKeyServices, ReadsTheKeysTypedInOrder) {
  const ReadCase& c = GetParam();
  ProgramRig rig("key_reader");
  rig.SetByte(kReadFunction, c.Function);
  rig.SetByte(kPeekFunction, uint8_t(c.Function + 1));
  rig.SetByte(kWanted, uint8_t(c.Words.size()));
  std::vector<ScriptStep> steps;
  std::string error;
  ASSERT_TRUE(ParseKeyScript(std::string("wait 3; ") + c.Script, steps, error)) << error;
  KeyScriptPlayer keys(*rig.m, steps);
  ASSERT_EQ(rig.m->RunFrames(200), StopReason::Exited) << rig.m->StopDescription();
  EXPECT_EQ(rig.Byte(kWaitingAtStart), 0) << "a key was waiting before any was typed";
  std::vector<uint16_t> words;
  for (int i = 0; i < rig.Byte(kCount); ++i) words.push_back(rig.Word(uint16_t(kKeys + 2 * i)));
  EXPECT_EQ(words, c.Words);
  EXPECT_TRUE(rig.m->Record().UnknownServices().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MachineKeyServices,
    ::testing::Values(
        ReadCase{"LettersAndShift",
                 0x00,
                 "tap a; press lshift; tap b; release lshift",
                 {0x1E61, 0x3042}},
        ReadCase{"CtrlBackspace", 0x10, "press lctrl; tap backspace; release lctrl", {0x0E7F}},
        ReadCase{"ShiftF1", 0x10, "press lshift; tap f1; release lshift", {0x5400}},
        ReadCase{"Alt1", 0x10, "press lalt; tap 1; release lalt", {0x7800}},
        ReadCase{"CtrlEsc", 0x10, "press lctrl; tap esc; release lctrl", {0x011B}},
        ReadCase{"CtrlLeftBracket", 0x10, "press lctrl; tap lbracket; release lctrl", {0x1A1B}},
        ReadCase{"CtrlGreyUp", 0x10, "press lctrl; tap up; release lctrl", {0x8DE0}},
        ReadCase{"GreyKeysEnhanced",
                 0x10,
                 "tap kpenter; tap kpdivide; tap f11; tap up",
                 {0xE00D, 0xE02F, 0x8500, 0x48E0}},
        // Function 00h drops F11 and reads the grey keys as their white twins.
        ReadCase{"GreyKeysThroughTheOldFunction",
                 0x00,
                 "tap kpenter; tap kpdivide; tap f11; tap up",
                 {0x1C0D, 0x352F, 0x4800}},
        ReadCase{"AltKeypadDigitsSpellACode",
                 0x10,
                 "press lalt; tap kp6; tap kp5; release lalt; tap a",
                 {0x0041, 0x1E61}},
        ReadCase{"CtrlPrintScreen", 0x10, "press lctrl; tap printscreen; release lctrl", {0x7200}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(MachineKeyServicesFlags, ShiftFlagsAndHeldKeysWhileAKeyWaits) {
  ProgramRig rig("key_reader");
  rig.SetByte(kPeekFunction, 0x11);
  rig.SetByte(kWanted, 1);
  rig.SetByte(kDelay, 30);  // both keys are in the buffer before the first read
  std::vector<ScriptStep> steps;
  std::string error;
  // Caps Lock on; right Ctrl and left Shift held for X and Y; Y is left waiting.
  ASSERT_TRUE(
      ParseKeyScript("wait 3; tap capslock; press rctrl; press lshift; tap x; tap y", steps, error))
      << error;
  KeyScriptPlayer keys(*rig.m, steps);
  ASSERT_EQ(rig.m->RunFrames(200), StopReason::Exited) << rig.m->StopDescription();
  EXPECT_EQ(rig.Word(kKeys), 0x2D18);                 // Ctrl+X
  EXPECT_EQ(rig.Byte(kFlags02), 0x40 | 0x04 | 0x02);  // Caps Lock on, Ctrl, left Shift
  EXPECT_EQ(rig.Word(kFlags12), 0x0446) << "AH bit 2: right Ctrl held";
  EXPECT_EQ(rig.Byte(kWaitingAtEnd), 1);
  EXPECT_EQ(rig.Word(kLeftWaiting), 0x1519);  // Ctrl+Y, left in the buffer
  EXPECT_NE(rig.m->ReadWord(pc::kBdaKeyHead), rig.m->ReadWord(pc::kBdaKeyTail));
}

TEST(MachineKeyServicesFlags, TheBiosReportsAnEnhancedKeyboard) {
  ProgramRig rig(std::vector<uint8_t>{0xCD, 0x20});
  EXPECT_EQ(rig.m->ReadByte(pc::kBdaKeyboardFlags3) & 0x10, 0x10);
}

TEST(MachineKeyServicesFlags, PrintScreenCallsInt5) {
  // A handler of its own on int 5 counts its calls; the program then waits.
  // mov ax,2505h; mov dx,handler; int 21h; sti; hlt; jmp $-1; handler: inc byte [cs:0x400]; iret
  ProgramRig rig(std::vector<uint8_t>{0xB8, 0x05, 0x25, 0xBA, 0x0C, 0x00, 0xCD, 0x21, 0xFB, 0xF4,
                                      0xEB, 0xFD, 0x2E, 0xFE, 0x06, 0x00, 0x04, 0xCF});
  std::vector<ScriptStep> steps;
  std::string error;
  ASSERT_TRUE(ParseKeyScript("wait 3; tap printscreen; wait 3; tap printscreen", steps, error));
  KeyScriptPlayer keys(*rig.m, steps);
  ASSERT_EQ(rig.m->RunFrames(30), StopReason::FrameLimit) << rig.m->StopDescription();
  EXPECT_EQ(rig.Byte(0x400), 2);
  EXPECT_EQ(rig.m->ReadWord(pc::kBdaKeyHead), rig.m->ReadWord(pc::kBdaKeyTail))
      << "Print Screen stores no key";
}

// key_intercept.asm's data block.
constexpr uint16_t kInterceptWanted = 0x400, kInterceptCalls = 0x406, kInterceptKeys = 0x40C,
                   kSysReqDown = 0x41C, kSysReqUp = 0x41D, kSysReqWithIf = 0x41E;

TEST(MachineKeyIntercept, AnInt15HookSwallowsOneScanCodeAndChangesAnother) {
  // The hook swallows a's make code, turns b's into c's, and leaves d's to the ROM.
  ProgramRig rig("key_intercept");
  rig.SetByte(kInterceptWanted, 2);
  std::vector<ScriptStep> steps;
  std::string error;
  ASSERT_TRUE(ParseKeyScript("wait 3; tap a; tap b; tap d", steps, error)) << error;
  KeyScriptPlayer keys(*rig.m, steps);
  ASSERT_EQ(rig.m->RunFrames(200), StopReason::Exited) << rig.m->StopDescription();
  EXPECT_EQ(rig.Word(kInterceptKeys), 0x2E63) << "b's make code came through as c's";
  EXPECT_EQ(rig.Word(kInterceptKeys + 2), 0x2064);
  EXPECT_EQ(rig.m->ReadWord(pc::kBdaKeyHead), rig.m->ReadWord(pc::kBdaKeyTail))
      << "a's make code was swallowed: nothing else is in the buffer";
  // a's and b's make and break codes and d's make code come before the program ends.
  EXPECT_GE(rig.Word(kInterceptCalls), 5) << "every make and break code is offered";
  EXPECT_TRUE(rig.m->Record().UnknownServices().empty())
      << "the ROM's int 15h serves AH=4Fh for the codes the hook hands on";
}

TEST(MachineKeyIntercept, AltPrintScreenIsSysRqAndCallsInt15h85hDownAndUp) {
  // Alt+Print Screen, held past the typematic delay: one call going down, one going up.
  ProgramRig rig("key_intercept");
  rig.SetByte(kInterceptWanted, 1);
  std::vector<ScriptStep> steps;
  std::string error;
  ASSERT_TRUE(
      ParseKeyScript("wait 3; press lalt; hold printscreen 60; release lalt; tap d", steps, error))
      << error;
  KeyScriptPlayer keys(*rig.m, steps);
  ASSERT_EQ(rig.m->RunFrames(300), StopReason::Exited) << rig.m->StopDescription();
  EXPECT_EQ(rig.Byte(kSysReqDown), 1);
  EXPECT_EQ(rig.Byte(kSysReqUp), 1);
  EXPECT_EQ(rig.Byte(kSysReqWithIf), 2) << "the BIOS calls int 15h AH=85h with interrupts on";
  EXPECT_EQ(rig.Word(kInterceptKeys), 0x2064) << "SysRq stores no key";
  const std::vector<uint8_t>& bytes = rig.m->BiosKeyBytes();
  EXPECT_NE(std::find(bytes.begin(), bytes.end(), 0x54), bytes.end()) << "the keyboard sent 54h";
  EXPECT_TRUE(rig.m->Record().UnknownServices().empty());
}

TEST(MachineKeyIntercept, BreakAndPauseStillWorkBehindTheHook) {
  // The hook hands these codes on: Ctrl+Pause breaks (its word 0000 is read), the Pause
  // key pauses until the next key, which goes nowhere, and then d is read.
  ProgramRig rig("key_intercept");
  rig.SetByte(kInterceptWanted, 2);
  std::vector<ScriptStep> steps;
  std::string error;
  ASSERT_TRUE(
      ParseKeyScript("wait 3; press lctrl; tap pause; release lctrl; wait 3; tap pause; "
                     "wait 10; tap e; wait 3; tap d",
                     steps, error))
      << error;
  KeyScriptPlayer keys(*rig.m, steps);
  ASSERT_EQ(rig.m->RunFrames(300), StopReason::Exited) << rig.m->StopDescription();
  EXPECT_EQ(rig.Word(kInterceptKeys), 0x0000) << "Ctrl+Break's word";
  EXPECT_EQ(rig.Word(kInterceptKeys + 2), 0x2064) << "e ended the pause and was dropped";
  const auto& ev = rig.m->Record().Events();
  EXPECT_NE(std::find(ev.begin(), ev.end(), "ctrl-break"), ev.end());
  EXPECT_NE(std::find(ev.begin(), ev.end(), "pause"), ev.end());
}

}  // namespace
}  // namespace pcsim::test
