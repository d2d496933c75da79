// Key state shared with the interrupt 9 handler in keyboard.S.
#include "viewer/keyboard.h"

#include "runtime/run_time.h"

extern "C" {
volatile uint8_t KeyDown[KeyCodes];
volatile uint8_t KeysHeld;
volatile uint8_t LastScanByte;
volatile uint8_t LastMakeCode;
pc::FarPointer SavedKeyboardVector;
}

extern "C" void ResetKeyState() {
  STACK_CHECK(32);
  for (uint8_t code = 0; code < KeyCodes; ++code) KeyDown[code] = 0;
  KeysHeld = 0;
}
