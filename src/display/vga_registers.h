// VGA register indexes and bits (colour I/O addressing), in one place; the port
// numbers are in io_ports.h. Readable from the assembly sources too.
#pragma once

#include "runtime/io_ports.h"
#include "runtime/shared_constant.h"

#ifndef __ASSEMBLER__
namespace vga {
#endif

// CRT controller: index at 0x3D4, data at 0x3D5. A 16-bit write to the index
// port carries the index in the low byte and the value in the high byte.
SHARED_CONSTANT(uint8_t, CrtcOverflow, 0x07)  // bit 4: bit 8 of line compare
// Maximum scan line: bit 6 is bit 9 of line compare; bits 0-4 the character height - 1.
SHARED_CONSTANT(uint8_t, CrtcMaximumScanLine, 0x09)
SHARED_CONSTANT(uint8_t, CrtcStartAddressHigh, 0x0C)
SHARED_CONSTANT(uint8_t, CrtcStartAddressLow, 0x0D)
SHARED_CONSTANT(uint8_t, CrtcCursorLocationHigh, 0x0E)
SHARED_CONSTANT(uint8_t, CrtcCursorLocationLow, 0x0F)
SHARED_CONSTANT(uint8_t, CrtcLineCompare, 0x18)  // bits 0-7 of line compare

// Input status 1 bits.
// Display disabled: a horizontal or vertical non-display interval.
SHARED_CONSTANT(uint8_t, StatusDisplayDisabled, 0x01)
SHARED_CONSTANT(uint8_t, StatusVerticalRetrace, 0x08)

// Sequencer: index at 0x3C4, data at 0x3C5.
SHARED_CONSTANT(uint8_t, SequencerReset, 0x00)         // 0: held in reset, 3: running
SHARED_CONSTANT(uint8_t, SequencerClockingMode, 0x01)  // bit 0: 8-dot characters
SHARED_CONSTANT(uint8_t, SequencerResetHold, 0x00)     // Reset value: sequencer held
SHARED_CONSTANT(uint8_t, SequencerResetRun, 0x03)      // Reset value: sequencer running
SHARED_CONSTANT(uint8_t, ClockingEightDot, 0x01)       // Clocking Mode bit 0

// Miscellaneous output: read at 0x3CC, written at 0x3C2; bits 2-3 select the dot clock.
SHARED_CONSTANT(uint8_t, MiscClockSelect, 0x0C)  // bits 2-3: 0 is the 25.175 MHz dot clock

// Attribute controller: index and data through the same port.
SHARED_CONSTANT(uint8_t, AttributeKeepScreenOn, 0x20)  // index bit 5
SHARED_CONSTANT(uint8_t, AttributeHorizontalPanning, 0x13)

// Text video memory of the colour text modes.
SHARED_CONSTANT(uint16_t, TextMemorySegment, 0xB800)

#ifndef __ASSEMBLER__
}  // namespace vga
#endif
