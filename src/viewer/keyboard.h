// The viewer's keyboard state: which keys are held, how many, and which was
// pressed last, kept by its own interrupt 9 handler while the frame loop runs.
#pragma once

#include <stdint.h>

#include "runtime/pc_io.h"

constexpr uint8_t KeyCodes = 128;   // make codes 0x00..0x7F
constexpr uint8_t BreakBit = 0x80;  // set in a key's release byte
constexpr uint8_t EscMakeCode = 0x01;
constexpr uint8_t UpMakeCode = 0x48;    // Up arrow and keypad 8
constexpr uint8_t DownMakeCode = 0x50;  // Down arrow and keypad 2
constexpr uint8_t KeyboardVector = 0x09;

// Written by the interrupt handler at any moment; the flow only reads them.
extern "C" {
extern volatile uint8_t KeyDown[KeyCodes];  // 1 while the key with that make code is held
extern volatile uint8_t KeysHeld;           // number of KeyDown entries that are 1
extern volatile uint8_t LastScanByte;       // last byte read from the keyboard data port
extern volatile uint8_t LastMakeCode;       // last byte below 0x80: the latest press or repeat
extern pc::FarPointer SavedKeyboardVector;  // interrupt 9 as found when the handler went in

// Interrupt 9 handler (interrupt entry: never call it).
void KeyboardInterrupt();
// Clears KeyDown in increasing order of make code, then KeysHeld.
void ResetKeyState();
}
